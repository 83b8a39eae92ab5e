#pragma once
// A row of the playlist table, built from the interface definition "LSPlayListItem": the title on
// up to two lines, the total time, the size, a close button, a thin separator along its top edge
// and, while its video cannot be opened (isItemAvailable false, as a new row is), a mark of
// 24 x 24 in its centre. It carries its video's address for the table's double click.
//
// The close button shows while the pointer is over the row and reports a click to the delegate,
// which removes the row's entry. Each draw re-applies the title's line settings, the close
// button's state and the mark.
//
// Ownership: the row owns its subviews, the mark included while it is taken out of sight; the
// delegate is not owned and outlives the row (ViewController). Main thread only.

#include "engine/URLAsset.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace Ui {
class LSPlayListItem;
}
namespace platform::ui {
class TextField;
}

class LSPlayListItem;

class LSPlaylistItemDelegate {
public:
    virtual ~LSPlaylistItemDelegate() = default;
    // The row's close button was clicked: its entry is to go.
    virtual void lsPlaylistItemDeleteCurrentItem(LSPlayListItem* item) = 0;
};

class LSPlayListItem : public QWidget {
    Q_OBJECT
public:
    // Loads the row from "LSPlayListItem", then awakeFromNib.
    explicit LSPlayListItem(QWidget* parent = nullptr);
    ~LSPlayListItem() override;

    void awakeFromNib();
    void addWhiteLine();
    void addWhiteLineConstraint();
    void drawRect(const QRect& dirtyRect);
    void addHandleItemPathIsAvaliable();
    // The close button's action.
    void removeCurrentItem(QObject* sender);

    platform::ui::TextField* title() const;
    QLabel* totalTime() const;
    QPushButton* closeBtn() const;
    // The size text's outlet (a getter named size() would hide QWidget::size()).
    QLabel* sizeField() const;
    QWidget* whiteLine() const { return m_whiteLine; }

    const QUrl& url() const { return m_url; }
    void setUrl(const QUrl& url) { m_url = url; }
    bool isItemAvailable() const { return m_isItemAvailable; }
    void setIsItemAvailable(bool available);
    LSPlaylistItemDelegate* delegate() const { return m_delegate; }
    void setDelegate(LSPlaylistItemDelegate* delegate) { m_delegate = delegate; }
    QLabel* disableView() const { return m_disableView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::LSPlayListItem> m_ui;
    URLAsset m_asset;
    QPointer<QWidget> m_whiteLine;
    bool m_isItemAvailable = false;
    QUrl m_url;
    LSPlaylistItemDelegate* m_delegate = nullptr;
    QPointer<QLabel> m_disableView;
    bool m_pointerInside = false;
    bool m_trackingAdded = false;
    bool m_markPlaced = false;
};
