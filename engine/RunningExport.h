#pragma once
// What ViewController knows of the export that runs now, from saveVideoToPath until the export's
// ending. The completions that come back later (the export session's, the GPU writer's) hold it
// weakly and act only while it is still the running export, so an export that has ended (or been
// replaced) never touches the window again.
//
// Main thread only; the session's progress may be read from any thread.

#include "engine/ExportRules.h"
#include "platform/media/ExportSession.h"

#include <QString>
#include <memory>

struct RunningExport {
    explicit RunningExport(ExportRoute exportRoute) : route(exportRoute) {}

    const ExportRoute route;
    // The path the user chose; its folder must stay while the export writes beside it.
    QString destination;
    // The export session of the trim stage; null on the filter route.
    std::shared_ptr<platform::media::ExportSession> session;
    // The GPU re-encode of this export has begun (the controller's source is this export's).
    bool reencoding = false;
};
