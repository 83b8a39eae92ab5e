#include "platform/ui/TableView.h"

#include <QMouseEvent>
#include <QPainter>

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
    void resizeEvent(QResizeEvent*) override { m_table->layoutRows(); }
    void paintEvent(QPaintEvent*) override
    {
        const int row = m_table->selectedRow();
        if (row < 0)
            return;
        QPainter painter(this);
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlpha(110);
        painter.fillRect(QRect(0, row * m_table->rowHeight(), width(), m_table->rowHeight()), highlight);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_table->selectRow(rowAt(event->position().toPoint()));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int row = rowAt(event->position().toPoint());
        m_table->selectRow(row);
        if (row >= 0 && m_table->m_doubleAction)
            m_table->m_doubleAction(m_table);
    }

private:
    int rowAt(const QPoint& point) const
    {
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
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The table shows what lies behind it (the window's material).
    viewport()->setAutoFillBackground(false);
    m_container->setAutoFillBackground(false);
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void TableView::reloadData()
{
    for (QPointer<QWidget>& row : m_rows)
        delete row.data();
    m_rows.clear();
    const int count = m_dataSource ? std::max(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    for (int i = 0; i < count; ++i) {
        QWidget* view = m_dataSource->tableViewViewForRow(this, i);
        if (view) {
            view->setParent(m_container);
            view->show();
        }
        m_rows.emplace_back(view);
    }
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    layoutRows();
    m_container->update();
}

void TableView::setRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    layoutRows();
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
    if (selected == m_selectedRow)
        return;
    m_selectedRow = selected;
    m_container->update();
    Q_EMIT selectionDidChange();
}

int TableView::rowAtPoint(const QPoint& viewportPoint) const
{
    const QPoint point = m_container->mapFrom(viewport(), viewportPoint);
    const int row = point.y() / m_rowHeight;
    return point.y() >= 0 && row < numberOfRows() ? row : -1;
}

QWidget* TableView::viewAtColumnRow(int column, int row, bool) const
{
    if (column != 0 || row < 0 || row >= numberOfRows())
        return nullptr;
    return m_rows[std::size_t(row)];
}

} // namespace platform::ui
