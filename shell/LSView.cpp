/*
 * Makes the pane a drop target and turns a drop into a file to open. Painting enables drops; entry
 * is decided by draggingEntered, which admits any data carrying addresses. A drop goes through
 * performDragOperation: it collects local file names, logs them, filters them by video type,
 * stores the result in LSApplication and gives the first to the delegate.
 */
#include "shell/LSView.h"

#include "engine/VideoFilterType.h"
#include "platform/log/Log.h"
#include "shell/LSApplication.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <optional>

namespace {

// The dropped local file names; absent (null) when the drag carries none, as a web link does.
std::optional<QStringList> droppedFileNames(const QMimeData* data)
{
    QStringList names;
    // Null data gives an empty list and so nullopt.
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                names << url.toLocalFile();
    // Example: a drop holding only a web link yields nullopt, logged as "(null)".
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

QString describe(const std::optional<QStringList>& names)
{
    if (!names)
        return QStringLiteral("(null)");
    QStringList quoted;
    for (const QString& name : *names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    // Example: files a and b give ("a", "b").
    return QLatin1Char('(') + quoted.join(QLatin1String(", ")) + QLatin1Char(')');
}

} // namespace

LSView::LSView(QWidget* parent)
    : QWidget(parent)
{
}

void LSView::paintEvent(QPaintEvent* event)
{
    drawRect(event->rect());
}

void LSView::drawRect(const QRect&)
{
    // Registering again changes nothing.
    setAcceptDrops(true);
}

Qt::DropAction LSView::draggingEntered(const QMimeData* data) const
{
    return data && data->hasUrls() ? Qt::CopyAction : Qt::IgnoreAction;
}

bool LSView::performDragOperation(const QMimeData* data)
{
    const std::optional<QStringList> names = droppedFileNames(data);
    platform::systemLog(platform::logDesktop(), QStringLiteral("pboardArray:") + describe(names));
    // nullopt becomes an empty list; the result is stored even when empty, replacing the previous
    // paths.
    const QStringList accepted = VideoFilterType::filterURLs(names.value_or(QStringList()));
    LSApplication::share().setFilePaths(accepted);
    if (accepted.isEmpty())
        return false;
    if (m_delegate)
        m_delegate->lsViewGetFileURL(QUrl::fromLocalFile(accepted.first()));
    return true;
}

void LSView::dragEnterEvent(QDragEnterEvent* event)
{
    // The answer holds for the whole drag: moves over the view are accepted the same way.
    if (draggingEntered(event->mimeData()) == Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void LSView::dropEvent(QDropEvent* event)
{
    if (performDragOperation(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
