#pragma once
// A question to the user before something that cannot be undone: a sheet on a window, warning
// style, with a text, an optional title, a button that confirms and a Cancel button. Window-modal
// and asynchronous: confirmed runs only if the user confirms. Main thread only.

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace platform::ui {

// Shows the question on window's top-level window and returns the box, which deletes itself when
// closed; a null window gives an application-modal box without a parent.
QMessageBox* askForConfirmation(QWidget* window, const QString& text, const QString& confirmTitle,
                                std::function<void()> confirmed, const QString& title = QString());

} // namespace platform::ui
