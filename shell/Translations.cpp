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

QLocale sourceLanguage()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

InterfaceLanguage::InterfaceLanguage(const QLocale& locale)
    : m_previousDefault(QLocale())
    , m_language(sourceLanguage())
{
    auto translator = std::make_unique<QTranslator>();
    const bool translated = translator->load(locale, QStringLiteral("velmora"), QStringLiteral("_"), QStringLiteral(":/i18n"));
    if (translated)
        m_language = QLocale(translator->language());
    // Qt's texts first, so that the application's translator, installed last, is asked first.
    m_qtTranslator = installQtTranslations(m_language);
    if (translated) {
        QCoreApplication::installTranslator(translator.get());
        m_translator = std::move(translator);
    }
    // What Qt words and draws by the default locale speaks the language chosen: the locale itself
    // where it speaks that language (its own formats stay), the language chosen where it speaks
    // another (C, or a language without a translation).
    const QLocale shown = locale.language() == m_language.language() ? locale : m_language;
    if (QLocale() != shown)
        QLocale::setDefault(shown);
}

InterfaceLanguage::~InterfaceLanguage()
{
    QLocale::setDefault(m_previousDefault);
}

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
