/*
 * Shows a content view in a frameless tool window shaped as a rounded body with an arrow, beside a
 * rect of a positioning view. place computes the frame and tip with placeOnScreen, masks the
 * window to that shape and lays the content view in the body. It runs on show, on content or size
 * changes, and when the anchor window moves or resizes. While shown, the popover filters every
 * application event and closes when its anchor window hides or closes, on presses that
 * closesOnPressAt picks, or, when Transient, on the application losing activity. Escape reaches
 * close through a callback.
 */
#include "platform/ui/Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>

namespace platform::ui {

namespace {

constexpr int arrowLength = 10;      // from the rim to the tip
constexpr int arrowHalfWidth = 10;
constexpr int cornerRadius = 6;

struct Placement {
    QRect frame;     // the popover window, global
    Qt::Edge edge;   // the side of the positioning rect it stands on
    QPoint tip;      // the arrow's tip, in the window's coordinates
};

Qt::Edge opposite(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge: return Qt::BottomEdge;
    case Qt::BottomEdge: return Qt::TopEdge;
    case Qt::LeftEdge: return Qt::RightEdge;
    case Qt::RightEdge: return Qt::LeftEdge;
    }
    // Reached only for a value that is none of the four edges.
    return Qt::BottomEdge;
}

bool isVertical(Qt::Edge edge) { return edge == Qt::TopEdge || edge == Qt::BottomEdge; }

// The arrow adds arrowLength across the edge: content 200×100 gives a 200×110 frame on a top or
// bottom edge and a 210×100 frame on a side.
QSize frameSize(const QSize& content, Qt::Edge edge)
{
    return isVertical(edge) ? QSize(content.width(), content.height() + arrowLength)
                            : QSize(content.width() + arrowLength, content.height());
}

// The frame on edge of anchor (global), with its tip on the middle of that edge.
QRect frameOnEdge(const QRect& anchor, const QSize& size, Qt::Edge edge)
{
    const QPoint centre(anchor.x() + anchor.width() / 2, anchor.y() + anchor.height() / 2);
    switch (edge) {
    // y + height is one past the anchor's last row, so a frame on BottomEdge starts just below it;
    // on TopEdge, y - height makes the frame's last row the one just above.
    case Qt::BottomEdge: return {QPoint(centre.x() - size.width() / 2, anchor.y() + anchor.height()), size};
    case Qt::TopEdge: return {QPoint(centre.x() - size.width() / 2, anchor.y() - size.height()), size};
    case Qt::RightEdge: return {QPoint(anchor.x() + anchor.width(), centre.y() - size.height() / 2), size};
    case Qt::LeftEdge: return {QPoint(anchor.x() - size.width(), centre.y() - size.height() / 2), size};
    }
    return {};
}

Placement placeOnScreen(const QRect& anchor, const QSize& content, Qt::Edge preferred, const QRect& screen)
{
    Qt::Edge edge = preferred;
    QRect frame = frameOnEdge(anchor, frameSize(content, edge), edge);
    // Fitting is judged only across the edge (top and bottom for a vertical edge); running past
    // the screen along the edge is left to the sliding below.
    const bool fits = isVertical(edge) ? frame.top() >= screen.top() && frame.bottom() <= screen.bottom()
                                       : frame.left() >= screen.left() && frame.right() <= screen.right();
    // The opposite edge is taken whether or not it fits there; with no screen known (an invalid
    // rect) the preferred edge stays and nothing slides.
    if (!fits && screen.isValid()) {
        edge = opposite(preferred);
        frame = frameOnEdge(anchor, frameSize(content, edge), edge);
    }
    // Slide along the edge to stay on the screen; the arrow keeps pointing at the anchor.
    if (screen.isValid()) {
        // Example: on a screen spanning 0..1919, a frame 300 wide at left 1800 moves to
        // clamp(1800, 0, 1620) = 1620. The max keeps the upper bound no less than screen.left(),
        // so a frame wider than the screen starts at the screen's left.
        if (isVertical(edge))
            frame.moveLeft(std::clamp(frame.left(), screen.left(), std::max(screen.left(), screen.right() - frame.width() + 1)));
        else
            frame.moveTop(std::clamp(frame.top(), screen.top(), std::max(screen.top(), screen.bottom() - frame.height() + 1)));
    }
    const QPoint centre(anchor.x() + anchor.width() / 2, anchor.y() + anchor.height() / 2);
    // The tip keeps margin (16) from each end of the frame so the arrow's base clears the rounded
    // corners. With the frame at 1620, width 300 and the anchor's centre at 1915, the offset 295
    // is clamped to 284.
    const int margin = cornerRadius + arrowHalfWidth;
    QPoint tip;
    if (isVertical(edge)) {
        const int x = std::clamp(centre.x() - frame.left(), margin, std::max(margin, frame.width() - margin));
        tip = QPoint(x, edge == Qt::BottomEdge ? 0 : frame.height());
    } else {
        const int y = std::clamp(centre.y() - frame.top(), margin, std::max(margin, frame.height() - margin));
        tip = QPoint(edge == Qt::RightEdge ? 0 : frame.width(), y);
    }
    return {frame, edge, tip};
}

} // namespace

// The borderless window: the rim with its arrow, and the content view in the body.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(std::function<void()> cancel)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
        , m_cancel(std::move(cancel))
    {
        setObjectName(QStringLiteral("popoverWindow"));
        setAttribute(Qt::WA_StyledBackground, false);
    }

    // The body (where the content goes) for a window standing on edge.
    QRect bodyRect(Qt::Edge edge) const
    {
        QRect body = rect();
        switch (edge) {
        case Qt::BottomEdge: body.setTop(arrowLength); break;
        // setBottom is inclusive: for height 110 the body ends on row 99, leaving the last
        // arrowLength rows to the arrow.
        case Qt::TopEdge: body.setBottom(height() - arrowLength - 1); break;
        case Qt::RightEdge: body.setLeft(arrowLength); break;
        case Qt::LeftEdge: body.setRight(width() - arrowLength - 1); break;
        }
        return body;
    }

    void setShape(Qt::Edge edge, QPoint tip)
    {
        const QRectF body = bodyRect(edge);
        QPainterPath path;
        path.addRoundedRect(body, cornerRadius, cornerRadius);
        QPolygonF arrow;
        if (isVertical(edge)) {
            // The base sits on the body's edge row or one row inside it, so the triangle overlaps
            // the body and the union is one outline.
            const double base = edge == Qt::BottomEdge ? body.top() + 1 : body.bottom();
            arrow << QPointF(tip.x() - arrowHalfWidth, base) << QPointF(tip) << QPointF(tip.x() + arrowHalfWidth, base);
        } else {
            const double base = edge == Qt::RightEdge ? body.left() + 1 : body.right();
            arrow << QPointF(base, tip.y() - arrowHalfWidth) << QPointF(tip) << QPointF(base, tip.y() + arrowHalfWidth);
        }
        QPainterPath arrowPath;
        arrowPath.addPolygon(arrow);
        arrowPath.closeSubpath();
        // simplified merges the overlapping body and arrow into one outline, which the rim in
        // paintEvent strokes without a line across the arrow's base.
        m_shape = path.united(arrowPath).simplified();
        // A mask, not translucency: the shape holds on window systems without a compositor.
        setMask(QRegion(m_shape.toFillPolygon().toPolygon()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(m_shape, palette().window());
        painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
        painter.drawPath(m_shape.translated(0.5, 0.5));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            m_cancel();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_cancel;
    QPainterPath m_shape;
};

Popover::Popover()
    : m_window(std::make_unique<PopoverWindow>([this] {
        if (m_behavior != Behavior::ApplicationDefined)
            close();
    }))
{
}

Popover::~Popover()
{
    // close removes the application-wide filter while the popover is still whole; the controller
    // is released next, before the window that owns the content view.
    close();
    m_contentViewController.reset();
}

void Popover::setContentSize(const QSize& size)
{
    m_contentSize = size;
    if (isShown())
        place();
}

void Popover::setContentViewController(std::unique_ptr<QObject> controller, QWidget* view)
{
    // The old view is deleted unless the same view is passed again; the new view is reparented
    // into the window, which owns it from then on.
    if (m_contentView && m_contentView != view)
        delete m_contentView;
    m_contentViewController = std::move(controller);
    m_contentView = view;
    if (m_contentView) {
        m_contentView->setParent(m_window.get());
        m_contentView->show();
    }
    if (isShown())
        place();
}

bool Popover::isShown() const
{
    return m_window->isVisible();
}

QWidget* Popover::window() const
{
    return m_window.get();
}

void Popover::showRelativeToRect(const QRect& rect, QWidget* positioningView, Qt::Edge preferredEdge)
{
    if (!positioningView || !m_contentView)
        return;
    // Hooks on a previous anchor window and positioning view are dropped first, so a popover moved
    // to another view is no longer closed or moved by the old ones.
    if (m_anchorWindow)
        m_anchorWindow->removeEventFilter(this);
    if (m_positioningView)
        disconnect(m_positioningView, nullptr, this, nullptr);
    m_positioningView = positioningView;
    m_positioningRect = rect;
    m_preferredEdge = preferredEdge;
    m_anchorWindow = positioningView->window();
    m_anchorWindow->installEventFilter(this);
    connect(positioningView, &QObject::destroyed, this, &Popover::close);

    place();
    if (!isShown()) {
        // Installed on the application, the filter sees presses in every widget; it is installed
        // only when the popover goes from hidden to shown and is removed in close.
        qApp->installEventFilter(this);
        // winId creates the native window now, so windowHandle exists and can take the anchor's
        // window as its transient parent before showing.
        m_window->winId();
        if (QWindow* handle = m_window->windowHandle())
            handle->setTransientParent(m_anchorWindow->windowHandle());
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

void Popover::performClose(QObject*)
{
    close();
}

void Popover::close()
{
    if (!isShown())
        return;
    qApp->removeEventFilter(this);
    // Focus goes back to the window the popover came from.
    const bool wasActive = m_window->isActiveWindow();
    m_window->hide();
    if (wasActive && m_anchorWindow && m_anchorWindow->isVisible())
        m_anchorWindow->activateWindow();
}

void Popover::place()
{
    if (!m_positioningView || !m_anchorWindow) {
        close();
        return;
    }
    const QRect anchor(m_positioningView->mapToGlobal(m_positioningRect.topLeft()), m_positioningRect.size());
    const QScreen* screen = m_positioningView->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const Placement placement = placeOnScreen(anchor, m_contentSize, m_preferredEdge, available);
    m_shownEdge = placement.edge;
    m_window->setGeometry(placement.frame);
    m_window->setShape(placement.edge, placement.tip);
    if (m_contentView)
        m_contentView->setGeometry(QRect(m_window->bodyRect(placement.edge).topLeft(), m_contentSize));
}

bool Popover::closesOnPressAt(QWidget* widget) const
{
    if (!widget || widget->window() == m_window.get())
        return false;
    if (m_positioningView && (widget == m_positioningView || m_positioningView->isAncestorOf(widget)))
        return false;
    switch (m_behavior) {
    case Behavior::ApplicationDefined: return false;
    case Behavior::Transient: return true;
    case Behavior::Semitransient: return widget->window() == m_anchorWindow;
    }
    return false;
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    // The filter never consumes an event: anchor-window events also go on to the press checks
    // below and then to their target.
    if (watched == m_anchorWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (isShown())
                place();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            close();
            break;
        default:
            break;
        }
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only widgets are judged; presses delivered to a QWindow or other non-widget objects are
        // passed over.
        if (watched->isWidgetType() && closesOnPressAt(static_cast<QWidget*>(watched)))
            close();
        break;
    case QEvent::ApplicationStateChange:
        // Only a Transient popover closes when the application stops being the active one.
        if (m_behavior == Behavior::Transient && QGuiApplication::applicationState() != Qt::ApplicationActive)
            close();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace platform::ui
