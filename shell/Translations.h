#pragma once
// The application's localized strings: a Qt translator for the system's language, loaded from the
// resources (":/i18n/velmora_<language>.qm"). A key without an entry shows as the key itself.

#include <QLocale>
#include <QString>
#include <memory>

class QTranslator;

// Installs the translator for locale on the application; null when no translation exists for it.
std::unique_ptr<QTranslator> installTranslations(const QLocale& locale = QLocale::system());

// The localized string for key in the default table.
QString localizedString(const char* key);
