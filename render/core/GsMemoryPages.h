#pragma once

#include <cstdint>

// The page arithmetic of the frame cycle's buffers: how many whole 8 KB pages the frame buffers, the depth buffer and
// off-screen render targets take. Where they lie is the texture heaps' business (render/core/GsMemory.h).

constexpr uint32_t kGsBlocksPerPageCount = 32;
constexpr uint32_t kGsMemoryPages = 512;

// Pages a buffer of the size takes in the GS storage format: whole page rows of its buffer width (64-pixel units).
uint32_t GsPagesForBuffer(uint32_t width, uint32_t height, uint32_t psm);
