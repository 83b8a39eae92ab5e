#pragma once
// Start-up of the application: the OpenGL defaults, the QApplication, the main window and the
// event loop. Returns the process's exit code.

int runApplication(int argc, char** argv);
