/*
 * Remembers, for the session, the folder of the last video opened and of the last export, and
 * turns each into a start folder for its dialog. The stored folder is checked on every request, so
 * a folder deleted since then falls back to videosFolder.
 */
#include "shell/DialogFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QUrl existingOrVideos(const QString& folder)
{
    return QUrl::fromLocalFile(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : DialogFolders::videosFolder());
}

QString folderOf(const QString& path)
{
    // An empty path clears the remembered folder, so the dialog falls back to videosFolder.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

QUrl DialogFolders::openDialogFolder() const
{
    return existingOrVideos(m_openFolder);
}

QUrl DialogFolders::saveDialogFolder() const
{
    return existingOrVideos(m_exportFolder);
}

void DialogFolders::videoChosen(const QString& path)
{
    m_openFolder = folderOf(path);
}

void DialogFolders::exportChosen(const QString& path)
{
    m_exportFolder = folderOf(path);
}

QString DialogFolders::videosFolder()
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return !videos.isEmpty() && QFileInfo(videos).isDir() ? videos : QDir::homePath();
}
