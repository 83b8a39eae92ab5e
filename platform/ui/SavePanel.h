#pragma once
// The save dialog run as a sheet: window-modal on the window it is begun on (the rest of the
// application goes on), returning at once; its completion reports the result when the user closes
// it. The desktop's own dialog where the platform offers one; Qt's own where none does or where the
// application asks for Qt's (Qt::AA_DontUseNativeDialogs, as the tests do).
//
// The chosen path carries the allowed file type: a name typed without it gets it appended.
// Nothing of the dialog stays on screen once it has closed (its name field's completion list
// included).
//
// Ownership: the dialog is a child of the window it is begun on (so it goes with that window) and
// is deleted with the panel. Main thread only.

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace platform::ui {

class SavePanel {
public:
    enum Response { Cancel = 0, OK = 1 };

    SavePanel();
    ~SavePanel();
    SavePanel(const SavePanel&) = delete;
    SavePanel& operator=(const SavePanel&) = delete;

    // The name proposed in the name field, without its extension.
    void setNameFieldStringValue(const QString& name);
    // The line shown above the files (the dialog's title).
    void setMessage(const QString& message);
    // Extensions without the dot; the first is appended to a name typed without one.
    void setAllowedFileTypes(const QStringList& types);
    void setCanCreateDirectories(bool can);
    // The name field shows the name without its extension.
    void setExtensionHidden(bool hidden) { m_extensionHidden = hidden; }
    // The folder the dialog shows when it opens.
    void setDirectoryURL(const QUrl& folder);
    QUrl directoryURL() const;

    // Shows the panel as a sheet on window's top-level window and returns at once. completion
    // runs on the main thread with OK or Cancel when the panel closes.
    void beginSheetModalForWindow(QWidget* window, std::function<void(int)> completion);

    // The chosen address once the panel has closed with OK; empty otherwise.
    QUrl URL() const { return m_url; }

    // The dialog itself, for tests that drive it while it shows.
    QFileDialog* dialog() const { return m_dialog; }

private:
    void applyName();

    QPointer<QFileDialog> m_dialog;
    QString m_name;
    QStringList m_types;
    bool m_extensionHidden = false;
    QUrl m_url;
};

} // namespace platform::ui
