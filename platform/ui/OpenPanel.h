#pragma once
// The open dialog, run modally for the whole application, so no window takes input while it is
// open. The desktop's own dialog where the platform theme or the desktop portal offers one; Qt's
// own where none does or where the application asks for Qt's (Qt::AA_DontUseNativeDialogs, as the
// tests do). Nothing of it stays on screen once it has closed (its name field's completion list
// included).
// Main thread only.

#include <QList>
#include <QStringList>
#include <QUrl>
#include <memory>

class QFileDialog;

namespace platform::ui {

class OpenPanel {
public:
    enum Response { Cancel = 0, OK = 1 };

    OpenPanel();
    ~OpenPanel();
    OpenPanel(const OpenPanel&) = delete;
    OpenPanel& operator=(const OpenPanel&) = delete;

    void setAllowsMultipleSelection(bool allows);
    void setCanChooseFiles(bool can);
    void setCanChooseDirectories(bool can);
    void setCanCreateDirectories(bool can);

    // The folder the dialog shows when it opens.
    void setDirectoryURL(const QUrl& folder);
    QUrl directoryURL() const;

    // A kind of file the user can show alone: its title and its extensions (without the dot); no
    // extensions means every file.
    struct FileTypeFilter {
        QString title;
        QStringList extensions;
    };
    // The kinds offered, in order; the first is in force when the dialog opens. None: every file.
    void setFileTypeFilters(const QList<FileTypeFilter>& filters);

    // Runs the dialog in its own event loop until the user closes it; 1 for OK, 0 otherwise.
    int runModal();

    // The first chosen address (what the panel reports as its URL); empty when none.
    QUrl URL() const;
    QList<QUrl> URLs() const { return m_urls; }

    // The dialog itself, for tests that drive it while it runs.
    QFileDialog* dialog() const { return m_dialog.get(); }

private:
    void applyFileMode();

    std::unique_ptr<QFileDialog> m_dialog;
    bool m_multiple = false;
    bool m_files = true;
    bool m_directories = false;
    QList<QUrl> m_urls;
};

} // namespace platform::ui
