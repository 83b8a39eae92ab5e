// Full screen, entered and left by every means a user has (the key, the menu item, the window
// manager's own, Escape): each time the content controller collapses its control bar a while after
// entering and brings it back on leaving.
#include "LaunchFixture.h"

#include "platform/layout/Constraints.h"
#include "platform/ui/Timer.h"

#include <QAction>
#include <QGuiApplication>
#include <QWindow>
#include <functional>
#include <xcb/xcb.h>

namespace {

class FullScreenTest : public LaunchTest {
protected:
    void SetUp() override
    {
        LaunchTest::SetUp();
        finishLaunching();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (!window()->isActiveWindow())
                window()->activateWindow();
            return window()->isActiveWindow();
        }, 10000));
    }

    // The height the helper's one constraint gives the control bar; -1 when it has not one.
    double barConstraint() const
    {
        const auto constraints = platform::layout::constraintsOf(vc().controlBackgroundView());
        return constraints.size() == 1 ? constraints[0].constant : -1.0;
    }
    bool barHeightBecomes(int height) const
    {
        return QTest::qWaitFor([&] { return vc().controlBackgroundView()->height() == height; }, 5000);
    }
};

using Step = std::function<void(QWidget* window)>;

void pressKey(QWidget* window, Qt::Key key)
{
    QTest::keyClick(window, key);
}

void chooseMenuItem(QWidget* window)
{
    window->findChild<QAction*>(QStringLiteral("toggleFullScreenAction"))->trigger();
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

// Does what a window manager does when the user puts the window in full screen by its own means
// (a title-bar menu, its own key) or takes it out: it sets the window's _NET_WM_STATE, whose
// change Qt takes as the window system's report of the new state. (The test session has no window
// manager of its own.)
void windowManagerSetsFullScreen(QWidget* window, bool fullScreen)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const xcb_atom_t full = atomNamed(connection, "_NET_WM_STATE_FULLSCREEN");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), state, XCB_ATOM_ATOM, 32,
                        fullScreen ? 1 : 0, &full);
    xcb_flush(connection);
}

struct Way {
    const char* name;
    Step enter;
    Step leave;
};

} // namespace

TEST_F(FullScreenTest, EveryWayInAndOutRunsTheEnterAndExitSteps)
{
    const Way ways[] = {
        {"F11, then F11 again", [](QWidget* w) { pressKey(w, Qt::Key_F11); }, [](QWidget* w) { pressKey(w, Qt::Key_F11); }},
        {"the View menu's item, twice", chooseMenuItem, chooseMenuItem},
        {"the window manager's own means", [](QWidget* w) { windowManagerSetsFullScreen(w, true); },
         [](QWidget* w) { windowManagerSetsFullScreen(w, false); }},
        {"F11, then Escape", [](QWidget* w) { pressKey(w, Qt::Key_F11); }, [](QWidget* w) { pressKey(w, Qt::Key_Escape); }},
    };
    ASSERT_FALSE(vc().isFullScreen());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.enter(window());
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->isFullScreen(); }, 5000));
        EXPECT_TRUE(vc().isFullScreen());
        platform::ui::Timer* hide = vc().fullScreenHideTimer();
        ASSERT_NE(hide, nullptr);
        EXPECT_EQ(hide->intervalSeconds(), 5.0);
        EXPECT_FALSE(hide->repeats());
        EXPECT_FALSE(hide->isPaused());
        // The bar stays until the timer fires, then collapses.
        EXPECT_EQ(vc().controlBackgroundView()->height(), 60);
        hide->fire();
        EXPECT_EQ(barConstraint(), 0.0);
        EXPECT_TRUE(barHeightBecomes(0));

        way.leave(window());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window()->isFullScreen(); }, 5000));
        EXPECT_EQ(vc().fullScreenHideTimer(), nullptr);
        EXPECT_EQ(barConstraint(), 60.0);
        EXPECT_TRUE(barHeightBecomes(60));
        // Leaving does not clear the flag.
        EXPECT_TRUE(vc().isFullScreen());
    }
    // Outside full screen, Escape is no command of the window.
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_FALSE(window()->isFullScreen());
    EXPECT_EQ(vc().fullScreenHideTimer(), nullptr);
}
