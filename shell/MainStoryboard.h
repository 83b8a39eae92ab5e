#pragma once
// The interface definition "Main": the main window with its content controller, stored under the
// identifier "Document Window Controller". Main thread only.

#include <QString>
#include <memory>

class WindowController;

namespace MainStoryboard {

inline const QString documentWindowControllerIdentifier = QStringLiteral("Document Window Controller");

// A new window controller (its window loaded, windowDidLoad sent) for a known identifier; null for
// any other identifier.
std::unique_ptr<WindowController> instantiateControllerWithIdentifier(const QString& identifier);

} // namespace MainStoryboard
