#include "platform/ui/Images.h"

#include <QAbstractButton>
#include <QFile>

namespace platform::ui {

namespace {
constexpr const char* imageNameProperty = "velmoraImageName";
}

QIcon imageNamed(const QString& name)
{
    const QString path = QStringLiteral(":/images/%1.png").arg(name);
    if (name.isEmpty() || !QFile::exists(path))
        return QIcon();
    return QIcon(path);
}

void setButtonImage(QAbstractButton* button, const QString& name)
{
    if (!button)
        return;
    button->setIcon(imageNamed(name));
    button->setProperty(imageNameProperty, name);
}

QString buttonImageName(const QAbstractButton* button)
{
    return button ? button->property(imageNameProperty).toString() : QString();
}

} // namespace platform::ui
