#pragma once
// Captures the system log lines (everything that goes through Qt's message handler) while alive,
// so that a test can assert on them. Lines are still passed on to the previous handler.
// Safe to use while other threads log.

#include <QString>
#include <QStringList>

namespace fixtures {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The captured lines written in one logging category ("velmora.export"; "default" for lines
    // written without one).
    QStringList linesIn(const QString& category) const;
    // The category of each captured line, in the order of lines().
    QStringList categories() const;
    // How many captured lines equal text exactly.
    int count(const QString& text) const;
    // How many captured lines start with prefix.
    int countStartingWith(const QString& prefix) const;
    void clear();
};

} // namespace fixtures
