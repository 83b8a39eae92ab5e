#pragma once
// A background-material view: it lies behind a window's content and paints one of a few
// materials, each known by a fixed number, the one the settings store (Dark 2, MediumLight 8,
// UltraDark 9; any other number is kept as given and painted as the nearest look). Where the
// window system cannot show the desktop blurred through the window (no compositing, as under
// Xvfb) each material is its solid tint: translucent dark, light, very dark become dark grey,
// light grey, near black.
//
// Ownership: an ordinary child widget of the view it fills. Main thread only.

#include <QColor>
#include <QWidget>

namespace platform::ui {

class MaterialView : public QWidget {
    Q_OBJECT
public:
    enum Material : qint64 { MaterialLight = 1, MaterialDark = 2, MaterialMediumLight = 8, MaterialUltraDark = 9 };
    enum State : qint64 { StateFollowsWindowActiveState = 0, StateActive = 1, StateInactive = 2 };
    enum BlendingMode : qint64 { BlendingModeBehindWindow = 0, BlendingModeWithinWindow = 1 };

    explicit MaterialView(QWidget* parent = nullptr);

    qint64 material() const { return m_material; }
    void setMaterial(qint64 material);
    qint64 state() const { return m_state; }
    void setState(qint64 state) { m_state = state; }
    qint64 blendingMode() const { return m_blendingMode; }
    void setBlendingMode(qint64 mode) { m_blendingMode = mode; }

    // The solid tint a material is painted with.
    static QColor tintColor(qint64 material);
    // Whether a material is light, so that what lies on it wants dark text.
    static bool isLightMaterial(qint64 material);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_material = MaterialDark;
    qint64 m_state = StateFollowsWindowActiveState;
    qint64 m_blendingMode = BlendingModeBehindWindow;
};

} // namespace platform::ui
