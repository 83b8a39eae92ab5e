#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

std::unique_ptr<QTranslator> install(const QLocale& locale, const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

// The keys of the default table ("Localizable"), listed where scripts/translations.sh finds them;
// localizedString takes them as variables, which the lister cannot follow.
[[maybe_unused]] const char* const localizableKeys[] = {
    QT_TRANSLATE_NOOP("Localizable", "Speed"),
    QT_TRANSLATE_NOOP("Localizable", "Speed Normal"),
    QT_TRANSLATE_NOOP("Localizable", "Play/Pause"),
    QT_TRANSLATE_NOOP("Localizable", "Next"),
};

} // namespace

std::unique_ptr<QTranslator> installTranslations(const QLocale& locale)
{
    return install(locale, QStringLiteral("velmora"), QStringLiteral(":/i18n"));
}

std::unique_ptr<QTranslator> installQtTranslations(const QLocale& locale)
{
    return install(locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString localizedString(const char* key)
{
    return QCoreApplication::translate("Localizable", key);
}
