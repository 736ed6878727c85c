/*
 * Routes every exception that escapes an event's delivery to the report of unhandled exceptions
 * instead of letting it unwind through Qt, and installs Qt's own Japanese texts from Qt's
 * translations folder.
 */
#include "platform/ui/Application.h"

#include "platform/core/Dispatch.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tv {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return false;
    }
}

bool installJapaneseQtTexts()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(
            QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        // When the file is not found, Qt's texts stay as they are and the caller learns of it from
        // false.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace tv
