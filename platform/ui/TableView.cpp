/*
 * Builds a single-column table inside a QScrollArea. Its widget is a Rows container whose minimum
 * height is rowHeight times the row count. reloadData deletes every view and resets two parallel
 * per-row vectors. makeRowsInSight then asks the data source, through makeRow, only for rows near
 * the visible part, on reload, scroll and resize. Rows paints the selection band and turns clicks
 * into selectRow and double clicks into the double action. A row's geometry is set when its view
 * is made, and again in layoutRows when the height or the container's width changes.
 */
#include "platform/ui/TableView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace platform::ui {

// The rows' parent: paints the selection under the selected row and takes the clicks that the row
// views leave to it.
class TableView::Rows : public QWidget {
public:
    explicit Rows(TableView* table)
        : m_table(table)
    {
    }

protected:
    // The container's width follows the viewport, so row views are stretched to it and rows newly
    // exposed are made.
    void resizeEvent(QResizeEvent*) override
    {
        m_table->layoutRows();
        m_table->makeRowsInSight();
    }
    void paintEvent(QPaintEvent*) override
    {
        const int row = m_table->selectedRow();
        if (row < 0)
            return;
        QPainter painter(this);
        QColor highlight = palette().color(QPalette::Highlight);
        // An alpha of 110 out of 255 lets what lies behind the table show through the band.
        highlight.setAlpha(110);
        painter.fillRect(QRect(0, row * m_table->rowHeight(), width(), m_table->rowHeight()), highlight);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Other buttons leave the selection as it is.
        if (event->button() != Qt::LeftButton)
            return;
        // A click below the last row gives -1 and so clears the selection.
        m_table->selectRow(rowAt(event->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int row = rowAt(event->position().toPoint());
        m_table->selectRow(row);
        // A double click below the rows clears the selection but sends no action.
        if (row >= 0 && m_table->m_doubleAction)
            m_table->m_doubleAction(m_table);
    }

private:
    int rowAt(const QPoint& point) const
    {
        // Example: row height 56, y 120 gives row 2.
        const int row = point.y() / std::max(1, m_table->rowHeight());
        return point.y() >= 0 && row < m_table->numberOfRows() ? row : -1;
    }
    TableView* m_table;
};

TableView::TableView(QWidget* parent)
    : QScrollArea(parent)
    , m_container(new Rows(this))
{
    setWidget(m_container);
    // The container takes the viewport's width; its height comes from the minimum height set by
    // layoutRows, so the scroll range covers every row.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table shows what lies behind it (the window's material).
    viewport()->setAutoFillBackground(false);
    m_container->setAutoFillBackground(false);
    // Scrolling brings new rows near the viewport, so they are made then.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInSight(); });
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void TableView::reloadData()
{
    // Entries never made, or whose view was destroyed elsewhere, are null, and deleting null does
    // nothing.
    for (QPointer<QWidget>& row : m_rows)
        delete row.data();
    // A negative count from the data source is taken as 0.
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_rows.assign(std::size_t(count), nullptr);
    // m_made tells a row not yet asked for from one whose data source gave no view, so a null
    // answer is not asked for again.
    m_made.assign(std::size_t(count), false);
    // The selection is reset here directly, without emitting selectionDidChange.
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    layoutRows();
    makeRowsInSight();
    m_container->update();
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    makeRowsInSight();
}

void TableView::makeRowsInSight()
{
    if (numberOfRows() == 0)
        return;
    // The rows under the viewport, and one more on each side so a small scroll finds them made.
    const int top = verticalScrollBar()->value();
    // Example: height 56, scroll 300, viewport 200 gives first 300/56 - 1 = 4 and last 500/56 + 1
    // = 9, so rows 4 to 9.
    const int first = std::max(0, top / m_rowHeight - 1);
    const int last = std::min(numberOfRows() - 1, (top + viewport()->height()) / m_rowHeight + 1);
    for (int row = first; row <= last; ++row)
        makeRow(row);
}

QWidget* TableView::makeRow(int row)
{
    const auto index = std::size_t(row);
    // Each row is asked for once per reload; scrolling back to it reuses its view.
    if (!m_made[index]) {
        m_made[index] = true;
        QWidget* view = m_dataSource ? m_dataSource->tableViewViewForRow(this, row) : nullptr;
        if (view) {
            // Reparenting into the container makes Qt delete the view with the table.
            view->setParent(m_container);
            view->setGeometry(0, row * m_rowHeight, m_container->width(), m_rowHeight);
            view->show();
        }
        m_rows[index] = view;
    }
    return m_rows[index];
}

void TableView::setRowHeight(int height)
{
    // At least 1, so the divisions by row height never divide by zero.
    m_rowHeight = std::max(1, height);
    layoutRows();
    makeRowsInSight();
}

void TableView::layoutRows()
{
    m_container->setMinimumHeight(m_rowHeight * numberOfRows());
    for (int i = 0; i < numberOfRows(); ++i)
        if (m_rows[std::size_t(i)])
            m_rows[std::size_t(i)]->setGeometry(0, i * m_rowHeight, m_container->width(), m_rowHeight);
}

void TableView::selectRow(int row)
{
    const int selected = row >= 0 && row < numberOfRows() ? row : -1;
    // Nothing is repainted or emitted when the selection stays the same, as on repeated clicks of
    // one row.
    if (selected == m_selectedRow)
        return;
    m_selectedRow = selected;
    m_container->update();
    Q_EMIT selectionDidChange();
}

int TableView::rowAtPoint(const QPoint& viewportPoint) const
{
    // Mapping through the container takes the scroll offset into account.
    const QPoint point = m_container->mapFrom(viewport(), viewportPoint);
    const int row = point.y() / m_rowHeight;
    return point.y() >= 0 && row < numberOfRows() ? row : -1;
}

QWidget* TableView::viewAtColumnRow(int column, int row, bool makeIfNecessary)
{
    if (column != 0 || row < 0 || row >= numberOfRows())
        return nullptr;
    // Without makeIfNecessary, a row not made yet, or one whose view was destroyed, gives null.
    return makeIfNecessary ? makeRow(row) : m_rows[std::size_t(row)].data();
}

} // namespace platform::ui
