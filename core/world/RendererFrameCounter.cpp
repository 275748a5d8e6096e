/*
 * Holds the one frame count that its readers share.
 */
#include "core/world/RendererFrameCounter.h"

uint32_t gRendererFrameCounter = 0;
