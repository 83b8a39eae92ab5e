/*
 * Writes one timing line per frame to the GPU log, but only while the benchmark flag is on.
 */
#include "platform/gpu/MovieSource.h"

#include "platform/log/Log.h"

namespace platform::gpu {

void MovieSource::reportFrameTime(double milliseconds) const
{
    if (m_runBenchmark)
        systemLog(platform::logGpu(), QStringLiteral("Current frame time : %1 ms").arg(milliseconds, 0, 'f', 3));
}

} // namespace platform::gpu
