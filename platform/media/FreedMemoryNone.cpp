#include "platform/media/FreedMemory.h"

namespace platform::media {

// This C library returns freed memory on its own.
void returnFreedMemory() {}

} // namespace platform::media
