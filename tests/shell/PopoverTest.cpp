// The popover: where it stands beside its positioning view, who closes it under each behaviour,
// and how it follows its window.
#include "platform/ui/Popover.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using platform::ui::Popover;

namespace {

// Fixture with one window holding two buttons and a popover whose content is a single button; each
// test starts with the popover closed and in the Semitransient behaviour.
class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.setGeometry(200, 150, 400, 300);
        m_anchor = new QPushButton(QStringLiteral("anchor"), &m_window);
        // The anchor sits near the window's top-left, so with the 400x300 window there is room
        // below it for the 150x80 content.
        m_anchor->setGeometry(20, 20, 80, 30);
        m_other = new QPushButton(QStringLiteral("other"), &m_window);
        // A second button far from the anchor, in the same window: pressing it is a press
        // elsewhere in the popover's own window.
        m_other->setGeometry(200, 200, 80, 30);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));

        m_popover.setBehavior(Popover::Behavior::Semitransient);
        m_popover.setContentSize(QSize(150, 80));
        auto controller = std::make_unique<QObject>();
        m_content = new QPushButton(QStringLiteral("inside"));
        m_popover.setContentViewController(std::move(controller), m_content);
    }

    void show()
    {
        // The positioning rect is the anchor's own rect, in the anchor's coordinates, so the
        // popover is placed against the whole button.
        m_popover.showRelativeToRect(m_anchor->rect(), m_anchor, Qt::BottomEdge);
        ASSERT_TRUE(m_popover.isShown());
        // Waiting for exposure lets the popover's window reach its final geometry before tests
        // read it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_popover.window()));
    }

    // Screen rectangle of a widget: its top-left mapped to global coordinates, with its size kept.
    QRect globalRect(QWidget* w) const { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    QWidget m_window;
    QPushButton* m_anchor = nullptr;
    QPushButton* m_other = nullptr;
    QPushButton* m_content = nullptr;
    // Declared after the window, so the popover is destroyed before the window and its buttons.
    Popover m_popover;
};

} // namespace

TEST_F(PopoverTest, StandsBelowItsViewCentredWithTheContentAtItsSize)
{
    show();
    const QRect anchor = globalRect(m_anchor);
    const QRect frame = m_popover.window()->geometry();
    EXPECT_EQ(m_popover.shownEdge(), Qt::BottomEdge);
    // QRect::bottom() is top + height - 1: an anchor with top 20 and height 30 has bottom 49, so a
    // touching popover has top 50, with no gap or overlap.
    EXPECT_EQ(frame.top(), anchor.bottom() + 1);
    // Centring allows one pixel, because QRect::center() halves with integer rounding.
    EXPECT_LE(std::abs(frame.center().x() - anchor.center().x()), 1);
    EXPECT_EQ(m_content->size(), QSize(150, 80));
    EXPECT_GT(globalRect(m_content).top(), anchor.bottom());
    EXPECT_TRUE(m_popover.window()->rect().contains(m_content->geometry()));

    // It follows its window; the content size can change while shown.
    m_window.move(m_window.pos() + QPoint(30, 40));
    // Moving a window goes through the windowing system, so the popover's new place is polled for
    // up to 8 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_popover.window()->geometry().top() == globalRect(m_anchor).bottom() + 1; }, 8000));
    m_popover.setContentSize(QSize(120, 60));
    EXPECT_EQ(m_content->size(), QSize(120, 60));
    EXPECT_LE(std::abs(m_popover.window()->geometry().center().x() - globalRect(m_anchor).center().x()), 1);

    // No room below on the screen: it stands above instead.
    const QRect screen = m_window.screen()->availableGeometry();
    // The window's top is put 60 px above the screen's usable bottom, which leaves too little room
    // below the anchor for the popover.
    m_window.move(m_window.x(), screen.bottom() - 60);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_popover.shownEdge() == Qt::TopEdge; }, 8000));
    EXPECT_EQ(m_popover.window()->geometry().bottom(), globalRect(m_anchor).top() - 1);
}

TEST_F(PopoverTest, SemitransientClosesOnPressesElsewhereInItsWindowAndOnEscape)
{
    QWidget elsewhere;
    elsewhere.setGeometry(700, 150, 200, 100);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));

    show();
    QTest::mouseClick(m_content, Qt::LeftButton);
    EXPECT_TRUE(m_popover.isShown()) << "a press inside the popover";
    // Press and release are sent apart, so the popover can be checked while the press on the
    // anchor is still down.
    QTest::mousePress(m_anchor, Qt::LeftButton);
    EXPECT_TRUE(m_popover.isShown()) << "a press on the positioning view is left to it";
    QTest::mouseRelease(m_anchor, Qt::LeftButton);
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_TRUE(m_popover.isShown()) << "a press in another window";
    QTest::mouseClick(m_other, Qt::LeftButton);
    EXPECT_FALSE(m_popover.isShown()) << "a press elsewhere in its own window";

    show();
    QTest::keyClick(m_content, Qt::Key_Escape);
    EXPECT_FALSE(m_popover.isShown());

    show();
    m_popover.performClose(nullptr);
    EXPECT_FALSE(m_popover.isShown());
    m_popover.performClose(nullptr); // closing a closed popover is harmless
    EXPECT_FALSE(m_popover.isShown());
}

TEST_F(PopoverTest, OtherBehavioursAndTheEndOfItsWindow)
{
    QWidget elsewhere;
    elsewhere.setGeometry(700, 150, 200, 100);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));

    // Under ApplicationDefined, neither a press elsewhere nor Escape closes the popover.
    m_popover.setBehavior(Popover::Behavior::ApplicationDefined);
    show();
    QTest::mouseClick(m_other, Qt::LeftButton);
    QTest::keyClick(m_content, Qt::Key_Escape);
    EXPECT_TRUE(m_popover.isShown());

    // The behaviour is changed while the popover is shown; under Transient, even a press in
    // another window closes it.
    m_popover.setBehavior(Popover::Behavior::Transient);
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_FALSE(m_popover.isShown());

    // Shown again, it goes with its window.
    show();
    m_window.hide();
    EXPECT_FALSE(m_popover.isShown());
}

TEST_F(PopoverTest, WithoutAPositioningViewNothingIsShown)
{
    m_popover.showRelativeToRect(QRect(0, 0, 10, 10), nullptr, Qt::BottomEdge);
    EXPECT_FALSE(m_popover.isShown());
    // The positioning view going away closes it.
    show();
    // The pointer is cleared because the deleted button must not be used afterwards.
    delete m_anchor;
    m_anchor = nullptr;
    EXPECT_FALSE(m_popover.isShown());
}
