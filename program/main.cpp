#include "app/ui/App.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Services.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBusService.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/Termination.h"
#include "program/AllWindows.h"

#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// A document named on the command line, made absolute from the current
// folder, with its "." and ".." steps taken; bytes throughout.
std::string absoluteDocumentPath(const char* argument)
{
    std::error_code failed;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(argument), failed);
    if (failed)
        return argument;
    std::string absolute = path.lexically_normal().native();
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

} // namespace

int main(int argc, char** argv)
{
    tv::Application qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tesvora"));
    tv::installJapaneseQtTexts();

    // Files and folders named on the command line are the documents opened
    // from the desktop, made absolute for a program that runs elsewhere. They
    // are taken from argv as the file system's bytes: Qt's argument list
    // would put U+FFFD for the bytes of a name that is not UTF-8.
    std::vector<std::string> documents;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '\0')
            documents.push_back(absoluteDocumentPath(argv[i]));

    // One program per session: a second start hands its documents over.
    std::string refusal;
    switch (tv::DBusService::handToRunningInstance(documents, &refusal)) {
    case tv::DBusService::HandOff::HandedOver: return 0;
    case tv::DBusService::HandOff::Refused:
        std::fprintf(stderr, "tesvora: 起動中の Tesvora に書類を渡せませんでした。%s\n", refusal.c_str());
        return 1;
    case tv::DBusService::HandOff::NoneRunning: break;
    }
    const tv::AsideWork caseFolding = tv::prepareCaseFolding();

    tv::QtServices qtServices;
    tv::setServices(&qtServices);
    // The report of an unhandled exception; on a worker it waits without a
    // nested event loop.
    tv::installUserFailureReport();
    int status = 0;
    {
        tv::App app;
        // The windows the shell opens, each registered by its class name,
        // and the pass's windows, which every starter's pass runs with.
        tv::registerAllWindows();
        tv::DBusService events(
            [&app](const std::string& cls, const std::string& id, const std::string& dict,
                const tv::FolderItem& object) { return app.Event_HandleAppleEvent(cls, id, dict, object); },
            [&app](const tv::FolderItem& item) { app.Event_OpenDocument(item); },
            [&app] {
                // Documents that come while the quit asks its windows wait for
                // the answer; from the moment a quit is asked (the session's
                // end included, while a pass still ends) they are refused.
                if (app.askingBeforeQuit())
                    return tv::DBusService::Intake::Held;
                if (app.isQuitting() || app.quitRequested)
                    return tv::DBusService::Intake::Refused;
                return tv::DBusService::Intake::Open;
            });
        QObject::connect(&app, &tv::App::quitDecided, &events, [&events](bool quits) { events.settleHeld(!quits); });
        QObject::connect(&events, &tv::DBusService::raiseRequested, &app, [&app] {
            if (QMainWindow* frame = app.MDIWindow()) {
                frame->show();
                frame->raise();
                frame->activateWindow();
            }
        });
        QTimer::singleShot(0, &app, [&app, &events, documents] {
            tv::guarded([&app] { app.Event_Open(); });
            // Each document in an event of its own, in order.
            for (const std::string& path : documents)
                if (tv::FolderItem item = tv::documentItem(path))
                    QTimer::singleShot(0, &app, [&app, item] { tv::guarded([&] { app.Event_OpenDocument(item); }); });
            // Without a session bus the program runs on, without events.
            QTimer::singleShot(0, &events, [&events] { events.claim(); });
        });
        // The desktop's request to end (SIGTERM, Ctrl+C) is the quit command.
        tv::onTerminationRequest([&app] { app.terminationRequest(); });
        status = QApplication::exec();
    }
    tv::setServices(nullptr);
    return status;
}
