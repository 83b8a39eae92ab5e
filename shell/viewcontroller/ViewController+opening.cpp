// ViewController: the one way a video comes in, and the open dialog and double click that lead there.
#include "shell/viewcontroller/ViewController.h"

#include "engine/VideoFilterType.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/media/Player.h"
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
