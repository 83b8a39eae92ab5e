#pragma once
// Images looked up by name among the application's resources (":/images/<name>.png"), so that
// code names a picture and never a path. An image with words in it can have a form of its own for
// a language (":/images/<language>/<name>.png", the language as "en" or "en_GB"), which is taken
// under a default locale of that language. A button shows a named image through setButtonImage,
// which also records the name so that the shown image can be told by name. Main thread only.

#include <QIcon>
#include <QString>

class QAbstractButton;

namespace platform::ui {

// The image of that name; a null icon when the resources hold none.
QIcon imageNamed(const QString& name);
// The resource path of the image of that name in the default locale's language; empty when none.
QString imagePathNamed(const QString& name);

// Shows the named image on the button (an unknown name clears the icon) and records the name.
void setButtonImage(QAbstractButton* button, const QString& name);
// The name of the image that setButtonImage last put on the button; empty when none.
QString buttonImageName(const QAbstractButton* button);

} // namespace platform::ui
