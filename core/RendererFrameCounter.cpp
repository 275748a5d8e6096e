/*
 * Holds the frame counter that BlockPool::Initialize reads as its starting frame.
 */
#include "core/RendererFrameCounter.h"

uint32_t gRendererFrameCounter = 0;
