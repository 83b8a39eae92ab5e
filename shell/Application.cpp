#include "shell/Application.h"

#include "platform/gpu/OpenGLDefaults.h"
#include "platform/media/FFmpegLog.h"
#include "shell/MainStoryboard.h"
#include "shell/Translations.h"
#include "shell/WindowController.h"

#include <QApplication>
#include <QTranslator>

int runApplication(int argc, char** argv)
{
    platform::media::routeFfmpegLog();
    platform::gpu::configureOpenGLDefaults();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    // Qt's own texts first, so that the application's translator, installed last, is asked first.
    const std::unique_ptr<QTranslator> qtTranslator = installQtTranslations();
    const std::unique_ptr<QTranslator> translator = installTranslations();

    // The main window from the interface definition "Main"; the application delegate comes later.
    std::unique_ptr<WindowController> mainWindowController =
        MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier);
    mainWindowController->showWindow();
    const int code = app.exec();
    mainWindowController.reset();
    return code;
}
