/*
 * Installs Qt's own translation for the user's locale in the application.
 */
#include "qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quorvel::window {

void useQtTranslation() {
    // Lives as long as the application.
    static QTranslator qtTexts;
    // The locale's name follows the underscore, as in qtbase_ru. A failed load returns false, and
    // nothing is installed.
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
}

}  // namespace quorvel::window
