#pragma once
// Start-up of the application: the OpenGL defaults, the QApplication with its names, the command
// line, the hand-over to an instance already running, then the launch sequence (the application
// delegate, the main window with its menu, the launch's own requests, the end of launching), the
// desktop's entry points (forwarded launches, the media-player interface, the tray or dock menu)
// and the event loop. Returns the process's exit code.

#include <QIcon>

int runApplication(int argc, char** argv);

// The application's id on the desktop: its desktop file's name and its icon's name.
inline constexpr const char* applicationId = "org.velmora.Velmora";

// The application's icon: the installed one of the icon theme, or the copy built into the program
// where none is installed.
QIcon applicationIcon();
