/*
 * Returns freed heap memory to the system through glibc's malloc_trim.
 */
#include "platform/media/FreedMemory.h"

#include <malloc.h>

namespace platform::media {

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace platform::media
