// ViewController: loading its view, the lifecycle and layout of the main window, and the outlets.
#include "shell/viewcontroller/ViewController.h"

#include "ui_Main.h"

#include "platform/gpu/FileMovieSource.h"
#include "platform/gpu/MovieWriter.h"
#include "platform/gpu/PlayerItemMovieSource.h"
#include "platform/gpu/PreviewView.h"
#include "platform/gpu/ProcessingQueue.h"
#include "platform/layout/Constraints.h"
#include "platform/media/Player.h"
#include "platform/store/Results.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MaterialView.h"
#include "platform/ui/OpenPanel.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/SavePanel.h"
#include "platform/ui/Timer.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/WindowAppearance.h"
#include "shell/FilterListView.h"
#include "shell/LSAltertView.h"
#include "shell/MoxPlayerIconView.h"
#include "shell/TitleViewController.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <algorithm>
#include <cmath>

using platform::layout::ConstraintMaker;

namespace {

// Keeps room in label for its widest text: the bar's layout then never gives it less, at any
// window size, and the label does not shift its neighbours as its text changes. The last glyph's
// ink may reach past its advance (and past a rounded measure), so a pixel more on each side.
void keepRoomFor(QLabel* label, const QString& widest)
{
    label->ensurePolished();
    const QFontMetricsF metrics(label->font());
    const double width = std::max(metrics.horizontalAdvance(widest), metrics.boundingRect(widest).right());
    label->setMinimumWidth(int(std::ceil(width)) + 2);
}

} // namespace

ViewController::ViewController(QObject* parent)
    : QObject(parent)
    // The setting "filterBackend" ("cpu" or "gpu") forces where the filters compute.
    , m_processingQueue(std::make_unique<platform::gpu::ProcessingQueue>(
          QStringLiteral("GPU processing"),
          platform::gpu::filterBackendNamed(QSettings().value(QStringLiteral("filterBackend")).toByteArray())))
    , m_ui(std::make_unique<Ui::Main>())
{
    m_view = new QWidget;
    m_ui->setupUi(m_view);
    // Frames in textures need the preview's OpenGL child; made now, the window is an OpenGL one
    // from the start instead of switching at the first frame.
    if (!m_processingQueue->computesOnCpu())
        m_ui->gpuView->drawWithOpenGL();
    // Outlets the interface definition keeps out of sight.
    m_ui->cutVideo->hide();
    m_ui->playOrPauseBtn->hide();
    m_ui->lsAlterView->hide();
    // The percentage reads "00%" to "100%".
    keepRoomFor(m_ui->progressLabel, QStringLiteral("100%"));
    // The play button's image as the interface definition gives it.
    platform::ui::setButtonImage(m_ui->playButton, QStringLiteral("Play"));
    // Both bars are layer-backed from the start, so that a remembered colour shows at once.
    platform::ui::setWantsLayer(m_ui->controlBackgroundView, true);
    platform::ui::setWantsLayer(m_ui->topEditView, true);
    m_view->installEventFilter(this);
    // Files are removed (or come back) while the user is in another application: the rows shown
    // tell it when the user comes back.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshPlaylistAvailability();
    });
    connectActions();
    awakeFromNib();
    viewDidLoad();
}

ViewController::~ViewController()
{
    // An export that has not ended is cancelled first: it leaves nothing behind and nothing of it
    // runs on while the application goes.
    cancelRunningExport();
    // Stop everything that delivers frames or reports before the objects it reaches go away:
    // the sources, then the player and its items, then the view (and its preview), and the queue
    // last of all.
    m_videoTimer.reset();
    m_outputTimer.reset();
    m_timer.reset();
    m_fullScreenHideTimer.reset();
    if (m_player && m_player->currentItem())
        removeStatusObserver(m_player->currentItem().get());
    releasePreviewChain();
    m_player.reset();
    m_playerItem.reset();
    m_iconVC.reset();
    m_titleView.reset();
    delete m_view;
    m_pixellateFilter.reset();
    m_filter.reset();
    m_filterArray.clear();
}

void ViewController::connectActions()
{
    connect(m_ui->addFile, &QPushButton::clicked, this, [this] { openFile(m_ui->addFile); });
    connect(m_ui->addFilter, &QPushButton::clicked, this, [this] { showOrHiddenFilterListView(m_ui->addFilter); });
    connect(m_ui->cutBtn, &QPushButton::clicked, this, [this] { cutVideoTool(m_ui->cutBtn); });
    connect(m_ui->saveVideo, &QPushButton::clicked, this, [this] { outputVideo(m_ui->saveVideo); });
    connect(m_ui->toolBtn, &QPushButton::clicked, this, [this] { handleToolBox(m_ui->toolBtn); });
    connect(m_ui->playButton, &QPushButton::clicked, this, [this] { playeOrPauseVideoAction(m_ui->playButton); });
    connect(m_ui->playlist, &QPushButton::clicked, this, [this] { showOrHidePlaylist(m_ui->playlist); });
}

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Widgets get the second press of a double click as a double-click event. Taken, so that
        // the release comes back to the view; a drag of the window's background is started by
        // the window's own watcher.
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_clickCounter.press(mouse->timestamp(), mouse->globalPosition());
        event->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        mouseUp(m_clickCounter.release());
        return true;
    case QEvent::Show:
        QMetaObject::invokeMethod(this, [this] { viewDidAppear(); }, Qt::QueuedConnection);
        break;
    case QEvent::LayoutRequest:
        viewWillLayout();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- lifecycle ----

void ViewController::viewDidLoad()
{
    initSomething();
    setupUI();
}

void ViewController::initSomething()
{
    if (LSView* left = leftSplitView())
        left->setDelegate(this);
    setShowEffectsList(false);
    m_cutVideoLeght = 0.0;
    m_cutVideoStartTime = 0.0;
}

void ViewController::setupUI()
{
    setupBackground();
    setupControl();
    setupPlayerWithContentOfFile(QUrl());
    addFilterBtn();
}

void ViewController::setupBackground()
{
    platform::ui::SplitView* split = splitView();
    if (!split)
        return;
    split->setDelegate(this);
    split->setPositionOfDividerAtIndex(m_view->width(), 0);
    split->setNeedsLayout();
}

void ViewController::viewDidAppear()
{
    platform::ui::SplitView* split = splitView();
    if (!split)
        return;
    split->setPositionOfDividerAtIndex(m_view->width(), 0);
    split->setNeedsLayout();
}

bool ViewController::splitViewCanCollapseSubview(QSplitter*, QWidget*)
{
    return true;
}

bool ViewController::splitViewShouldHideDividerAtIndex(QSplitter*, qint64)
{
    return true;
}

void ViewController::setupLeftSplitView()
{
    using platform::ui::TrackingArea;
    const unsigned options = TrackingArea::MouseEnteredAndExited | TrackingArea::MouseMoved
        | TrackingArea::ActiveAlways | TrackingArea::InVisibleRect;
    TrackingArea::addTo(m_view, new TrackingArea(m_view->rect(), options, this));
}

void ViewController::willEnterFull(QObject*)
{
    m_isFullScreen = true;
    m_fullScreenHideTimer = std::make_unique<platform::ui::Timer>(5.0, false, [this](platform::ui::Timer&) {
        if (QWidget* bar = controlBackgroundView())
            platform::layout::remakeConstraints(bar, [](ConstraintMaker& make) { make.height().equalTo(0); });
    });
}

void ViewController::willExitFull(QObject*)
{
    // The cursor may have been hidden while the bar was away.
    while (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BlankCursor)
        QApplication::restoreOverrideCursor();
    if (m_fullScreenHideTimer)
        m_fullScreenHideTimer->invalidate();
    m_fullScreenHideTimer.reset();
    if (QWidget* bar = controlBackgroundView())
        platform::layout::remakeConstraints(bar, [](ConstraintMaker& make) { make.height().equalTo(60); });
}

void ViewController::setSystemCloseMiniaturiazeAndZoomButtonsHide(bool hide)
{
    QWidget* window = m_view->window();
    if (!window || window == m_view.data())
        return;
    using platform::ui::WindowButton;
    platform::ui::setStandardWindowButtonHidden(window, WindowButton::Close, hide);
    platform::ui::setStandardWindowButtonHidden(window, WindowButton::Miniaturize, hide);
    platform::ui::setStandardWindowButtonHidden(window, WindowButton::Zoom, hide);
}

void ViewController::addIconView()
{
    setIconVC(std::make_unique<MoxPlayerIconView>());
    QWidget* icon = m_iconVC->view();
    platform::gpu::PreviewView* preview = gpuView();
    icon->setParent(preview);
    icon->show();
    platform::layout::makeConstraints(icon, [preview](ConstraintMaker& make) {
        make.edges().equalTo(preview).priorityLow();
    });
    platform::layout::makeConstraints(icon, [preview](ConstraintMaker& make) {
        make.center().equalTo(preview).priority(platform::layout::PriorityRequired);
    });
}

void ViewController::addTitleView()
{
    // Nothing assigns the title strip; without one there is nothing to place.
    if (!m_titleView)
        return;
    QWidget* strip = m_titleView->view();
    LSView* left = leftSplitView();
    strip->setParent(m_view);
    platform::layout::makeConstraints(strip, [left](ConstraintMaker& make) {
        make.right().equalTo(left).offset(0);
        make.top().equalTo(left).offset(0);
        make.left().equalTo(left).offset(0);
    });
    strip->hide();
}

// ---- accessors ----

QWidget* ViewController::controlBackgroundView() const { return m_ui->controlBackgroundView; }
platform::ui::SplitView* ViewController::splitView() const { return m_ui->splitView; }
QLabel* ViewController::currentTime() const { return m_ui->currentTime; }
QLabel* ViewController::totalTime() const { return m_ui->totalTime; }
platform::ui::ProgressIndicator* ViewController::progressIndicator() const { return m_ui->progressIndicator; }
QPushButton* ViewController::playOrPauseBtn() const { return m_ui->playOrPauseBtn; }
LSView* ViewController::leftSplitView() const { return m_ui->leftSplitView; }
QPushButton* ViewController::toolBtn() const { return m_ui->toolBtn; }
QPushButton* ViewController::cutBtn() const { return m_ui->cutBtn; }
QPushButton* ViewController::playlist() const { return m_ui->playlist; }
FilterListView* ViewController::filterListView() const { return m_ui->filterListView; }
QLabel* ViewController::progressLabel() const { return m_ui->progressLabel; }
LSAltertView* ViewController::lsAlterView() const { return m_ui->lsAlterView; }
platform::gpu::PreviewView* ViewController::gpuView() const { return m_ui->gpuView; }
QWidget* ViewController::topEditView() const { return m_ui->topEditView; }
QPushButton* ViewController::playButton() const { return m_ui->playButton; }
QPushButton* ViewController::addFile() const { return m_ui->addFile; }
QPushButton* ViewController::addFilter() const { return m_ui->addFilter; }
QPushButton* ViewController::cutVideo() const { return m_ui->cutVideo; }
QPushButton* ViewController::saveVideo() const { return m_ui->saveVideo; }
QLabel* ViewController::myvideoName() const { return m_ui->myvideoName; }

void ViewController::setOpenPanel(std::unique_ptr<platform::ui::OpenPanel> panel)
{
    m_openPanel = std::move(panel);
}

void ViewController::setIconVC(std::unique_ptr<MoxPlayerIconView> iconVC)
{
    m_iconVC = std::move(iconVC);
}

void ViewController::setTitleView(std::unique_ptr<TitleViewController> titleView)
{
    m_titleView = std::move(titleView);
}

void ViewController::setPixellateFilter(std::shared_ptr<platform::gpu::FilterStage> filter)
{
    m_pixellateFilter = std::move(filter);
}

void ViewController::setPlayer(std::unique_ptr<platform::media::Player> player)
{
    m_player = std::move(player);
    // Each video plays at the volume the session has come to, not at full volume again.
    if (m_player)
        m_player->setVolume(m_volume);
}
