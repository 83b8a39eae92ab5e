#pragma once
// A background-material view behind the whole window. Its smallest form for now: the field that
// will hold one can be declared; the materials come with the skin.

namespace platform::ui {

class MaterialView {
public:
    MaterialView() = default;
};

} // namespace platform::ui
