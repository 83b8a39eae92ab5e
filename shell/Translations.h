#pragma once
// The application's translations. Every text a user sees is written in the code as its source
// text (the Chinese texts of the interface; the keys of the "Localizable" table) and goes through
// Qt's translators:
// - velmora_<language>.qm from the resources (":/i18n"), built from resources/translations/*.ts:
//   English for every source text, and Chinese for the texts whose source is English;
// - Qt's own qtbase_<language>.qm from Qt's translations folder, so that the buttons and labels
//   of Qt's dialogs (file dialogs, alerts) speak the same language.
// A text without an entry shows as its source text. scripts/translations.sh lists the texts of
// the tree into the .ts files and checks that each has its translation.
//
// A session speaks one language (InterfaceLanguage): the one the application's translations offer
// for the user's locale, else the source texts' (Chinese, under C or POSIX too); Qt's own texts and
// the images with captions (":/images", a language's own images chosen by the default locale)
// follow it.
//
// Threads: install on the main thread, before the first window is made.

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

// The language the source texts are written in.
QLocale sourceLanguage();

// The language of the session, installed for as long as it lives: the application's translator
// for locale when there is one, Qt's own translator for the language chosen, and as the default
// locale locale itself where it speaks that language, the language chosen where it does not (the
// earlier default comes back at the end).
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(const QLocale& locale = QLocale::system());
    ~InterfaceLanguage();
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    // The language chosen: the translation's, or the source texts'.
    QLocale language() const { return m_language; }

private:
    QLocale m_previousDefault;
    QLocale m_language;
    std::unique_ptr<QTranslator> m_qtTranslator;
    std::unique_ptr<QTranslator> m_translator;
};

// Installs the application's translator for locale; null when no translation exists for it.
// Uninstalled when the translator is destroyed.
std::unique_ptr<QTranslator> installTranslations(const QLocale& locale = QLocale::system());

// Installs Qt's own translator (qtbase) for locale; null when Qt has none for it (or none is
// installed). Uninstalled when the translator is destroyed.
std::unique_ptr<QTranslator> installQtTranslations(const QLocale& locale = QLocale::system());

// The localized string for key in the default table ("Localizable"); a new key is added to the
// table's list in Translations.cpp.
QString localizedString(const char* key);
