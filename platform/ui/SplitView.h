#pragma once
// A split view that asks a delegate whether a pane may collapse
// and whether a divider is hidden, and whose dividers are placed by position. Panes stand in the
// splitter's orientation; divider i lies after pane i. Main thread only.

#include <QSplitter>

namespace platform::ui {

class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;
    virtual bool splitViewCanCollapseSubview(QSplitter* splitView, QWidget* subview) = 0;
    virtual bool splitViewShouldHideDividerAtIndex(QSplitter* splitView, qint64 dividerIndex) = 0;
};

class SplitView : public QSplitter {
    Q_OBJECT
public:
    explicit SplitView(QWidget* parent = nullptr);

    // Held without ownership; the delegate must outlive the split view or be unset first.
    SplitViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(SplitViewDelegate* delegate);

    // Moves divider index so that the panes before it end at position (points from the start).
    void setPositionOfDividerAtIndex(double position, int index);
    // Where divider index stands now.
    int positionOfDividerAtIndex(int index) const;
    // Asks the delegate again and lays the panes out anew.
    void setNeedsLayout();

protected:
    void childEvent(QChildEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyDelegate();

    SplitViewDelegate* m_delegate = nullptr;
    int m_pendingIndex = -1;
    double m_pendingPosition = 0.0;
};

} // namespace platform::ui
