// The menu and dock commands: each reaches its receiver, from the menu item, from its key
// equivalent pressed on the real window, and from the dock menu; the help page opens in the browser.
#include "DialogDriver.h"
#include "LaunchFixture.h"

#include "engine/VideoInfomation.h"
#include "platform/media/Player.h"
#include "platform/store/Results.h"
#include "platform/ui/Images.h"
#include "platform/ui/Popover.h"
#include "shell/LSAltertView.h"
#include "shell/Translations.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// Receives the addresses handed to the desktop's browser.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // Every https address handed to QDesktopServices::openUrl goes to open() instead of a real
    // browser while this object lives.
    BrowserStandIn() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    // Removed on destruction so that later tests reach the normal handler again.
    ~BrowserStandIn() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// Each test starts from a finished launch with the window active, so key clicks reach its
// shortcuts.
class CommandsTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        // Commands given before launching ends are skipped (see the last test), so launching is
        // finished before any key or action.
        finishLaunching();
        ASSERT_TRUE(makeWindowActive());
    }

    // The keys go to the active window. Without a window manager a window closed by the test
    // before (or a dialog just closed) can leave the focus nowhere for a while, so activation is
    // asked for until it holds.
    bool makeWindowActive()
    {
        // Polls for up to 10 s and asks for activation again on each poll where the window is not
        // active.
        return QTest::qWaitFor([&] {
            if (!window()->isActiveWindow())
                window()->activateWindow();
            return window()->isActiveWindow();
        }, 10000);
    }

    // The message box shown (a window of its own or a sheet on the window), once one is; null
    // after 5 s without one.
    QMessageBox* shownMessageBox()
    {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] {
            // Both places are searched on every poll; a later visible match overwrites an earlier
            // one.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible())
                    box = found;
            for (QMessageBox* found : window()->findChildren<QMessageBox*>())
                if (found->isVisible())
                    box = found;
            return box != nullptr;
        }, 5000);
        return box;
    }

    // A 20 s clip at 5 frames a second, opened and playing.
    void openLongClip()
    {
        // 100 frames at 5 fps make 20 s, enough room for ten-second steps forward and back.
        fixtures::ClipOptions options;
        options.width = 160;
        options.height = 120;
        options.fpsNum = 5;
        options.frameCount = 100;
        fixtures::LogCapture log;
        delegate().applicationOpenFile(clip(QStringLiteral("long.mp4"), options));
        // Waits until playback passes 0 s, so rate and position reflect a clip that is really
        // playing.
        ASSERT_TRUE(waitForPlaybackPast(log, 0.0));
    }

    QAction* action(const char* name) const
    {
        // Actions are found by object name; a missing one records a failure naming it and returns
        // null.
        auto* found = window()->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    double position() const { return vc().player()->currentTime().seconds(); }
    // The playlist is the split view's second section; value() gives 0 when there is no such
    // section, which counts as closed.
    bool secondPaneOpen() const { return vc().splitView()->sizes().value(1) > 0; }
};

} // namespace

TEST_F(CommandsTest, PlayOrPauseToggleThePlayerLikeThePlayButton)
{
    openLongClip();
    ASSERT_EQ(vc().player()->rate(), 1.0f);
    // The menu action and the Space key are used in turn; both toggle the same player.
    action("playOrPauseAction")->trigger();
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    EXPECT_FALSE(vc().isPlaying());
    EXPECT_EQ(platform::ui::buttonImageName(vc().playButton()), QStringLiteral("Pause"));
    QTest::keyClick(window(), Qt::Key_Space);
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    EXPECT_EQ(platform::ui::buttonImageName(vc().playButton()), QStringLiteral("Play"));
}

TEST_F(CommandsTest, TenSecondsBackAndForwardMoveWithinTheVideo)
{
    openLongClip();
    // Paused first so the position holds still between the jump and the reading; 0.25 s is a
    // little more than one 0.2 s frame at 5 fps.
    action("playOrPauseAction")->trigger();
    const double start = position();
    QTest::keyClick(window(), Qt::Key_Right);
    EXPECT_NEAR(position(), start + 10.0, 0.25);
    EXPECT_EQ(vc().currentTime()->text(), vc().convertToTime(position()));
    action("backToTenSecondsAction")->trigger();
    EXPECT_NEAR(position(), start, 0.25);
    // From about 0 s a further step back stops at the start.
    QTest::keyClick(window(), Qt::Key_Left);
    EXPECT_NEAR(position(), 0.0, 0.25);
    // Three steps of 10 s from 0 s would reach 30 s on a 20 s clip; the position must instead land
    // within the last 0.5 s.
    for (int i = 0; i < 3; ++i)
        action("ForwardTenSecondsAction")->trigger();
    EXPECT_LE(position(), vc().durationTime());
    EXPECT_GT(position(), vc().durationTime() - 0.5);
}

TEST_F(CommandsTest, SoundDownAndUpStepByATenthWithinTheRange)
{
    openLongClip();
    ASSERT_FLOAT_EQ(vc().player()->volume(), 1.0f);
    // The volume starts at the maximum, so Up leaves it at 1.0.
    QTest::keyClick(window(), Qt::Key_Up);
    EXPECT_FLOAT_EQ(vc().player()->volume(), 1.0f);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_FLOAT_EQ(vc().player()->volume(), 0.9f);
    action("soundReductionAction")->trigger();
    EXPECT_FLOAT_EQ(vc().player()->volume(), 0.8f);
    // Twelve more steps from 0.8 would go far below zero; the volume stops at 0, and one step up
    // then gives 0.1.
    for (int i = 0; i < 12; ++i)
        action("soundReductionAction")->trigger();
    EXPECT_FLOAT_EQ(vc().player()->volume(), 0.0f);
    action("soundPlusAction")->trigger();
    EXPECT_FLOAT_EQ(vc().player()->volume(), 0.1f);
}

// The volume is the session's: the next video plays at it, and nothing of it is written to the
// settings; each press shows the level for a moment, one tip at a time.
TEST_F(CommandsTest, TheVolumeCarriesOverToTheNextVideoAndEachPressShowsIt)
{
    // Every settings key before the test, compared at the end to show that the volume is never
    // written.
    const QStringList settingsBefore = QSettings().allKeys();
    // Texts of the visible tips in the left pane; exactly one is expected after each press, so a
    // second tip beside the first fails the check.
    const auto volumeTips = [&] {
        QStringList texts;
        for (const LSAltertView* tip : vc().leftSplitView()->findChildren<LSAltertView*>())
            if (tip->isVisible() && tip->label())
                texts << tip->label()->text();
        return texts;
    };
    openLongClip();
    const struct {
        int key;
        float volume;
        const char* tip;
    } presses[] = {
        {Qt::Key_Down, 0.9f, "音量 90%"},
        {Qt::Key_Down, 0.8f, "音量 80%"},
        {Qt::Key_Up, 0.9f, "音量 90%"},
        {Qt::Key_Down, 0.8f, "音量 80%"},
    };
    for (const auto& press : presses) {
        QTest::keyClick(window(), Qt::Key(press.key));
        EXPECT_FLOAT_EQ(vc().player()->volume(), press.volume);
        EXPECT_EQ(volumeTips(), QStringList{QString::fromUtf8(press.tip)});
    }
    // With VELMORA_SCREENSHOT_DIR set, the window with its tip is saved as an image in that
    // folder.
    if (const QByteArray dir = qgetenv("VELMORA_SCREENSHOT_DIR"); !dir.isEmpty())
        window()->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/volume-tip.png"));

    fixtures::ClipOptions options;
    options.frameCount = 60;
    fixtures::LogCapture log;
    delegate().applicationOpenFile(clip(QStringLiteral("next.mp4"), options));
    ASSERT_TRUE(waitForPlaybackPast(log, 0.0));
    ASSERT_TRUE(vc().currentURL().toLocalFile().endsWith(QStringLiteral("next.mp4")));
    // The last level set was 0.8 (down, down, up, down from 1.0), and the new video plays at it.
    EXPECT_FLOAT_EQ(vc().player()->volume(), 0.8f);
    EXPECT_FLOAT_EQ(vc().volume(), 0.8f);
    // The tip goes after its moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return volumeTips().isEmpty(); }, 10000));
    EXPECT_EQ(QSettings().allKeys(), settingsBefore);
}

TEST_F(CommandsTest, ThePlaylistCommandShowsAndHidesTheSecondPane)
{
    ASSERT_FALSE(secondPaneOpen());
    // Ctrl+L and showRightViewAction are the same toggle: the first opens the pane, the second
    // closes it.
    QTest::keyClick(window(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(secondPaneOpen());
    action("showRightViewAction")->trigger();
    EXPECT_FALSE(secondPaneOpen());
}

TEST_F(CommandsTest, TheOpenCommandShowsTheOpenDialog)
{
    // The driver cancels each dialog it sees, so the command returns, and the count shows that the
    // dialog came up.
    DialogDriver dialogs;
    QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.opened, 1);
    action("openFileAction")->trigger();
    EXPECT_EQ(dialogs.opened, 2);
}

TEST_F(CommandsTest, SpaceAfterAButtonWasClickedStillPlaysOrPauses)
{
    openLongClip();
    {
        DialogDriver dialogs;
        // The click must not leave focus on the button: the dialog count staying at 1 after Space
        // shows the key went to play/pause, not to the button again.
        QTest::mouseClick(vc().addFile(), Qt::LeftButton);
        EXPECT_EQ(dialogs.opened, 1);
        ASSERT_TRUE(makeWindowActive());
        QTest::keyClick(window(), Qt::Key_Space);
        EXPECT_EQ(dialogs.opened, 1);
    }
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    // No button takes focus, which keeps Space for the player command.
    for (QAbstractButton* button : window()->findChildren<QAbstractButton*>())
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
}

TEST_F(CommandsTest, NextVideoAndDeleteAllRecordsReachThePlaylist)
{
    // Each file handed over by the file manager is added to the playlist.
    const QString first = clip(QStringLiteral("first.mp4"));
    const QString second = clip(QStringLiteral("second.mp4"));
    delegate().applicationOpenFile(first);
    delegate().applicationOpenFile(second);
    // First is handed over twice; the current video after all three is first.
    delegate().applicationOpenFile(first);
    ASSERT_EQ(vc().currentURL(), QUrl::fromLocalFile(first));
    // Written once the files' facts are read, off the window's thread, in the order handed over.
    const auto listed = [&](const QString& path) {
        // Records are matched against the URL of the canonical path.
        const QString url = QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()).toString();
        platform::store::Results* list = vc().dataResults();
        // A missing list counts as empty.
        for (qsizetype i = 0; list && i < list->count(); ++i)
            if (auto record = list->at<VideoInfomation>(i); record && record->url() == url)
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed(first) && listed(second); }, 10000));
    // N moves from first to second, the next entry in the order handed over.
    QTest::keyClick(window(), Qt::Key_N);
    EXPECT_EQ(vc().currentURL(), QUrl::fromLocalFile(second));

    // Deleting every record asks first.
    action("deleteAllRecordsAction")->trigger();
    QMessageBox* box = shownMessageBox();
    ASSERT_TRUE(box);
    // Cancelled, leaving the records in place.
    box->button(QMessageBox::Cancel)->click();
}

TEST_F(CommandsTest, TheSkinCommandOpensTheSkinPopoverWhenClosedAndClosesItWhenOpen)
{
    // Ctrl+K opens the skin popover; the menu action closes it while it is shown.
    QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(vc().colorPanelPopover()->isShown());
    action("setSkinAction")->trigger();
    EXPECT_FALSE(vc().colorPanelPopover()->isShown());
}

TEST_F(CommandsTest, TrimFiltersAndSaveAreReachedFromTheKeyboard)
{
    // The window's buttons take no focus, so their commands have keys of their own.
    const std::pair<int, platform::ui::Popover* (ViewController::*)()> popovers[] = {
        {Qt::Key_T, &ViewController::cutVideoPopover},
        {Qt::Key_F, &ViewController::filterPopover},
    };
    // Activation is asked for again before each key, since the popover just closed can leave the
    // focus elsewhere.
    for (const auto& [key, popover] : popovers) {
        ASSERT_TRUE(makeWindowActive());
        QTest::keyClick(window(), Qt::Key(key), Qt::ControlModifier);
        ASSERT_TRUE((vc().*popover)()->isShown()) << key;
        (vc().*popover)()->close();
    }
    EXPECT_TRUE(action("cutVideoAction"));
    EXPECT_TRUE(action("showFiltersAction"));

    // Saving with nothing edited meets the refusal, as the save button does.
    ASSERT_TRUE(makeWindowActive());
    // Ctrl+S with nothing edited brings up the refusal message box.
    QTest::keyClick(window(), Qt::Key_S, Qt::ControlModifier);
    QMessageBox* box = shownMessageBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), QStringLiteral("您还没有编辑视频!"));
    box->close();
}

TEST_F(CommandsTest, ThePlayerWindowCommandBringsTheWindowBack)
{
    // The window is hidden, so the action must both show it and make it active.
    window()->hide();
    action("showMoxPlayerAction")->trigger();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
}

TEST_F(CommandsTest, HelpOpensTheHelpPageInTheBrowser)
{
    BrowserStandIn browser;
    // With no address set, F1 opens the default.
    QSettings().remove(AppDelegate::helpAddressKey);
    QTest::keyClick(window(), Qt::Key_F1);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://velmora.org")));

    // The address is a setting; anything but a web page there gives the default.
    QSettings().setValue(AppDelegate::helpAddressKey, QStringLiteral("https://help.example.org"));
    action("moxPlayerHelpAction")->trigger();
    QSettings().setValue(AppDelegate::helpAddressKey, QStringLiteral("file:///bin/sh"));
    action("moxPlayerHelpAction")->trigger();
    // Removed again so that later tests start from the default.
    QSettings().remove(AppDelegate::helpAddressKey);
    ASSERT_EQ(browser.opened.size(), 3);
    EXPECT_EQ(browser.opened.at(1), QUrl(QStringLiteral("https://help.example.org")));
    EXPECT_EQ(browser.opened.at(2), QUrl(QStringLiteral("https://velmora.org")));
}

TEST_F(CommandsTest, HelpWithoutABrowserShowsTheAddress)
{
    // Nothing that could show a web page: no program on the path, none named by the environment.
    QTemporaryDir emptyFolder;
    // Saved so that they can be put back afterwards.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    QSettings().remove(AppDelegate::helpAddressKey);
    const auto helpWithoutABrowser = [&] {
        // PATH points at the empty folder only around the trigger, so the rest of the test runs
        // with the real PATH.
        qputenv("PATH", QFile::encodeName(emptyFolder.path()));
        action("moxPlayerHelpAction")->trigger();
        qputenv("PATH", path);
    };
    const QString address = QStringLiteral("https://velmora.org");
    // Once in Chinese and once in English, so the layout checks hold for both translations.
    for (const QLocale& language : {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(language.name().toStdString());
        const auto translator = installTranslations(language);
        helpWithoutABrowser();
        QMessageBox* box = shownMessageBox();
        ASSERT_TRUE(box);
        // The address on a line of its own, shown on one line in a box of a normal width, and
        // selectable, to be copied into a browser.
        const QStringList lines = box->informativeText().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.contains(address)) << box->informativeText().toStdString();
        auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_TRUE(text);
        const QFontMetrics metrics(text->font());
        // A normal width means at least 20 line heights, for example 400 px with a 20 px line.
        EXPECT_GE(box->width(), 20 * metrics.height());
        for (const QString& line : lines)
            EXPECT_GE(text->width(), metrics.horizontalAdvance(line)) << line.toStdString();
        // Equal heights at the label's own width and at 10000 px mean that no line wrapped at the
        // actual width.
        EXPECT_EQ(text->heightForWidth(text->width()), text->heightForWidth(10000)) << "no line wrapped";
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        if (const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOTS_DIR"); !folder.isEmpty())
            box->grab().save(QDir(folder).filePath(QStringLiteral("help-without-browser-%1.png").arg(language.name())));
        // The QPointer turns null once the box is deleted; the wait below makes sure of that
        // before the next language shows its own box.
        const QPointer<QMessageBox> closed = box;
        box->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }, 5000));
    }
    // BROWSER is restored only if it had a value.
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
}

TEST_F(CommandsTest, TheDockMenuIsNewAtEveryRequestAndSendsPlayOrPauseAndNext)
{
    openLongClip();
    // Two requests give two distinct menus, each owned by its unique_ptr.
    const std::unique_ptr<QMenu> first = delegate().applicationDockMenu();
    const std::unique_ptr<QMenu> second = delegate().applicationDockMenu();
    ASSERT_NE(first.get(), second.get());
    for (QMenu* menu : {first.get(), second.get()}) {
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Play/Pause"));
        EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Next"));
        // Dock items carry no key equivalent.
        EXPECT_TRUE(menu->actions().at(0)->shortcut().isEmpty());
    }
    // Play/Pause from either menu toggles the same player: the first pauses and the second
    // resumes.
    first->actions().at(0)->trigger();
    EXPECT_EQ(vc().player()->rate(), 0.0f);
    second->actions().at(0)->trigger();
    EXPECT_EQ(vc().player()->rate(), 1.0f);
    // Next keeps playback going at rate 1.
    second->actions().at(1)->trigger();
    EXPECT_EQ(vc().player()->rate(), 1.0f);
}

TEST_F(CommandsTest, BeforeTheEndOfLaunchingCommandsAreSkipped)
{
    // A fresh delegate that never finished launching; each command is called with a null sender
    // and must change nothing.
    AppDelegate early;
    for (auto command : {&AppDelegate::openFile, &AppDelegate::deleteAllRecords, &AppDelegate::playOrPause,
                         &AppDelegate::nextVideo, &AppDelegate::setSkin, &AppDelegate::showRightView,
                         &AppDelegate::soundReduction, &AppDelegate::soundPlus, &AppDelegate::backToTenSeconds,
                         &AppDelegate::ForwardTenSeconds, &AppDelegate::showMoxPlayer})
        (early.*command)(nullptr);
    // The pane stays closed, showing that showRightView was skipped.
    EXPECT_FALSE(secondPaneOpen());
}

#include "CommandsTest.moc"
