#pragma once
// A determinate bar whose value is a double: what
// is set is what is read back, bit for bit (an end test may compare it with a duration exactly;
// an integer bar such as QProgressBar cannot). The bar draws value / (max - min) of its width in
// its fill colour over a thin track; whoever places it on a background chooses colours that stand
// out there. Main thread only.

#include <QWidget>

namespace platform::ui {

class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }
    double doubleValue() const { return m_doubleValue; }
    void setMinValue(double value);
    void setMaxValue(double value);
    void setDoubleValue(double value);

    // The fraction of the bar that is filled, in [0, 1]; 0 when the range is empty or not a number.
    double fraction() const;
    // The value under a point of the bar (its x in the bar's own coordinates), within the range.
    double valueAtX(double x) const;

    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor& color);
    QColor trackColor() const { return m_trackColor; }
    void setTrackColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Presses are taken, so that the release comes back here (a click recogniser may watch them).
    void mousePressEvent(QMouseEvent* event) override;

private:
    double m_minValue = 0.0;
    double m_maxValue = 100.0;
    double m_doubleValue = 0.0;
    QColor m_fillColor = QColor(80, 160, 255);
    QColor m_trackColor = QColor(255, 255, 255, 60);
};

} // namespace platform::ui
