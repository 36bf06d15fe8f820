#pragma once
// The program's translation and Qt's own, for the user's languages.
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace pv {

// Where the program's .qm files are: "translations" in its data folder.
QString TranslationsFolder();

// Installs the first of the locale's UI languages that the program has a
// translation for (English, the source language, needs none), and Qt's own
// translation of its dialogs and buttons for the same language when Qt has
// one. Returns the language installed ("de"), or an empty string.
QString InstallTranslations(QCoreApplication &application, const QLocale &locale = QLocale());

} // namespace pv
