#include "platform/ui/CompositingX11.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QVector>

#include <X11/Xlib.h>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform::ui::x11 {

namespace {

struct Connection {
    xcb_connection_t* xcb = nullptr;
    int screen = 0;
};

Connection connection()
{
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->connection())
        return {};
    // The screen the application's windows open on; a display with one screen has only 0.
    Display* display = app->display();
    return {app->connection(), display ? DefaultScreen(display) : 0};
}

xcb_atom_t internAtom(xcb_connection_t* xcb, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, quint16(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

xcb_atom_t managerSelection(const Connection& c)
{
    return internAtom(c.xcb, "_NET_WM_CM_S" + QByteArray::number(c.screen));
}

xcb_window_t rootWindow(const Connection& c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c.xcb));
    for (int i = 0; it.rem && i < c.screen; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Sees the XFixes notices of the selection changing hands among the connection's events (Qt reads
// them; a native event filter is shown each one first and lets it pass on).
class SelectionWatch : public QObject, public QAbstractNativeEventFilter {
public:
    SelectionWatch(xcb_atom_t selection, quint8 notifyEvent, std::function<void(bool)> changed)
        : m_selection(selection)
        , m_notifyEvent(notifyEvent)
        , m_changed(std::move(changed))
    {
        qApp->installNativeEventFilter(this);
    }
    ~SelectionWatch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != m_notifyEvent)
            return false;
        auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == m_selection)
            m_changed(notify->owner != XCB_WINDOW_NONE);
        return false;
    }

private:
    xcb_atom_t m_selection;
    quint8 m_notifyEvent;
    std::function<void(bool)> m_changed;
};

} // namespace

bool compositingManagerRunning()
{
    const Connection c = connection();
    if (!c.xcb)
        return false;
    const xcb_atom_t selection = managerSelection(c);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply
        = xcb_get_selection_owner_reply(c.xcb, xcb_get_selection_owner(c.xcb, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

std::unique_ptr<QObject> watchCompositingManager(std::function<void(bool)> changed)
{
    const Connection c = connection();
    if (!c.xcb)
        return nullptr;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c.xcb, &xcb_xfixes_id);
    const xcb_atom_t selection = managerSelection(c);
    const xcb_window_t root = rootWindow(c);
    if (!xfixes || !xfixes->present || selection == XCB_ATOM_NONE || root == XCB_WINDOW_NONE)
        return nullptr;
    // The server speaks XFixes to a client only once it has told its version (Qt has too; asking
    // again is harmless).
    std::free(xcb_xfixes_query_version_reply(c.xcb, xcb_xfixes_query_version(c.xcb, 5, 0), nullptr));
    auto watch = std::make_unique<SelectionWatch>(
        selection, quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY), std::move(changed));
    // Selecting again for the same window and selection replaces the earlier mask of this client,
    // so several watches agree; none deselects, since another may still listen.
    xcb_xfixes_select_selection_input(c.xcb, root, selection,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c.xcb);
    return watch;
}

void setBlurBehindRects(quintptr nativeWindow, const QList<QRect>& rects)
{
    const Connection c = connection();
    if (!c.xcb || !nativeWindow)
        return;
    const xcb_atom_t property = internAtom(c.xcb, "_KDE_NET_WM_BLUR_BEHIND_REGION");
    if (property == XCB_ATOM_NONE)
        return;
    const auto window = xcb_window_t(nativeWindow);
    if (rects.isEmpty()) {
        xcb_delete_property(c.xcb, window, property);
    } else {
        // x, y, width, height of each rectangle; no rectangles at all would mean the whole window.
        QVector<quint32> values;
        values.reserve(rects.size() * 4);
        for (const QRect& r : rects)
            values << quint32(r.x()) << quint32(r.y()) << quint32(r.width()) << quint32(r.height());
        xcb_change_property(c.xcb, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32,
            quint32(values.size()), values.constData());
    }
    xcb_flush(c.xcb);
}

} // namespace platform::ui::x11
