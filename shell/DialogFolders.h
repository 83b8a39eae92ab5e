#pragma once
// The folders the open and save dialogs start in, remembered for the session only (nothing is
// written to the settings): the open dialog starts where a video was last chosen in it, the save
// dialog where the last export was saved. Until then, or once that folder is gone, both start in the
// user's Videos folder, or in the home folder where there is none. Main thread only.

#include <QString>
#include <QUrl>

class DialogFolders {
public:
    QUrl openDialogFolder() const;
    QUrl saveDialogFolder() const;

    // The file chosen in the open dialog, or the path an export was saved to.
    void videoChosen(const QString& path);
    void exportChosen(const QString& path);

    // The user's Videos folder where it exists, else the home folder.
    static QString videosFolder();

private:
    QString m_openFolder;
    QString m_exportFolder;
};
