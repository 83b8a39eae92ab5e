#pragma once
// A view-based table of one column, as the platform's view-based tables are: a data source says how
// many rows there are and makes the view of each row; a click selects a row, a double click
// selects it and sends the table's double action. Rows stand one under the other at rowHeight,
// in a scroll area; the selected row is painted highlighted behind its view. A row's view is asked
// for when the row comes into sight (or is asked for with makeIfNecessary), so a long table costs
// only the views seen.
//
// Ownership: the table owns the row views it is given; the data source is not owned and must
// outlive the table or be unset first. Main thread only.

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <vector>

namespace platform::ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInTableView(TableView* tableView) = 0;
    // A new view for row; the table takes it.
    virtual QWidget* tableViewViewForRow(TableView* tableView, int row) = 0;
};

class TableView : public QScrollArea {
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    TableViewDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(TableViewDataSource* dataSource);
    // Makes every row anew from the data source; the selection stays on the same index while it
    // exists.
    void reloadData();

    int numberOfRows() const { return int(m_rows.size()); }
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);

    // -1 when no row is selected.
    int selectedRow() const { return m_selectedRow; }
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }
    // The row under a point of the table's viewport; -1 when none.
    int rowAtPoint(const QPoint& viewportPoint) const;
    // The view in column 0 of row; null for another column, a row out of range, or a row not yet
    // in sight unless makeIfNecessary asks the data source for it now.
    QWidget* viewAtColumnRow(int column, int row, bool makeIfNecessary);

    // Sent with the table on a double click of a row (after selecting it).
    void setDoubleAction(std::function<void(TableView*)> action) { m_doubleAction = std::move(action); }

Q_SIGNALS:
    void selectionDidChange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Rows;
    void layoutRows();
    // Asks the data source for the views of the rows in sight that have none yet.
    void makeRowsInSight();
    QWidget* makeRow(int row);

    Rows* m_container = nullptr;
    TableViewDataSource* m_dataSource = nullptr;
    // One entry per row, each made when first needed: the views the data source gave (it may give
    // none) and whether it was asked.
    std::vector<QPointer<QWidget>> m_rows;
    std::vector<bool> m_made;
    int m_rowHeight = 56;
    int m_selectedRow = -1;
    std::function<void(TableView*)> m_doubleAction;
};

} // namespace platform::ui
