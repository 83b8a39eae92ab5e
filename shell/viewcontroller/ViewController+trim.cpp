// ViewController: the trim range.
#include "shell/viewcontroller/ViewController.h"

#include "engine/ExportRules.h"
#include "platform/log/Log.h"
#include "platform/ui/Popover.h"

void ViewController::cutVideoWithStartTimeWithCutLenght(double startTime, double length)
{
    const TrimRange range = clampTrimRange(startTime, length, m_durationTime);
    if (range.clampedToLastSeconds)
        platform::systemLog(platform::logExport(), QString());
    m_cutVideoLeght = range.length;
    m_cutVideoStartTime = range.start;
    // Through the field, not the getter: no popover is made only to be closed.
    if (m_cutVideoPopover)
        m_cutVideoPopover->performClose(this);
}
