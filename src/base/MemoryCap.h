// The most memory a run may take, so that a run whose memory the machine
// cannot give ends in OutOfMemory ("Out of memory.", status 3) with its
// files in order, rather than being killed by the system part way through
// writing them.
//
// The cap is a limit on the process's address space (as `ulimit -v` sets
// one): an allocation beyond it fails, and every failed allocation ends in
// OutOfMemory. By default it is what the machine can give when the run
// starts: the memory the system reports available, swap included, and no
// more than the room left in the run's control groups (their limits less
// what they use, page cache not counted as used), added to what the
// process maps already. The user may set it instead, or lift it (the
// limits the run started with always stay).
#ifndef ZARNOOK_BASE_MEMORYCAP_H
#define ZARNOOK_BASE_MEMORYCAP_H

#include <cstdint>

// A setting of the cap as the user writes it: a size in bytes, or with a
// suffix K, M, G or T (powers of 1024), for the whole address space; or
// "unlimited". False, with `bytes` unchanged, for anything else.
// `unlimited` tells the two apart.
bool readMemoryCap(const char* text, uint64_t& bytes, bool& unlimited);

// What the machine and the run's control groups can give now, in bytes;
// 0 where it cannot be told.
uint64_t memoryRoom();

// The address space the process maps now, in bytes.
uint64_t mappedNow();

// Lowers the process's address-space limit to `bytes` (never raises it).
// Nothing in a build checked by AddressSanitizer, whose shadow memory
// alone is larger than any machine.
void capAddressSpace(uint64_t bytes);

#endif
