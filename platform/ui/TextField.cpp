/*
 * Paints a QLabel's text itself: either one elided line, or wrapped into at most m_maximumLines
 * lines with the last elided. linesForWidth does all the breaking. displayedLines, heightForWidth
 * and sizeHint call it with their own widths, so the painted lines agree with the size a layout
 * gives. The two setters change what linesForWidth returns, so they ask for new geometry as well
 * as a repaint.
 */
#include "platform/ui/TextField.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace platform::ui {

TextField::TextField(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TextField::setUsesSingleLineMode(bool singleLine)
{
    if (m_singleLine == singleLine)
        return;
    m_singleLine = singleLine;
    // Single-line mode changes hasHeightForWidth, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

void TextField::setMaximumNumberOfLines(int lines)
{
    if (m_maximumLines == lines)
        return;
    m_maximumLines = lines;
    updateGeometry();
    update();
}

QStringList TextField::linesForWidth(int width) const
{
    const QString content = text();
    const QFontMetrics metrics(font());
    // Empty text or no width gives no lines; heightForWidth still reserves one.
    if (content.isEmpty() || width <= 0)
        return {};
    if (m_singleLine)
        return {metrics.elidedText(content, Qt::ElideRight, width)};

    QTextLayout layout(content, font());
    QTextOption option;
    // Breaks inside a word only when the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Example: a limit of 3 lays out two lines normally, then the third takes all the rest; 0
        // or less means no limit.
        if (m_maximumLines > 0 && lines.size() == m_maximumLines - 1) {
            // The last line shown takes the rest of the text, cut to the width.
            const QString rest = content.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Trimming drops the space left at each wrap point.
        lines.append(content.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList TextField::displayedLines() const
{
    return linesForWidth(contentsRect().width());
}

int TextField::heightForWidth(int width) const
{
    // At least one line, so an empty field keeps its height.
    const int lines = std::max<qsizetype>(1, linesForWidth(width).size());
    return lines * QFontMetrics(font()).lineSpacing();
}

QSize TextField::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The text's natural width plus 2, capped at 400 so long text wraps rather than asking for a
    // very wide field; the multi-line height follows from that width.
    const int width = std::min(metrics.horizontalAdvance(text()) + 2, 400);
    return QSize(width, m_singleLine ? metrics.lineSpacing() : heightForWidth(width));
}

QSize TextField::minimumSizeHint() const
{
    // Width 0 lets a layout shrink the field, eliding the text, but never below one line.
    return QSize(0, QFontMetrics(font()).lineSpacing());
}

void TextField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const int lineSpacing = QFontMetrics(font()).lineSpacing();
    int y = area.top();
    // One line stands where the label's alignment puts it in a field taller than the line.
    if (m_singleLine) {
        if (alignment() & Qt::AlignVCenter)
            y += (area.height() - lineSpacing) / 2;
        else if (alignment() & Qt::AlignBottom)
            y = area.bottom() + 1 - lineSpacing;
    }
    for (const QString& line : displayedLines()) {
        // Each line's rectangle is one line high, so centring in it only sets the text on its
        // line; the horizontal alignment comes from the label.
        painter.drawText(QRect(area.left(), y, area.width(), lineSpacing), int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += lineSpacing;
    }
}

} // namespace platform::ui
