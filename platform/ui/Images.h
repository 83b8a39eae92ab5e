#pragma once
// Images looked up by name among the application's resources (":/images/<name>.png"), so that
// code names a picture and never a path. A button shows a named image through setButtonImage,
// which also records the name so that the shown image can be told by name. Main thread only.

#include <QIcon>
#include <QString>

class QAbstractButton;

namespace platform::ui {

// The image of that name; a null icon when the resources hold none.
QIcon imageNamed(const QString& name);

// Shows the named image on the button (an unknown name clears the icon) and records the name.
void setButtonImage(QAbstractButton* button, const QString& name);
// The name of the image that setButtonImage last put on the button; empty when none.
QString buttonImageName(const QAbstractButton* button);

} // namespace platform::ui
