/*
 * Builds the window's menu bar and ties each item to an AppDelegate command. addCommand makes
 * every delegated item the same way: a title, an object name for lookups, a shortcut and a
 * connection that calls the command with the action as sender. Quit is the one item not delegated:
 * it closes all windows directly. Titles are translated in the context "MainMenu" and carry "&"
 * before their mnemonic letter. The delegate must outlive the menu's use, since each connection
 * holds it by reference.
 */
#include "shell/MainMenu.h"

#include "shell/AppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>
#include <QMenuBar>

namespace {

using Command = void (AppDelegate::*)(QObject*);

// The connection uses the delegate as context object, so Qt drops it when the delegate is
// destroyed; the command receives the action itself as sender.
QAction* addCommand(QMenu* menu, const QString& title, const QKeySequence& keys, const char* name,
                    AppDelegate& delegate, Command command)
{
    QAction* action = menu->addAction(title);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, &delegate, [&delegate, action, command] { (delegate.*command)(action); });
    return action;
}

} // namespace

namespace MainMenu {

QMenuBar* install(QWidget* window, AppDelegate& delegate)
{
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenu"));

    QMenu* file = bar->addMenu(QCoreApplication::translate("MainMenu", "文件(&F)"));
    addCommand(file, QCoreApplication::translate("MainMenu", "打开(&O)…"), QKeySequence::Open, "openFileAction", delegate, &AppDelegate::openFile);
    addCommand(file, QCoreApplication::translate("MainMenu", "保存(&S)…"), QKeySequence::Save, "saveVideoAction", delegate, &AppDelegate::saveVideo);
    file->addSeparator();
    // An empty QKeySequence leaves the item without a shortcut.
    addCommand(file, QCoreApplication::translate("MainMenu", "删除所有记录(&D)"), QKeySequence(), "deleteAllRecordsAction", delegate,
               &AppDelegate::deleteAllRecords);
    file->addSeparator();
    QAction* quit = file->addAction(QCoreApplication::translate("MainMenu", "退出(&Q)"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);
    // The window is the context, so the connection goes with the window.
    QObject::connect(quit, &QAction::triggered, window, [] { QApplication::closeAllWindows(); });

    QMenu* edit = bar->addMenu(QCoreApplication::translate("MainMenu", "编辑(&E)"));
    addCommand(edit, QCoreApplication::translate("MainMenu", "剪切(&T)…"), QKeySequence(Qt::CTRL | Qt::Key_T), "cutVideoAction", delegate,
               &AppDelegate::cutVideo);
    addCommand(edit, QCoreApplication::translate("MainMenu", "滤镜(&F)…"), QKeySequence(Qt::CTRL | Qt::Key_F), "showFiltersAction", delegate,
               &AppDelegate::showFilters);

    QMenu* playback = bar->addMenu(QCoreApplication::translate("MainMenu", "播放(&P)"));
    // Playback uses bare keys with no modifier (Space, N, arrows), unlike the Ctrl combinations
    // elsewhere.
    addCommand(playback, QCoreApplication::translate("MainMenu", "播放/暂停(&P)"), QKeySequence(Qt::Key_Space), "playOrPauseAction", delegate,
               &AppDelegate::playOrPause);
    addCommand(playback, QCoreApplication::translate("MainMenu", "下一个视频(&N)"), QKeySequence(Qt::Key_N), "nextVideoAction", delegate,
               &AppDelegate::nextVideo);
    playback->addSeparator();
    addCommand(playback, QCoreApplication::translate("MainMenu", "后退10秒(&B)"), QKeySequence(Qt::Key_Left), "backToTenSecondsAction",
               delegate, &AppDelegate::backToTenSeconds);
    // The object name begins with a capital F, unlike the others; lookups must use it as written.
    addCommand(playback, QCoreApplication::translate("MainMenu", "前进10秒(&F)"), QKeySequence(Qt::Key_Right), "ForwardTenSecondsAction",
               delegate, &AppDelegate::ForwardTenSeconds);
    playback->addSeparator();
    addCommand(playback, QCoreApplication::translate("MainMenu", "音量减小(&D)"), QKeySequence(Qt::Key_Down), "soundReductionAction", delegate,
               &AppDelegate::soundReduction);
    addCommand(playback, QCoreApplication::translate("MainMenu", "音量增大(&U)"), QKeySequence(Qt::Key_Up), "soundPlusAction", delegate,
               &AppDelegate::soundPlus);

    QMenu* view = bar->addMenu(QCoreApplication::translate("MainMenu", "显示(&V)"));
    addCommand(view, QCoreApplication::translate("MainMenu", "皮肤(&S)…"), QKeySequence(Qt::CTRL | Qt::Key_K), "setSkinAction", delegate,
               &AppDelegate::setSkin);
    addCommand(view, QCoreApplication::translate("MainMenu", "播放列表(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L), "showRightViewAction", delegate,
               &AppDelegate::showRightView);
    addCommand(view, QCoreApplication::translate("MainMenu", "全屏(&F)"), QKeySequence(Qt::Key_F11), "toggleFullScreenAction", delegate,
               &AppDelegate::toggleFullScreen);
    view->addSeparator();
    // No shortcut; reached only through the menu.
    addCommand(view, QCoreApplication::translate("MainMenu", "播放器窗口(&W)"), QKeySequence(), "showMoxPlayerAction", delegate,
               &AppDelegate::showMoxPlayer);

    QMenu* help = bar->addMenu(QCoreApplication::translate("MainMenu", "帮助(&H)"));
    addCommand(help, QCoreApplication::translate("MainMenu", "Velmora 帮助(&H)"), QKeySequence::HelpContents, "moxPlayerHelpAction", delegate,
               &AppDelegate::moxPlayerHelp);

    // With a layout the bar sits above the window's content; without one it stays a plain child
    // and nothing here places it.
    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar);
    // Returned so the caller can reach or place the bar.
    return bar;
}

} // namespace MainMenu
