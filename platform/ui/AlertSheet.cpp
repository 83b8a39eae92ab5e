#include "platform/ui/AlertSheet.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform::ui {

namespace {

// A sheet is as wide as a desktop's message boxes are (a short text does not make a narrow box
// whose window title the window manager cuts to "…"), and wider for a longer line, up to a limit
// past which the text wraps.
constexpr int normalTextColumnInLines = 20;
constexpr int widestTextColumnInLines = 36;

void fitTextColumn(QMessageBox* box, const QString& text)
{
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!informative)
        return;
    const QFontMetrics metrics(informative->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    int limit = metrics.height() * widestTextColumnInLines;
    if (const QScreen* screen = box->screen())
        limit = std::min(limit, screen->availableGeometry().width() * 3 / 4);
    const int normal = std::min(metrics.height() * normalTextColumnInLines, limit);
    // One pixel more than the measure: a label given exactly its text's advance may still wrap it.
    informative->setMinimumWidth(std::clamp(widest + 1, normal, limit));
}

} // namespace

QMessageBox* showAlertSheet(QWidget* window, const QString& text, const QString& title)
{
    QWidget* parent = window ? window->window() : nullptr;
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setObjectName(QStringLiteral("alertSheet"));
    // The title is the alert's message text (bold line), empty when none is given; the text is
    // always its informative text.
    box->setText(title);
    box->setInformativeText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Without a title its empty line would stand above the text.
    if (title.isEmpty())
        if (auto* titleLabel = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            titleLabel->hide();
    fitTextColumn(box, text);
    box->open();
    // A sheet hangs from the top edge of its window, centred across it: what the window shows in
    // its middle (an export's percentage) stays in sight behind it. Placed once shown, when the
    // box has taken its size.
    if (parent) {
        const QRect frame = parent->geometry();
        box->move(frame.x() + (frame.width() - box->width()) / 2, frame.y());
    }
    return box;
}

} // namespace platform::ui
