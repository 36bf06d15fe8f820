#include "platform/Translations.h"

#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pv {

QString TranslationsFolder()
{
    return ProgramDataPath(QStringLiteral("translations"));
}

QString InstallTranslations(QCoreApplication &application, const QLocale &locale)
{
    // The translators live as long as the application: it keeps only pointers.
    auto *program = new QTranslator(&application);
    if (!program->load(locale, QStringLiteral("pinvale"), QStringLiteral("_"), TranslationsFolder())) {
        delete program;
        return QString();
    }
    QCoreApplication::installTranslator(program);
    // Qt's own texts (the file dialog, the message boxes' buttons) in the
    // same language, so a window never mixes two.
    auto *qt = new QTranslator(&application);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    return program->language();
}

} // namespace pv
