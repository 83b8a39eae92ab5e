#include "GpuTestSupport.h"

#include <QCoreApplication>
#include <map>

namespace gputest {

using platform::gpu::FilterBackend;
using platform::gpu::ProcessingQueue;

ProcessingQueue& queueOn(FilterBackend backend)
{
    // Destroyed with the application's other objects: before QApplication goes, through a
    // post-routine that runs on the main thread.
    static std::map<FilterBackend, ProcessingQueue*> queues;
    ProcessingQueue*& made = queues[backend];
    if (!made) {
        if (queues.size() == 1)
            qAddPostRoutine([] {
                for (auto& [backend, queue] : queues)
                    delete queue;
                queues.clear();
            });
        made = new ProcessingQueue(QStringLiteral("GPU processing"), backend);
    }
    return *made;
}

ProcessingQueue& queue()
{
    return queueOn(FilterBackend::Automatic);
}

} // namespace gputest
