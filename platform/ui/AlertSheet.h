#pragma once
// The one way the application speaks to the user: an alert sheet on a window, warning style, with a
// text (its informative text), an optional title (its message text, left empty without one) and an
// OK button, and no follow-up action. Window-modal (the rest of the application goes on); it does
// not block the caller. It hangs from the top edge of its window, centred across it. It is as wide
// as a desktop's message boxes are, wider for a longer line (up to a limit past which lines wrap),
// and a sheet without a title shows no empty title line. Main thread only.

#include <QString>

class QMessageBox;
class QWidget;

namespace platform::ui {

// Shows the alert on window (the top-level window of the widget given) and returns it; the box
// deletes itself when closed. A null window gives an application-modal alert without a parent.
QMessageBox* showAlertSheet(QWidget* window, const QString& text, const QString& title = QString());

} // namespace platform::ui
