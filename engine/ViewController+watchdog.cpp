// ViewController: the export watchdog.
#include "shell/ViewController.h"

#include "platform/ui/Timer.h"

platform::ui::Timer* ViewController::outputTimer()
{
    // The watchdog comes with the export.
    return m_outputTimer.get();
}

void ViewController::outputTimerAction()
{
    // The watchdog comes with the export.
}
