#include "platform/ui/AlertSheet.h"

#include <QMessageBox>
#include <QRect>
#include <QWidget>

namespace platform::ui {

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
    // A sheet hangs from the top edge of its window, centred across it: what the window shows in
    // its middle (an export's percentage) stays in sight behind it.
    if (parent) {
        box->adjustSize();
        const QRect frame = parent->geometry();
        box->move(frame.x() + (frame.width() - box->width()) / 2, frame.y());
    }
    box->open();
    return box;
}

} // namespace platform::ui
