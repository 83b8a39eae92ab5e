#include "shell/Application.h"

#include "platform/gpu/OpenGLDefaults.h"

#include <QApplication>
#include <QWidget>

int runApplication(int argc, char** argv)
{
    platform::gpu::configureOpenGLDefaults();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
