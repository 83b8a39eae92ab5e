/*
 * Maps the one known identifier to a new window controller that wraps a new content controller.
 */
#include "shell/MainStoryboard.h"

#include "shell/viewcontroller/ViewController.h"
#include "shell/WindowController.h"

namespace MainStoryboard {

std::unique_ptr<WindowController> instantiateControllerWithIdentifier(const QString& identifier)
{
    if (identifier != documentWindowControllerIdentifier)
        return nullptr;
    auto controller = std::make_unique<WindowController>(std::make_unique<ViewController>());
    // Sent before returning, so a caller never gets a controller whose window still lacks its
    // look.
    controller->windowDidLoad();
    return controller;
}

} // namespace MainStoryboard
