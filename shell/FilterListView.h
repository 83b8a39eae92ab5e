#pragma once
// The backdrop of the in-window filter list: black at 70 % opacity, which also applies to what it
// holds (the list's buttons). Set at every draw, to the same values each time. Main thread only.

#include <QWidget>

class QGraphicsOpacityEffect;

class FilterListView : public QWidget {
    Q_OBJECT
public:
    explicit FilterListView(QWidget* parent = nullptr);

    void drawRect(const QRect& rect);

    // The layer's state after the last draw.
    QColor backgroundColor() const { return m_backgroundColor; }
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
    QGraphicsOpacityEffect* m_opacity = nullptr; // owned by the widget
};
