/*
 * Extends QSplitter so a delegate decides, per pane, whether it may collapse and, per divider,
 * whether it shows. It also lets dividers be placed by absolute position. applyDelegate applies
 * the delegate's answers when the delegate is set, when children are added or removed, on show and
 * from setNeedsLayout. setPositionOfDividerAtIndex remembers the last request, so setNeedsLayout
 * can apply it again after the panes change.
 */
#include "platform/ui/SplitView.h"

#include <QChildEvent>
#include <QSplitterHandle>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::ui {

SplitView::SplitView(QWidget* parent)
    : QSplitter(parent)
{
    // Every pane may collapse until a delegate says otherwise.
    setChildrenCollapsible(true);
}

void SplitView::setDelegate(SplitViewDelegate* delegate)
{
    m_delegate = delegate;
    applyDelegate();
}

void SplitView::applyDelegate()
{
    if (!m_delegate)
        return;
    for (int i = 0; i < count(); ++i)
        setCollapsible(i, m_delegate->splitViewCanCollapseSubview(this, widget(i)));
    // Handle 0 of a QSplitter is never shown; handle i + 1 is divider i.
    for (int i = 0; i + 1 < count(); ++i)
        if (QSplitterHandle* h = handle(i + 1))
            h->setVisible(!m_delegate->splitViewShouldHideDividerAtIndex(this, i));
}

void SplitView::setPositionOfDividerAtIndex(double position, int index)
{
    // A divider needs a pane on each side; with three panes only dividers 0 and 1 exist.
    if (index < 0 || index + 1 >= count())
        return;
    m_pendingIndex = index;
    m_pendingPosition = position;
    QList<int> s = sizes();
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // Before the first layout the sizes can sum below the widget's extent, so the larger of the
    // two is used.
    const int total = std::max(std::accumulate(s.begin(), s.end(), 0), extent);
    const int before = std::accumulate(s.begin(), s.begin() + index, 0);
    const int after = std::accumulate(s.begin() + index + 2, s.end(), 0);
    // The pane before the divider ends at position; the pane after it takes what is left.
    s[index] = std::clamp(int(std::lround(position)) - before, 0, std::max(0, total - before - after));
    s[index + 1] = std::max(0, total - before - after - s[index]);
    setSizes(s);
}

int SplitView::positionOfDividerAtIndex(int index) const
{
    const QList<int> s = sizes();
    int position = 0;
    // Sums panes 0..index without handle widths, the same measure setPositionOfDividerAtIndex
    // uses.
    for (int i = 0; i <= index && i < s.size(); ++i)
        position += s[i];
    return position;
}

void SplitView::setNeedsLayout()
{
    applyDelegate();
    if (m_pendingIndex >= 0)
        setPositionOfDividerAtIndex(m_pendingPosition, m_pendingIndex);
    refresh();
}

void SplitView::childEvent(QChildEvent* event)
{
    QSplitter::childEvent(event);
    // Adding or removing a pane changes the count of panes and handles, so the delegate is asked
    // again.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
        applyDelegate();
}

void SplitView::showEvent(QShowEvent* event)
{
    QSplitter::showEvent(event);
    applyDelegate();
}

void SplitView::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
}

} // namespace platform::ui
