#pragma once
// Where the filter stages compute their frames: on the GPU through OpenGL, or on the CPU with the
// same formulas (CpuPasses.h). A software rasterizer draws the shaders on the CPU anyway, and far
// slower than plain loops over 8-bit rows, so the CPU is chosen there; wherever a hardware
// renderer exists the GPU stays the default.
//
// The choice, first that applies: the environment variable VELMORA_FILTER_BACKEND ("cpu" or
// "gpu"), the setting (FilterBackend::Cpu or ::Gpu), the renderer (GL_RENDERER naming llvmpipe,
// softpipe or swrast means CPU). Without an OpenGL context the CPU is the only way.

#include <QByteArray>
#include <QString>

namespace platform::gpu {

enum class FilterBackend { Automatic, Gpu, Cpu };

// The environment variable that forces the backend either way.
inline constexpr char kFilterBackendVariable[] = "VELMORA_FILTER_BACKEND";

// "cpu" -> Cpu, "gpu" -> Gpu, anything else -> Automatic (case does not matter).
FilterBackend filterBackendNamed(const QByteArray& name);
bool isSoftwareRenderer(const QString& renderer);
// Never Automatic.
FilterBackend chooseFilterBackend(FilterBackend environment, FilterBackend setting, const QString& renderer,
                                  bool hasContext);

} // namespace platform::gpu
