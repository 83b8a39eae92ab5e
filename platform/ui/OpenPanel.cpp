#include "platform/ui/OpenPanel.h"

#include <QFileDialog>

namespace platform::ui {

OpenPanel::OpenPanel()
    : m_dialog(std::make_unique<QFileDialog>())
{
    m_dialog->setObjectName(QStringLiteral("openPanel"));
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_dialog->setOption(QFileDialog::ReadOnly, true);
    applyFileMode();
}

OpenPanel::~OpenPanel() = default;

void OpenPanel::setAllowsMultipleSelection(bool allows)
{
    m_multiple = allows;
    applyFileMode();
}

void OpenPanel::setCanChooseFiles(bool can)
{
    m_files = can;
    applyFileMode();
}

void OpenPanel::setCanChooseDirectories(bool can)
{
    m_directories = can;
    applyFileMode();
}

void OpenPanel::setCanCreateDirectories(bool can)
{
    m_dialog->setOption(QFileDialog::ReadOnly, !can);
}

void OpenPanel::applyFileMode()
{
    if (m_directories && !m_files)
        m_dialog->setFileMode(QFileDialog::Directory);
    else
        m_dialog->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

int OpenPanel::runModal()
{
    m_urls.clear();
    m_dialog->setWindowModality(Qt::ApplicationModal);
    const int result = m_dialog->exec();
    if (result != QDialog::Accepted)
        return Cancel;
    m_urls = m_dialog->selectedUrls();
    return OK;
}

QUrl OpenPanel::URL() const
{
    return m_urls.isEmpty() ? QUrl() : m_urls.first();
}

} // namespace platform::ui
