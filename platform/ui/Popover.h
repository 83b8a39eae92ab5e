#pragma once
// A popover: a panel shown next to an anchor view. Its smallest form for now: the field that will
// hold one can be declared; showing and closing come with the popovers.

namespace platform::ui {

class Popover {
public:
    Popover() = default;
};

} // namespace platform::ui
