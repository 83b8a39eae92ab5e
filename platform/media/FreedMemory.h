#pragma once
// Hands memory the process has freed back to the system where the C library would keep it for
// reuse (glibc keeps the freed pages of every thread's heap). Called once a large piece of work
// has ended (an export: its encoder, decoder and frames), so that the resident memory of the idle
// application goes back down instead of staying at the level of its busiest moment.
//
// Threads: any. It may take a few milliseconds.

namespace platform::media {

void returnFreedMemory();

} // namespace platform::media
