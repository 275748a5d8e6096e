#pragma once

#include <cstdint>

// The least bookkeeping of GS memory that the frame cycle needs: whole 8 KB pages for the frame buffers, the depth
// buffer and off-screen render targets. Texture residency replaces it with its heaps; until then render targets take
// pages first-fit above the depth buffer. Main thread only.

constexpr uint32_t kGsBlocksPerPageCount = 32;
constexpr uint32_t kGsMemoryPages = 512;

// Pages a buffer of the size takes in the GS storage format: whole page rows of its buffer width (64-pixel units).
uint32_t GsPagesForBuffer(uint32_t width, uint32_t height, uint32_t psm);
// Everything below the page is the display's; everything from it is free.
void SetGsMemoryFirstFreePage(uint32_t page);
uint32_t GetGsMemoryFirstFreePage();
// The first page of a free run of the count, taken; -1 when none is free.
int32_t AllocateGsPages(uint32_t count);
void FreeGsPages(uint32_t page, uint32_t count);
