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
// Threads: install on the main thread, before the first window is made.

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

// Installs the application's translator for locale; null when no translation exists for it.
// Uninstalled when the translator is destroyed.
std::unique_ptr<QTranslator> installTranslations(const QLocale& locale = QLocale::system());

// Installs Qt's own translator (qtbase) for locale; null when Qt has none for it (or none is
// installed). Uninstalled when the translator is destroyed.
std::unique_ptr<QTranslator> installQtTranslations(const QLocale& locale = QLocale::system());

// The localized string for key in the default table ("Localizable"); a new key is added to the
// table's list in Translations.cpp.
QString localizedString(const char* key);
