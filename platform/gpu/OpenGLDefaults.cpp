/*
 * Sets process-wide OpenGL defaults before any context exists: all contexts share resources, and
 * surfaces default to OpenGL 3.3 core without depth or stencil buffers.
 */
#include "platform/gpu/OpenGLDefaults.h"

#include <QCoreApplication>
#include <QSurfaceFormat>

namespace platform::gpu {

void configureOpenGLDefaults()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    QSurfaceFormat::setDefaultFormat(format);
}

} // namespace platform::gpu
