/*
 * Gives the document a main-window controller from the storyboard and refuses reads and writes by
 * throwing DocumentError, which callers must catch instead of reading the error string.
 */
#include "shell/VelmoraDocument.h"

#include "shell/MainStoryboard.h"
#include "shell/WindowController.h"

// what() joins both parts, e.g. "UnimplementedMethod: dataOfType:error: is unimplemented".
DocumentError::DocumentError(const QString& name, const QString& reason)
    : std::runtime_error((name + QStringLiteral(": ") + reason).toStdString())
    , m_name(name)
    , m_reason(reason)
{
}

VelmoraDocument::~VelmoraDocument() = default;

void VelmoraDocument::makeWindowControllers()
{
    addWindowController(
        MainStoryboard::instantiateControllerWithIdentifier(MainStoryboard::documentWindowControllerIdentifier));
}

void VelmoraDocument::addWindowController(std::unique_ptr<WindowController> controller)
{
    // A null result (an unknown identifier) adds nothing, so the list never holds a null
    // controller.
    if (controller)
        m_windowControllers.push_back(std::move(controller));
}

QByteArray VelmoraDocument::dataOfTypeError(const QString&, QString*)
{
    throw DocumentError(QStringLiteral("UnimplementedMethod"),
                        QStringLiteral("%1 is unimplemented").arg(QStringLiteral("dataOfType:error:")));
}

bool VelmoraDocument::readFromDataOfTypeError(const QByteArray&, const QString&, QString*)
{
    throw DocumentError(QStringLiteral("UnimplementedMethod"),
                        QStringLiteral("%1 is unimplemented").arg(QStringLiteral("readFromData:ofType:error:")));
}
