/*
 * Wraps one owned QFileDialog and forwards each setting to it at once. The three selection flags
 * are kept here and combined into the dialog's file mode by applyFileMode after each change.
 * runModal runs the dialog and copies its chosen URLs, which URL and URLs read until the next run.
 */
#include "platform/ui/OpenPanel.h"

#include "platform/ui/FileDialogCompletion.h"

#include <QFileDialog>

namespace platform::ui {

OpenPanel::OpenPanel()
    : m_dialog(std::make_unique<QFileDialog>())
{
    m_dialog->setObjectName(QStringLiteral("openPanel"));
    m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Read-only from the start, so making folders stays off until setCanCreateDirectories(true).
    m_dialog->setOption(QFileDialog::ReadOnly, true);
    // The extensions of a kind can be many: the list of kinds shows their titles only.
    m_dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    applyFileMode();
    hideCompletionWhenClosed(m_dialog.get());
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

void OpenPanel::setDirectoryURL(const QUrl& folder)
{
    m_dialog->setDirectoryUrl(folder);
}

QUrl OpenPanel::directoryURL() const
{
    return m_dialog->directoryUrl();
}

void OpenPanel::setFileTypeFilters(const QList<FileTypeFilter>& filters)
{
    QStringList nameFilters;
    for (const FileTypeFilter& filter : filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions)
            patterns << QStringLiteral("*.") + extension;
        // A kind with no extensions becomes every file: {"Text", {"txt","md"}} gives "Text (*.txt
        // *.md)", and {"All", {}} gives "All (*)".
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        nameFilters << QStringLiteral("%1 (%2)").arg(filter.title, patterns.join(QLatin1Char(' ')));
    }
    m_dialog->setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        m_dialog->selectNameFilter(nameFilters.first());
}

void OpenPanel::applyFileMode()
{
    // Directories alone give Directory mode, where the multiple-selection flag is not read; any
    // other mix picks one or many existing files.
    if (m_directories && !m_files)
        m_dialog->setFileMode(QFileDialog::Directory);
    else
        m_dialog->setFileMode(m_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
}

int OpenPanel::runModal()
{
    // Cleared first so that a cancelled run reports no earlier choice.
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
