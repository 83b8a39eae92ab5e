/*
 * Finds an image's resource path by trying the default locale's name, then its bare language code,
 * then the path with no language. imageNamed wraps that path in an icon, and setButtonImage also
 * keeps the name in a dynamic property on the button, which buttonImageName reads back.
 */
#include "platform/ui/Images.h"

#include <QAbstractButton>
#include <QFile>
#include <QLocale>

namespace platform::ui {

namespace {
constexpr const char* imageNameProperty = "velmoraImageName";
}

QString imagePathNamed(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QLocale locale;
    // For an en_GB locale the order is :/images/en_GB/<name>.png, then :/images/en/<name>.png,
    // then :/images/<name>.png.
    for (const QString& language : {locale.name(), QLocale::languageToCode(locale.language())}) {
        const QString path = QStringLiteral(":/images/%1/%2.png").arg(language, name);
        if (QFile::exists(path))
            return path;
    }
    const QString path = QStringLiteral(":/images/%1.png").arg(name);
    return QFile::exists(path) ? path : QString();
}

QIcon imageNamed(const QString& name)
{
    const QString path = imagePathNamed(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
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
