#pragma once
// A popover: a panel shown next to an anchor view. Its smallest form for now: the field that will
// hold one can be declared, and a close request can be sent to it; showing and closing come with
// the popovers.

class QObject;

namespace platform::ui {

class Popover {
public:
    Popover() = default;

    // Closes the popover if it is shown; a popover already closed stays as it is.
    void performClose(QObject* sender) { (void)sender; }
};

} // namespace platform::ui
