#pragma once
// A one-line tip: its text centred in a box with rounded corners (half the height) and a clear
// background, redone at every draw. A tip made in code carries a text label (17-point system font,
// black, centred, not editable); one loaded from an interface definition has none and only draws
// its box. Its owner gives it a frame and may restyle the label. Font sizes are in
// device-independent pixels (QFont::setPixelSize). Main thread only.

#include <QLabel>
#include <QPointer>
#include <QWidget>

class LSAltertView : public QWidget {
    Q_OBJECT
public:
    // A tip label loaded from an interface definition: no text label.
    explicit LSAltertView(QWidget* parent = nullptr);
    // A tip label showing title (given a zero frame; the owner sets the frame).
    explicit LSAltertView(const QString& title, QWidget* parent = nullptr);

    const QString& alterString() const { return m_alterString; }
    void setAlterString(const QString& text) { m_alterString = text; }
    QLabel* label() const { return m_label; }
    void setLabel(QLabel* label) { m_label = label; }

    void awakeFromNib() {}
    void setupUIWithTitle(const QString& title);
    void drawRect(const QRect& rect);
    void addLabelConstraint();

    // What the last draw left: the corner radius and the background (the layer's state).
    double cornerRadius() const { return m_cornerRadius; }
    QColor backgroundColor() const { return m_backgroundColor; }
    // The owner's background colour lasts until the next draw.
    void setBackgroundColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_alterString;
    QPointer<QLabel> m_label;
    double m_cornerRadius = 0.0;
    QColor m_backgroundColor = Qt::transparent;
};
