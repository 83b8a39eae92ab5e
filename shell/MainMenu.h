#pragma once
// The main menu: File (open, delete all records, quit), Playback (play or pause, next video, ten
// seconds back and forward, sound down and up), View (skin, playlist, full screen, the player
// window) and Help. Every item sends its command to the application delegate, with the key
// equivalents users of desktop players expect (Ctrl+O, Space, N, Left, Right, Down, Up, Ctrl+K,
// Ctrl+L, F11, F1). Its texts are translated
// in the context "MainMenu".
//
// The menu bar is placed at the top of the window (where the desktop has a global menu bar, Qt
// moves it there). Each item's action carries an object name ("<command>Action") for lookups.
// Ownership: the menu bar and its actions belong to the window. Main thread only.

class AppDelegate;
class QMenuBar;
class QWidget;

namespace MainMenu {

QMenuBar* install(QWidget* window, AppDelegate& delegate);

} // namespace MainMenu
