#pragma once
// The OpenGL set-up that must precede the QApplication, in the application and in the test main
// alike: contexts shared between the preview view and the processing thread, OpenGL 3.3 core.

namespace platform::gpu {

// Call before constructing QApplication.
void configureOpenGLDefaults();

} // namespace platform::gpu
