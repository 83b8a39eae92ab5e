#pragma once
// The backdrop of the in-window filter list: black at 70 % opacity, set at every draw to the same
// values each time. The opacity is the layer's and covers the colours of what the list holds (its
// buttons' backgrounds, through contentColor) but not their titles: those stay opaque, so that
// they read at full contrast over whatever the list lies on. Main thread only.

#include <QColor>
#include <QWidget>

class FilterListView : public QWidget {
    Q_OBJECT
public:
    explicit FilterListView(QWidget* parent = nullptr);

    void drawRect(const QRect& rect);

    // The layer's state after the last draw.
    QColor backgroundColor() const { return m_backgroundColor; }
    double opacity() const { return m_opacity; }

    // A background colour for a view the list holds, as the list's layer shows it once drawn.
    static QColor contentColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
    double m_opacity = 1.0;
};
