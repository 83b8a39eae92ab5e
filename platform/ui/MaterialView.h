#pragma once
// A background-material view: it lies behind a window's content and paints one of a few
// materials, each known by a fixed number, the one the settings store (Dark 2, MediumLight 8,
// UltraDark 9; any other number is kept as given and painted as the nearest look).
// - Behind the window (the blending mode the skin uses), in a translucent window while the window
//   system composites (see Compositing.h): the material is its tint laid with some transparency
//   over what lies behind the window, and the view asks the compositor to blur that behind its
//   region, so the desktop shows through frosted.
// - Otherwise (no compositing, a window made opaque, or the compositor gone while running) each
//   material is its solid tint: translucent dark, light, very dark become dark grey, light grey,
//   near black. A compositor that stops while a translucent window is open, or starts again, is
//   followed at once; a window made while nothing composited stays opaque (see Compositing.h).
//
// Ownership: an ordinary child widget of the view it fills. Main thread only.

#include "platform/ui/Compositing.h"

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
    void setBlendingMode(qint64 mode);

    // Whether it shows what lies behind the window now (else it is its solid tint).
    bool isTranslucent() const;

    // The solid tint a material is painted with.
    static QColor tintColor(qint64 material);
    // The tint, with its transparency, laid over what lies behind a translucent window.
    static QColor translucentTintColor(qint64 material);
    // Whether a material is light, so that what lies on it wants dark text.
    static bool isLightMaterial(qint64 material);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Asks for blur behind the view's region of its translucent window while it is shown behind the
    // window; withdraws the request otherwise.
    void updateBlurBehind();

    CompositingMonitor* m_compositing;
    qint64 m_material = MaterialDark;
    qint64 m_state = StateFollowsWindowActiveState;
    qint64 m_blendingMode = BlendingModeBehindWindow;
};

} // namespace platform::ui
