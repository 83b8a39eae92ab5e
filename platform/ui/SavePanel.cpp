/*
 * Wraps a QFileDialog in save mode behind a non-blocking, sheet-style API. The setters configure
 * the dialog and remember the name and types. applyName rebuilds the proposed file name whenever
 * the name, the types or a new showing changes it. When the dialog finishes, a connected lambda
 * works out the chosen URL and stores it for URL(). If the typed suffix matches none of the
 * allowed types, it appends the first one. It then calls the completion.
 */
#include "platform/ui/SavePanel.h"

#include "platform/ui/FileDialogCompletion.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform::ui {

SavePanel::SavePanel()
    : m_dialog(new QFileDialog)
{
    m_dialog->setObjectName(QStringLiteral("savePanel"));
    m_dialog->setAcceptMode(QFileDialog::AcceptSave);
    m_dialog->setFileMode(QFileDialog::AnyFile);
    // Done once for the dialog's whole life; the same dialog is reused for every showing.
    hideCompletionWhenClosed(m_dialog);
}

SavePanel::~SavePanel()
{
    delete m_dialog.data();
}

void SavePanel::setNameFieldStringValue(const QString& name)
{
    m_name = name;
    applyName();
}

void SavePanel::setMessage(const QString& message)
{
    m_dialog->setWindowTitle(message);
}

void SavePanel::setAllowedFileTypes(const QStringList& types)
{
    m_types = types;
    QStringList patterns;
    for (const QString& type : types)
        patterns << QStringLiteral("*.") + type;
    m_dialog->setNameFilter(patterns.join(QLatin1Char(' ')));
    // An empty list gives an empty default suffix, so nothing is added automatically.
    m_dialog->setDefaultSuffix(types.value(0));
    applyName();
}

void SavePanel::setDirectoryURL(const QUrl& folder)
{
    m_dialog->setDirectoryUrl(folder);
}

QUrl SavePanel::directoryURL() const
{
    return m_dialog->directoryUrl();
}

void SavePanel::setCanCreateDirectories(bool can)
{
    m_dialog->setOption(QFileDialog::ReadOnly, !can);
}

void SavePanel::applyName()
{
    // With the extension shown, the name field holds it too; hidden, the default suffix adds it.
    const QString type = m_types.value(0);
    m_dialog->selectFile(m_extensionHidden || type.isEmpty() ? m_name : m_name + QLatin1Char('.') + type);
}

void SavePanel::beginSheetModalForWindow(QWidget* window, std::function<void(int)> completion)
{
    // Cleared first, so URL() is empty while the panel shows and after a cancel.
    m_url.clear();
    applyName();
    // window() is the widget's top-level window; passing the dialog's own flags keeps it a
    // separate window rather than an embedded child.
    if (window)
        m_dialog->setParent(window->window(), m_dialog->windowFlags());
    m_dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Drops the handler of an earlier showing, so a reused panel calls only the latest completion,
    // once.
    QObject::disconnect(m_dialog, &QDialog::finished, nullptr, nullptr);
    QObject::connect(m_dialog, &QDialog::finished, m_dialog, [this, completion = std::move(completion)](int result) {
        const QStringList files = m_dialog->selectedFiles();
        const bool ok = result == QDialog::Accepted && !files.isEmpty();
        QString path = ok ? files.first() : QString();
        // Example: with types {txt, md}, "notes.MD" is kept; "notes" becomes "notes.txt" and
        // "notes.doc" becomes "notes.doc.txt".
        if (ok && !m_types.isEmpty() && !m_types.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
            path += QLatin1Char('.') + m_types.first();
        m_url = ok ? QUrl::fromLocalFile(path) : QUrl();
        // An empty completion is skipped; the URL is stored either way.
        if (completion)
            completion(ok ? OK : Cancel);
    });
    m_dialog->open();
}

} // namespace platform::ui
