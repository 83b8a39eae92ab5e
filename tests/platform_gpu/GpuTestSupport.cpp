#include "GpuTestSupport.h"

#include <QCoreApplication>

namespace gputest {

platform::gpu::ProcessingQueue& queue()
{
    // Destroyed with the application's other objects: before QApplication goes, through a
    // post-routine that runs on the main thread.
    static platform::gpu::ProcessingQueue* shared = [] {
        auto* made = new platform::gpu::ProcessingQueue;
        qAddPostRoutine([] { delete shared; });
        return made;
    }();
    return *shared;
}

} // namespace gputest
