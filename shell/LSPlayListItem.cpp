/*
 * Builds a playlist row from its interface definition and keeps it in step at each paint. The
 * constructor loads the subviews, wires the close button to removeCurrentItem (which only forwards
 * to the delegate) and adds the top separator through awakeFromNib. Each paint runs drawRect,
 * which lays out the separator, sets the title to two lines, adds the pointer tracking once,
 * matches the close button to m_pointerInside and shows or hides the unavailable mark. enterEvent
 * and leaveEvent set m_pointerInside and move the button at once, so drawRect and the events agree
 * on its state.
 */
#include "shell/LSPlayListItem.h"

#include "ui_LSPlayListItem.h"

#include "platform/layout/Constraints.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TrackingArea.h"

#include <QPaintEvent>

using platform::layout::ConstraintMaker;

LSPlayListItem::LSPlayListItem(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::LSPlayListItem>())
{
    m_ui->setupUi(this);
    // Held weakly: if the mark is deleted, addHandleItemPathIsAvaliable returns early.
    m_disableView = m_ui->disableView;
    // The title keeps its width when the button is out of sight.
    QSizePolicy keepPlace = m_ui->closeBtn->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_ui->closeBtn->setSizePolicy(keepPlace);
    // The button is passed as sender; removeCurrentItem ignores it.
    connect(m_ui->closeBtn, &QPushButton::clicked, this, [this] { removeCurrentItem(m_ui->closeBtn); });
    // Runs after setupUi, so the separator is created after the loaded subviews and stacks above
    // them.
    awakeFromNib();
}

LSPlayListItem::~LSPlayListItem() = default;

void LSPlayListItem::awakeFromNib()
{
    addWhiteLine();
}

void LSPlayListItem::addWhiteLine()
{
    // Replaces any earlier separator, so a second call does not stack two lines; deleting a null
    // pointer does nothing.
    delete m_whiteLine;
    m_whiteLine = new QWidget(this);
    m_whiteLine->setObjectName(QStringLiteral("whiteLine"));
    // The line lies along the top edge; without this it would take clicks and hover meant for the
    // row.
    m_whiteLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    platform::ui::setWantsLayer(m_whiteLine, true);
    platform::ui::setLayerBackgroundColor(m_whiteLine, QColor::fromRgbF(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 1.0f));
    m_whiteLine->show();
    addWhiteLineConstraint();
}

void LSPlayListItem::addWhiteLineConstraint()
{
    // Pinned left, top and right with height 1: a one-pixel line across the row's full width,
    // whatever its size.
    platform::layout::makeConstraints(m_whiteLine, [this](ConstraintMaker& make) {
        make.left().equalTo(this);
        make.top().equalTo(this);
        make.right().equalTo(this);
        make.height().equalTo(1);
    });
}

void LSPlayListItem::setIsItemAvailable(bool available)
{
    // An unchanged value causes no repaint.
    if (m_isItemAvailable == available)
        return;
    m_isItemAvailable = available;
    update();
}

void LSPlayListItem::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    drawRect(event->rect());
}

void LSPlayListItem::drawRect(const QRect& dirtyRect)
{
    if (m_whiteLine)
        platform::layout::layoutView(m_whiteLine);
    platform::ui::TextField* titleField = title();
    titleField->setUsesSingleLineMode(false);
    titleField->setMaximumNumberOfLines(2);
    // One area serves every draw: the events it asks for are the same each time.
    if (!m_trackingAdded) {
        using platform::ui::TrackingArea;
        // The area gets the first draw's region, and m_trackingAdded keeps later draws from adding
        // more.
        TrackingArea::addTo(this, new TrackingArea(dirtyRect, TrackingArea::MouseEnteredAndExited | TrackingArea::ActiveAlways,
                                                   this));
        m_trackingAdded = true;
    }
    // Out of sight unless the pointer is over the row, where the user reaches for it.
    if (closeBtn()->isVisibleTo(this) != m_pointerInside)
        closeBtn()->setVisible(m_pointerInside);
    addHandleItemPathIsAvaliable();
}

void LSPlayListItem::addHandleItemPathIsAvaliable()
{
    if (!m_disableView)
        return;
    if (m_isItemAvailable) {
        if (m_disableView->isVisibleTo(this))
            m_disableView->hide();
        return;
    }
    // The mark's constraints are made once; without m_markPlaced every draw of an unavailable row
    // would add another set.
    if (!m_markPlaced) {
        platform::layout::makeConstraints(m_disableView, [this](ConstraintMaker& make) {
            make.center().equalTo(this);
            make.width().equalTo(24);
            make.height().equalTo(24);
        });
        m_markPlaced = true;
    }
    // A row whose file went missing again shows the mark again.
    if (!m_disableView->isVisibleTo(this)) {
        m_disableView->show();
        // Raised so the mark sits above siblings, the separator included.
        m_disableView->raise();
    }
}

void LSPlayListItem::removeCurrentItem(QObject*)
{
    // Without a delegate a click does nothing.
    if (m_delegate)
        m_delegate->lsPlaylistItemDeleteCurrentItem(this);
}

void LSPlayListItem::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_pointerInside = true;
    // Shown now rather than at the next paint; drawRect agrees because m_pointerInside was set
    // first.
    closeBtn()->show();
}

void LSPlayListItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_pointerInside = false;
    closeBtn()->hide();
}

platform::ui::TextField* LSPlayListItem::title() const { return m_ui->title; }
QLabel* LSPlayListItem::totalTime() const { return m_ui->totalTime; }
QPushButton* LSPlayListItem::closeBtn() const { return m_ui->closeBtn; }
QLabel* LSPlayListItem::sizeField() const { return m_ui->size; }
