#pragma once
// The command line, `velmora [FILE|URL...]`, and where its arguments go. A FILE is a path (relative
// to the folder the launch was made in) or a file:// address, as the desktop file's %U hands it
// over; a URL is one of the application's own scheme ("velm:..."). --help and --version are
// answered by the parser, which then ends the process.
//
// The arguments are made independent of the launching process (paths absolute, file addresses
// turned into paths), so that they mean the same in a running instance they are forwarded to.
// Main thread only.

#include <QStringList>

class AppDelegate;
class QCoreApplication;

namespace CommandLine {

// The arguments of app's command line, made absolute; those that name no file are left out.
QStringList parse(const QCoreApplication& app);
// One argument made absolute against workingFolder; empty for one that names no file (an empty
// argument, "file:" or "file://").
QString absoluteArgument(const QString& argument, const QString& workingFolder);
// Each argument, in order, as the desktop's request: a URL event for a text of the application's
// scheme, an open request for a path.
void deliver(AppDelegate& delegate, const QStringList& arguments);

} // namespace CommandLine
