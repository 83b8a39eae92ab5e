// ViewController: the one way a video comes in, and the open dialog and double click that lead there.
#include "shell/viewcontroller/ViewController.h"

#include "engine/VideoFilterType.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/log/Log.h"
#include "platform/media/Player.h"
#include "platform/types/FileKind.h"
#include "platform/ui/AlertSheet.h"
#include "platform/ui/OpenPanel.h"

void ViewController::lsViewGetFileURL(const QUrl& url)
{
    // No sandbox here: there is no security-scoped access to begin.
    m_hasAccessVideoInfo = true;
    // An absent address is refused like one of a refused kind.
    if (url.isEmpty() || !filterFileURL(url))
        return;
    // The running export's frames reach the preview through the filter; a new video would play
    // under the overlay, heard but hidden, and its picture would be the export's when it ends.
    if (refuseWhileExporting())
        return;
    // Told at once, before any reader opens it: opening a named pipe waits for a writer that may
    // never come, and the window with it. The current video plays on.
    if (const QString reason = notAFileReason(url); !reason.isEmpty()) {
        platform::systemLog(platform::logPlayback(), QStringLiteral("Cannot play %1: not a regular file").arg(url.toString()));
        platform::ui::showAlertSheet(m_view, tr("无法播放该视频") + QLatin1Char('\n') + reason, tr("提示"));
        return;
    }
    setCurrentURL(url);
    setHasDraggedFiles(true);
    if (m_fileMovie) {
        m_fileMovie->cancelProcessing();
        m_fileMovie->removeAllTargets();
    }
    // The last picture of the video before is not this one's: until this one shows its own
    // (a file without pictures, or one that cannot be played, never does), the preview is black.
    if (auto* view = gpuView())
        view->clear();
    if (m_player) {
        m_player->pause();
        removeStatusObserver(m_player->currentItem().get());
    }
    setPlayer(nullptr);
    setupPlayerWithContentOfFile(url);
}

QString ViewController::notAFileReason(const QUrl& url) const
{
    if (!url.isLocalFile())
        return {};
    using platform::types::FileKind;
    switch (platform::types::fileKindAt(url.toLocalFile())) {
    case FileKind::Missing:   // told by the player, which finds it missing
    case FileKind::Regular:
        return {};
    case FileKind::Folder:
        return tr("这是一个文件夹,不是视频文件");
    case FileKind::Pipe:
        return tr("这是一个命名管道,不是视频文件");
    case FileKind::Socket:
        return tr("这是一个套接字,不是视频文件");
    case FileKind::Device:
        return tr("这是一个设备,不是视频文件");
    }
    return {};
}

bool ViewController::filterFileURL(const QUrl& url) const
{
    return !VideoFilterType::filterURLs(QStringList{url.path()}).isEmpty();
}

void ViewController::openFile(QObject*)
{
    // Told before the dialog: the file chosen in it could not be opened until the export ends.
    if (refuseWhileExporting())
        return;
    setOpenPanel(std::make_unique<platform::ui::OpenPanel>());
    openPanel()->setAllowsMultipleSelection(true);
    openPanel()->setCanChooseFiles(true);
    openPanel()->setCanCreateDirectories(true);
    openPanel()->setDirectoryURL(m_dialogFolders.openDialogFolder());
    // Videos first, as the type check would take them; every file is one choice away, for the
    // videos whose names say nothing.
    openPanel()->setFileTypeFilters({{tr("视频"), VideoFilterType::videoExtensions()}, {tr("所有文件"), {}}});
    const int result = openPanel()->runModal();
    if (result != platform::ui::OpenPanel::OK)
        return;
    const QUrl url = openPanel()->URL();
    if (url.isLocalFile())
        m_dialogFolders.videoChosen(url.toLocalFile());
    if (!url.isEmpty())
        lsViewGetFileURL(url);
}

void ViewController::mouseUp(int clickCount)
{
    if (clickCount == 2)
        openFile(this);
}
