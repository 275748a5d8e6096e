#pragma once

#include <cstddef>
#include <cstdint>

// Large blocks that start as zeros: the hardware stand-ins' own memories (the graphics synthesizer's local memory,
// the sound processor's memory, the I/O processor's memory). They are mapped straight from the kernel, outside the
// engine's heap, so a page of one costs memory only once it is written: a program that never draws or plays keeps
// them at nearly nothing. A page past the end is mapped without access, so that an overrun faults at once.
//
// Any thread may call these; a block is its owner's to keep from use while it is unmapped or zeroed.

// A block of `size` bytes reading as zeros. The kernel refusing it is reported (HostReport) and ends the process: no
// stand-in can run without its memory.
[[nodiscard]] uint8_t* HostMapZeroedPages(size_t size);

// Gives the block back; null does nothing. `size` is the one it was mapped with.
void HostUnmapPages(uint8_t* pages, size_t size);

// The block reads as zeros again, and its pages are given back until they are written anew. Only for blocks of
// HostMapZeroedPages.
void HostZeroPages(uint8_t* pages, size_t size);
