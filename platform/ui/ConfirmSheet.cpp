/*
 * Builds a self-deleting warning box with a destructive button and Cancel, opens it without
 * blocking, and runs confirmed from the box's click signal only for the destructive button.
 */
#include "platform/ui/ConfirmSheet.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {

QMessageBox* askForConfirmation(QWidget* window, const QString& text, const QString& confirmTitle,
                                std::function<void()> confirmed, const QString& title)
{
    QWidget* parent = window ? window->window() : nullptr;
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(text);
    if (!title.isEmpty())
        box->setWindowTitle(title);
    QPushButton* confirm = box->addButton(confirmTitle, QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // The safe answer is the one a stray Return gives.
    box->setDefaultButton(cancel);
    // Escape answers Cancel as well, which never runs confirmed.
    box->setEscapeButton(cancel);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The box is the connection's context, so the connection ends when the box deletes itself on
    // close; confirmed is moved into the lambda and lives as long.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [confirm, confirmed = std::move(confirmed)](QAbstractButton* clicked) {
                         if (clicked == confirm && confirmed)
                             confirmed();
                     });
    box->open();
    return box;
}

} // namespace platform::ui
