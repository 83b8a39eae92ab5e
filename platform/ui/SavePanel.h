#pragma once
// The save dialog run as a sheet. Its smallest form for now: the field that will hold one can be
// declared; the dialog comes with the export.

namespace platform::ui {

class SavePanel {
public:
    SavePanel() = default;
};

} // namespace platform::ui
