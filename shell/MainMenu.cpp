#include "shell/MainMenu.h"

#include "shell/AppDelegate.h"

#include <QApplication>
#include <QLayout>
#include <QMenuBar>

namespace {

using Command = void (AppDelegate::*)(QObject*);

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

    QMenu* file = bar->addMenu(QObject::tr("&File"));
    addCommand(file, QObject::tr("&Open…"), QKeySequence::Open, "openFileAction", delegate, &AppDelegate::openFile);
    file->addSeparator();
    addCommand(file, QObject::tr("&Delete All Records"), QKeySequence(), "deleteAllRecordsAction", delegate,
               &AppDelegate::deleteAllRecords);
    file->addSeparator();
    QAction* quit = file->addAction(QObject::tr("&Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, window, [] { QApplication::closeAllWindows(); });

    QMenu* playback = bar->addMenu(QObject::tr("&Playback"));
    addCommand(playback, QObject::tr("&Play/Pause"), QKeySequence(Qt::Key_Space), "playOrPauseAction", delegate,
               &AppDelegate::playOrPause);
    addCommand(playback, QObject::tr("&Next Video"), QKeySequence(Qt::Key_N), "nextVideoAction", delegate,
               &AppDelegate::nextVideo);
    playback->addSeparator();
    addCommand(playback, QObject::tr("10 Seconds &Back"), QKeySequence(Qt::Key_Left), "backToTenSecondsAction",
               delegate, &AppDelegate::backToTenSeconds);
    addCommand(playback, QObject::tr("10 Seconds &Forward"), QKeySequence(Qt::Key_Right), "ForwardTenSecondsAction",
               delegate, &AppDelegate::ForwardTenSeconds);
    playback->addSeparator();
    addCommand(playback, QObject::tr("Sound &Down"), QKeySequence(Qt::Key_Down), "soundReductionAction", delegate,
               &AppDelegate::soundReduction);
    addCommand(playback, QObject::tr("Sound &Up"), QKeySequence(Qt::Key_Up), "soundPlusAction", delegate,
               &AppDelegate::soundPlus);

    QMenu* view = bar->addMenu(QObject::tr("&View"));
    addCommand(view, QObject::tr("&Skin…"), QKeySequence(Qt::CTRL | Qt::Key_K), "setSkinAction", delegate,
               &AppDelegate::setSkin);
    addCommand(view, QObject::tr("&Playlist"), QKeySequence(Qt::CTRL | Qt::Key_L), "showRightViewAction", delegate,
               &AppDelegate::showRightView);
    view->addSeparator();
    addCommand(view, QObject::tr("Player &Window"), QKeySequence(), "showMoxPlayerAction", delegate,
               &AppDelegate::showMoxPlayer);

    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    addCommand(help, QObject::tr("Velmora &Help"), QKeySequence::HelpContents, "moxPlayerHelpAction", delegate,
               &AppDelegate::moxPlayerHelp);

    if (QLayout* layout = window->layout())
        layout->setMenuBar(bar);
    return bar;
}

} // namespace MainMenu
