/*
 * Catches every Qt log message for as long as at least one LogCapture is alive. The message
 * handler, the captured lines and their categories are globals shared by all LogCapture objects,
 * guarded by one mutex. The first object to be built installs the handler; the last one to be
 * destroyed puts the previous handler back. Each query method copies or scans the shared lists
 * under the lock.
 */
#include "LogCapture.h"

#include <QtGlobal>
#include <mutex>

namespace fixtures {

namespace {

// The message handler is process-wide by Qt's design, so the capture state is too.
std::mutex g_mutex;
QStringList g_lines;
QStringList g_categories; // the category of each line, in step with g_lines
// How many LogCapture objects are alive; it decides when the handler is installed and when it is
// removed again.
int g_captures = 0;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The previous handler is copied under the lock and called after the lock is released. A
    // handler that logs again therefore cannot deadlock on this non-recursive mutex, and a slow
    // one does not hold up other threads that are logging.
    QtMessageHandler previous;
    {
        std::lock_guard lock(g_mutex);
        g_lines.append(message);
        g_categories.append(QString::fromUtf8(context.category ? context.category : "default"));
        previous = g_previous;
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    std::lock_guard lock(g_mutex);
    // Only the first capture clears the lists and installs the handler; a nested capture sees the
    // lines gathered since the outer one began.
    if (g_captures++ == 0) {
        g_lines.clear();
        g_categories.clear();
        g_previous = qInstallMessageHandler(handler);
    }
}

LogCapture::~LogCapture()
{
    std::lock_guard lock(g_mutex);
    // Only the last capture restores the handler that was there before the first.
    if (--g_captures == 0)
        qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const
{
    std::lock_guard lock(g_mutex);
    return g_lines;
}

QStringList LogCapture::linesIn(const QString& category) const
{
    std::lock_guard lock(g_mutex);
    QStringList lines;
    for (qsizetype i = 0; i < g_lines.size(); ++i)
        if (g_categories[i] == category)
            lines.append(g_lines[i]);
    return lines;
}

QStringList LogCapture::categories() const
{
    std::lock_guard lock(g_mutex);
    return g_categories;
}

int LogCapture::count(const QString& text) const
{
    std::lock_guard lock(g_mutex);
    return int(g_lines.count(text));
}

int LogCapture::countStartingWith(const QString& prefix) const
{
    std::lock_guard lock(g_mutex);
    int n = 0;
    for (const QString& line : g_lines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

// The lists are shared, so this clears them for every live capture.
void LogCapture::clear()
{
    std::lock_guard lock(g_mutex);
    g_lines.clear();
    g_categories.clear();
}

} // namespace fixtures
