#pragma once
// VELMORA_PROCESSOR_CLONES before a hot loop's function: built once per processor kind (AVX2 and
// the baseline), the best one chosen when the program loads. A ThreadSanitizer build defines
// VELMORA_NO_TARGET_CLONES and gets the one baseline build: the resolver that chooses runs before
// the sanitizer is ready and crashes there.

#ifdef VELMORA_NO_TARGET_CLONES
#define VELMORA_PROCESSOR_CLONES
#else
#define VELMORA_PROCESSOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
