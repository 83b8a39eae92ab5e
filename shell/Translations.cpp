#include "shell/Translations.h"

#include <QCoreApplication>
#include <QTranslator>

std::unique_ptr<QTranslator> installTranslations(const QLocale& locale)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("velmora"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

QString localizedString(const char* key)
{
    return QCoreApplication::translate("Localizable", key);
}
