/*
 * Decides where the filter stages compute, from the environment variable's text, the setting and
 * the GL renderer's name, taken in a fixed order.
 */
#include "platform/gpu/FilterBackend.h"

namespace platform::gpu {

FilterBackend filterBackendNamed(const QByteArray& name)
{
    // Trimming and lowering first means " GPU\n" reads as "gpu".
    const QByteArray lower = name.trimmed().toLower();
    if (lower == "cpu")
        return FilterBackend::Cpu;
    if (lower == "gpu")
        return FilterBackend::Gpu;
    return FilterBackend::Automatic;
}

bool isSoftwareRenderer(const QString& renderer)
{
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

FilterBackend chooseFilterBackend(FilterBackend environment, FilterBackend setting, const QString& renderer,
                                  bool hasContext)
{
    // Without a context, even an environment or setting that asks for the GPU gets the CPU.
    if (!hasContext)
        return FilterBackend::Cpu;
    if (environment != FilterBackend::Automatic)
        return environment;
    if (setting != FilterBackend::Automatic)
        return setting;
    return isSoftwareRenderer(renderer) ? FilterBackend::Cpu : FilterBackend::Gpu;
}

} // namespace platform::gpu
