#pragma once
// The main window's content controller: it owns the window's content view (built from the
// interface definition "Main") and holds the editing state: the current video, the player and its
// GPU preview chain, the chosen filter, the trim range and the export state.
//
// One class written in several files, one concern each: the lifecycle and layout here in shell/,
// the media operations in engine/ViewController+<concern>.cpp (player, opening, playback, filters,
// trim, export, overlay, watchdog), all compiled into the shell library.
//
// Ownership: the controller owns its view until a window takes it (WindowController does), the
// GPU processing queue on which every preview source and filter stage runs, the player, the
// preview source, the filter catalogue, the timers and the panels' popovers. The outlets are weak
// (uic's ui->name, reached through their getters). The queue is destroyed last, after the view,
// the sources and the stages that use it.
//
// Threads: main thread only. The player item's status report may come on the item's own thread;
// it reaches the controller through a queued connection.
//
// The controller is the split view's delegate (SplitViewDelegate) and the playlist table's data
// source (TableViewDataSource); dragging and notifications need no delegate operation of it.

#include "platform/media/ExportFailure.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"
#include "shell/ColorPanelViewController.h"
#include "shell/CutVideoController.h"
#include "shell/DialogFolders.h"
#include "shell/FIlterViewController.h"
#include "shell/LSAltertView.h"
#include "shell/LSPlayListItem.h"
#include "shell/LSView.h"
#include "platform/ui/ClickCounter.h"
#include "platform/ui/SplitView.h"
#include "platform/ui/TableView.h"
#include "engine/FilterCatalogue.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class ExportRoute;   // engine/ExportRules.h

class QMouseEvent;
class FilterListView;
struct RunningExport;
class MoxPlayerIconView;
class TitleViewController;

namespace Ui {
class Main;
}
namespace platform::gpu {
class FileMovieSource;
class FilterStage;
class MovieWriter;
class PlayerItemMovieSource;
class PreviewView;
class ProcessingQueue;
}
namespace platform::media {
class Player;
}
namespace platform::store {
class Results;
}
namespace platform::ui {
class MaterialView;
class OpenPanel;
class Popover;
class ProgressIndicator;
class SavePanel;
class Timer;
}

class ViewController : public QObject,
                       public platform::ui::SplitViewDelegate,
                       public LSViewDragFileDelegate,
                       public LSPlaylistItemDelegate,
                       public ColorPanelViewControllerDelegate,
                       public CutVideoControllerDelegate,
                       public FIlterViewControllerDelegate,
                       public platform::ui::TableViewDataSource {
    Q_OBJECT
public:
    // Loads the view from "Main" and runs awakeFromNib, then viewDidLoad.
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The content view. Owned by the controller until a window takes it as its content.
    QWidget* view() const { return m_view; }

    // ---- lifecycle and layout (shell) ----
    void awakeFromNib();
    void viewDidLoad();
    void viewDidAppear();
    void viewWillLayout() {}
    void initSomething();
    void setupUI();
    void setupBackground();
    void setupLeftSplitView();
    bool splitViewCanCollapseSubview(QSplitter* splitView, QWidget* subview) override;
    bool splitViewShouldHideDividerAtIndex(QSplitter* splitView, qint64 dividerIndex) override;
    void willEnterFull(QObject* sender);
    void willExitFull(QObject* sender);
    void setSystemCloseMiniaturiazeAndZoomButtonsHide(bool hide);
    void addIconView();
    void addTitleView();

    // ---- opening (engine/ViewController+opening.cpp) ----
    void lsViewGetFileURL(const QUrl& url) override;
    bool filterFileURL(const QUrl& url) const;
    // Why a local address names nothing a player may open (a folder, a named pipe, a socket, a
    // device), in words for the user; empty for a regular file, a missing one and a web address.
    QString notAFileReason(const QUrl& url) const;
    void openFile(QObject* sender);
    // The controller's handling of a mouse-up that reaches its view; clickCount as ClickCounter
    // counts clicks.
    void mouseUp(int clickCount);

    // ---- player and preview chain (engine/ViewController+player.cpp) ----
    void setupPlayerWithContentOfFile(const QUrl& url);
    void setupControl();
    platform::ui::Timer* videoTimer();
    void initTimer();
    void retrievingProgress();
    void observeValueForKeyPathOfObjectChangeContext(const QString& keyPath, platform::media::PlayerItem* object,
                                                     platform::media::PlayerItem::Status newStatus);
    // The duration in durationTime, the progress bar's range and the duration label ("00:00" for
    // one that is unknown or 0).
    void showDuration(const platform::media::MediaTime& duration);
    // Why an item could not be played, in words for the user.
    QString playFailureReason(const platform::media::PlayerItem& item) const;
    void setupProgressValue();
    void didCompletePlayingMovie();
    void rebuildPreviewChain(float rate);
    // A click on the progress bar: seeks the player to the time under the click.
    void acquireIndicatorPoint(QObject* sender);
    QString convertToTime(double seconds) const;

    // ---- playback (engine/ViewController+playback.cpp) ----
    void playeOrPauseVideoAction(QObject* sender);
    void addTipWithRate(double rate);

    // ---- filters (engine/ViewController+filters.cpp) ----
    QStringList effectsTitle();
    void setEffectsTitle(const QStringList& titles) { m_effectsTitle = titles; }
    std::vector<FilterCatalogueEntry> getGPUFilterArray();
    void addFilterBtn();
    void filterChangeAction(QAbstractButton* sender);
    void changeFilterWithButtonTag(int64_t tag) override;

    // ---- trim (engine/ViewController+trim.cpp) ----
    void cutVideoWithStartTimeWithCutLenght(double startTime, double length) override;

    // ---- export (engine/ViewController+export.cpp, +overlay.cpp, +watchdog.cpp) ----
    void outputVideo(QObject* sender);
    void saveVideoToPath(const QString& path);
    double _videoSecondes(const platform::media::Asset& asset) const;
    QUrl clipUrl();
    void outputFiletrVideoWithSavePath(const QUrl& inputUrl, const QString& savePath);
    void updataProgress();
    QString getVideonName() const;
    QWidget* alterView();
    void setAlterView(QWidget* view) { m_alterView = view; }
    platform::ui::Timer* outputTimer();
    void updaTimeOutput();
    // True from an export's start until its ending (success, time-out or failure); meanwhile a
    // save and a filter choice are refused.
    bool isExporting() const { return m_runningExport != nullptr; }
    // The running export's progress as the watchdog reads it (see +watchdog.cpp).
    float exportProgress() const;
    // Ends a running export for good (the window closes): nothing of it runs on or is left behind.
    void cancelRunningExport();

    // ---- popovers (shell/viewcontroller/ViewController+popovers.cpp) ----
    // Each popover is built by its getter on first use and kept; its toggle closes it when shown
    // and shows it under its button otherwise.
    platform::ui::Popover* colorPanelPopover();
    void setColorPanelPopover(std::unique_ptr<platform::ui::Popover> popover);
    platform::ui::Popover* cutVideoPopover();
    void setCutVideoPopover(std::unique_ptr<platform::ui::Popover> popover);
    platform::ui::Popover* filterPopover();
    void setFilterPopover(std::unique_ptr<platform::ui::Popover> popover);
    void handleToolBox(QObject* sender);
    void cutVideoTool(QObject* sender);
    void showOrHiddenFilterListView(QObject* sender);

    // ---- skin (shell/viewcontroller/ViewController+skin.cpp) ----
    // Puts the background material view at the bottom of the view, filling it, in material.
    void addVisualEffectViewWithMaterial(qint64 material);
    // The background material view, made on first use; the controller's view owns it once placed.
    platform::ui::MaterialView* visualEffectView();
    void colorPanelChangeColorWithButtonColor(ColorPanelViewController* panel, const QColor& color) override;

    // ---- commands forwarded by the application delegate (+commands.cpp) ----
    // Play or pause as the play button does; sound down or up by a tenth; a jump by milliseconds
    // (clamped to the video). The playlist's commands are with the playlist.
    void play(QObject* sender);
    void volumeDown();
    void volumeUp();
    void progressWithTime(qint64 milliseconds);
    // The sound's volume, 0 to 1: every player of the session takes it, so that it carries over
    // from one video to the next; it is not remembered between runs.
    float volume() const { return m_volume; }
    void setVolume(float volume);
    // Shows the volume for a moment in a tip over the video.
    void showVolumeTip();

    // ---- the playlist (shell/viewcontroller/ViewController+playlist.cpp) ----
    // Reads every playlist record of the default database into dataResults, a live list; when the
    // database cannot be opened the list stays empty and the reason is kept for the user.
    void initPlaylistTableView();
    void addPlaylistKVO() {}
    platform::store::Results* dataResults() const { return m_dataResults.get(); }
    void setDataResults(std::unique_ptr<platform::store::Results> results);
    // The playlist table's double action: opens the selected row's video when it is available.
    void doubleClickTableViewRow(platform::ui::TableView* tableView);
    void lsPlaylistItemDeleteCurrentItem(LSPlayListItem* item) override;
    // The table in the second pane, made on first use.
    platform::ui::TableView* playlistTableView();
    int numberOfRowsInTableView(platform::ui::TableView* tableView) override;
    QWidget* tableViewViewForRow(platform::ui::TableView* tableView, int row) override;
    // Commands: the second pane with the playlist opened or collapsed; every entry deleted after
    // asking; the entry after the current video opened; the file just handed over by the file
    // manager (LSApplication's filePaths) added once.
    void showOrHidePlaylist(QObject* sender);
    void clearAll(QObject* sender);
    void next(QObject* sender);
    void playlistDataAddToDatabase();

    // ---- fields: accessors ----
    bool hasDraggedFiles() const { return m_hasDraggedFiles; }
    void setHasDraggedFiles(bool value) { m_hasDraggedFiles = value; }
    bool isFullScreen() const { return m_isFullScreen; }
    void setIsFullScreen(bool value) { m_isFullScreen = value; }
    bool hasAccessVideoInfo() const { return m_hasAccessVideoInfo; }
    void setHasAccessVideoInfo(bool value) { m_hasAccessVideoInfo = value; }

    QWidget* controlBackgroundView() const;
    platform::ui::SplitView* splitView() const;
    QLabel* currentTime() const;
    QLabel* totalTime() const;
    platform::ui::ProgressIndicator* progressIndicator() const;
    QPushButton* playOrPauseBtn() const;
    LSView* leftSplitView() const;
    QPushButton* toolBtn() const;
    QPushButton* cutBtn() const;
    platform::ui::OpenPanel* openPanel() const { return m_openPanel.get(); }
    void setOpenPanel(std::unique_ptr<platform::ui::OpenPanel> panel);
    const QUrl& currentURL() const { return m_currentURL; }
    void setCurrentURL(const QUrl& url) { m_currentURL = url; }
    LSAltertView* loadingTipView() const { return m_loadingTipView; }
    void setLoadingTipView(LSAltertView* view) { m_loadingTipView = view; }
    MoxPlayerIconView* iconVC() const { return m_iconVC.get(); }
    void setIconVC(std::unique_ptr<MoxPlayerIconView> iconVC);
    TitleViewController* titleView() const { return m_titleView.get(); }
    void setTitleView(std::unique_ptr<TitleViewController> titleView);
    QPushButton* playlist() const;
    platform::gpu::PlayerItemMovieSource* fileMovie() const { return m_fileMovie.get(); }
    double durationTime() const { return m_durationTime; }
    void setDurationTime(double seconds) { m_durationTime = seconds; }
    bool isPlaying() const { return m_isPlaying; }
    void setIsPlaying(bool value) { m_isPlaying = value; }
    FilterListView* filterListView() const;
    const std::vector<FilterCatalogueEntry>& filterArray() const { return m_filterArray; }
    void setFilterArray(std::vector<FilterCatalogueEntry> entries) { m_filterArray = std::move(entries); }
    const std::shared_ptr<platform::gpu::FilterStage>& pixellateFilter() const { return m_pixellateFilter; }
    void setPixellateFilter(std::shared_ptr<platform::gpu::FilterStage> filter);
    bool showEffectsList() const { return m_showEffectsList; }
    void setShowEffectsList(bool value) { m_showEffectsList = value; }
    QLabel* progressLabel() const;
    const QUrl& filterUrl() const { return m_filterUrl; }
    void setFilterUrl(const QUrl& url) { m_filterUrl = url; }
    LSAltertView* lsAlterView() const;
    platform::gpu::PreviewView* gpuView() const;
    QWidget* topEditView() const;
    platform::media::Player* player() const { return m_player.get(); }
    void setPlayer(std::unique_ptr<platform::media::Player> player);
    QPushButton* playButton() const;
    QPushButton* addFile() const;
    QPushButton* addFilter() const;
    QPushButton* cutVideo() const;
    QPushButton* saveVideo() const;
    bool isOutput() const { return m_isOutput; }
    void setIsOutput(bool value) { m_isOutput = value; }
    bool isPlayOver() const { return m_isPlayOver; }
    void setIsPlayOver(bool value) { m_isPlayOver = value; }
    QLabel* myvideoName() const;

    // For tests and the drop target's owner: the kept position, the trim range and the pipeline.
    const platform::media::MediaTime& pausedTime() const { return m_pausedTime; }
    double cutVideoStartTime() const { return m_cutVideoStartTime; }
    double cutVideoLeght() const { return m_cutVideoLeght; }
    platform::gpu::ProcessingQueue& processingQueue() const { return *m_processingQueue; }
    // For tests: the GPU export's source and writer, and a reading put in place of exportProgress().
    platform::gpu::FileMovieSource* movieFile() const { return m_movieFile.get(); }
    platform::gpu::MovieWriter* movieWriter() const { return m_movieWriter.get(); }
    void setExportProgressReading(std::function<float()> reading) { m_exportProgressReading = std::move(reading); }
    platform::ui::Timer* fullScreenHideTimer() const { return m_fullScreenHideTimer.get(); }
    // How many "status" observations are registered now (one at a time, when all is balanced).
    int statusObservationCount() const { return m_statusObservations; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addStatusObserver(platform::media::PlayerItem* item);
    void removeStatusObserver(platform::media::PlayerItem* item);
    void connectActions();
    // Cancels and unlinks the preview source (the controller's teardown).
    void releasePreviewChain();
    // Links the preview source to the preview view, through the chosen filter when there is one.
    void linkPreviewSource();
    // After an export (whose frames the preview showed) the preview shows the player's own picture
    // again, where the player stands: the picture, the time and the bar agree.
    void showPlayerPicture();
    // The filter list and the filter panel show the catalogue entry in effect.
    void showChosenFilter();
    // A tip over the bottom of the left pane (the speed tip's box), gone after 4 s.
    LSAltertView* addTip(const QString& text);
    // Export (engine/ViewController+export.cpp, +watchdog.cpp): a refusal shows its reason and
    // returns true; the endings share the clean-up and the stop.
    bool refuseWhileExporting();
    bool refuseUnplayableVideo();
    bool refuseVideoStillOpening();
    bool refuseExportTo(const QString& path);
    bool refuseRoute(ExportRoute route, bool hasFilter);
    bool refuseTrimRangeOutsideVideo(ExportRoute route);
    void exportFailed(const platform::media::ExportFailure& failure);
    // The reason of a failed export as the user reads it (+exportfailures.cpp): a plain sentence
    // in the interface's language; the technical detail goes to the log.
    QString exportFailureReason(const platform::media::ExportFailure& failure) const;
    enum class SourceOnAbandon { Stop, ReadOn };
    void abandonRunningExport(SourceOnAbandon source);
    std::optional<platform::media::ExportFailure> reencodeFailure();
    bool reencodeStillEnding();
    void exportCleanUp();
    void stopWatchdog();
    // The playlist (+playlist.cpp): opens the list on first need; the rows made anew; the index of
    // an address in the list (-1 when absent).
    bool preparePlaylist();
    void reloadPlaylist();
    // Marks the rows shown whose file has gone (or come back) since they were made.
    void refreshPlaylistAvailability();
    int playlistIndexOfURL(const QUrl& url) const;
    // An entry handed over for the list: its address, then its facts once read.
    struct PlaylistEntry {
        QString url;
        bool isRead = false;
        QString title;
        QString totalTime;
        QString size;
    };
    // Writes the entries read, in the order handed over; those held back by another program's
    // lock on the file stay, and are tried again a little later.
    void writePlaylistEntries();
    void writePlaylistEntriesLater();
    // The skin (+skin.cpp): the colours of the texts and of the progress fill for the material and
    // bar colour in force.
    void updateSkinAppearance();

    // The pipeline's queue comes first, so that it goes last.
    std::unique_ptr<platform::gpu::ProcessingQueue> m_processingQueue;
    std::unique_ptr<Ui::Main> m_ui;
    QPointer<QWidget> m_view;

    bool m_hasDraggedFiles = false;
    bool m_isFullScreen = false;
    bool m_hasAccessVideoInfo = false;

    std::unique_ptr<platform::ui::Timer> m_timer;
    std::unique_ptr<platform::gpu::FileMovieSource> m_movieFile;
    std::shared_ptr<platform::gpu::FilterStage> m_filter;
    std::shared_ptr<platform::gpu::MovieWriter> m_movieWriter;
    platform::media::MediaTime m_pausedTime;
    double m_cutVideoStartTime = 0.0;
    double m_cutVideoLeght = 0.0;
    QPointer<QPushButton> m_outProgress;
    double m_videoScaleRatio = 0.0;

    std::unique_ptr<platform::ui::OpenPanel> m_openPanel;
    std::unique_ptr<platform::store::Results> m_dataResults;
    QString m_playlistError;
    bool m_playlistErrorIsLock = false;
    // Entries handed over and not yet written, in the order handed over.
    std::vector<PlaylistEntry> m_unwrittenPlaylistEntries;
    bool m_playlistWriteIsScheduled = false;
    QPointer<platform::ui::TableView> m_playlistTableView;
    QUrl m_currentURL;
    std::unique_ptr<LSPlayListItem> m_currentItem;
    QPointer<LSAltertView> m_loadingTipView;
    std::unique_ptr<MoxPlayerIconView> m_iconVC;
    QPointer<platform::ui::MaterialView> m_visualEffectView;
    std::unique_ptr<platform::ui::Popover> m_colorPanelPopover;
    std::unique_ptr<TitleViewController> m_titleView;
    std::unique_ptr<platform::gpu::PlayerItemMovieSource> m_fileMovie;
    std::unique_ptr<platform::ui::Timer> m_videoTimer;
    double m_durationTime = 0.0;
    bool m_isPlaying = false;
    QStringList m_effectsTitle;
    std::vector<FilterCatalogueEntry> m_filterArray;
    std::shared_ptr<platform::gpu::FilterStage> m_pixellateFilter;
    bool m_showEffectsList = false;
    QUrl m_filterUrl;
    QPointer<QWidget> m_alterView;
    QPointer<QLabel> m_loadingLab;
    platform::media::PlayerItemPtr m_playerItem;
    std::unique_ptr<platform::media::Player> m_player;
    std::unique_ptr<platform::ui::Popover> m_cutVideoPopover;
    std::unique_ptr<platform::ui::Popover> m_filterPopover;
    bool m_isOutput = false;
    bool m_isPlayOver = false;
    float m_volume = 1.0f;
    // The volume tip shown now, replaced by the next press.
    QPointer<LSAltertView> m_volumeTip;
    std::unique_ptr<platform::ui::Timer> m_outputTimer;
    std::unique_ptr<platform::ui::SavePanel> m_panel;
    // The export that runs now (null between exports) and the test's progress reading.
    std::shared_ptr<RunningExport> m_runningExport;
    std::function<float()> m_exportProgressReading;

    // The full-screen hide timer: one reference, kept by the one main controller.
    std::unique_ptr<platform::ui::Timer> m_fullScreenHideTimer;
    int m_statusObservations = 0;
    platform::ui::ClickCounter m_clickCounter;
    // Where the open and save dialogs start, for this session.
    DialogFolders m_dialogFolders;
};
