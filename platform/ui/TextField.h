#pragma once
// A text field for showing text, as the platform's label-style text fields are: in single-line
// mode it shows one line cut with an ellipsis, placed by the vertical alignment; otherwise its text wraps at word boundaries and
// shows at most maximumNumberOfLines lines (0: no limit), the last one cut with an ellipsis when
// more text remains. It never scrolls.
//
// Main thread only.

#include <QLabel>

namespace platform::ui {

class TextField : public QLabel {
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);

    bool usesSingleLineMode() const { return m_singleLine; }
    void setUsesSingleLineMode(bool singleLine);
    int maximumNumberOfLines() const { return m_maximumLines; }
    void setMaximumNumberOfLines(int lines);

    // The lines as they are shown at the field's width (the last one cut where needed).
    QStringList displayedLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_singleLine; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesForWidth(int width) const;

    bool m_singleLine = true;
    int m_maximumLines = 1;
};

} // namespace platform::ui
