#pragma once

#include <cstdint>

// The count of frames the renderer has sent to the display, raised by the renderer's end of frame (0 is skipped when
// it wraps). Others only read it: the memory providers of streaming age their delayed frees by it.
extern uint32_t gRendererFrameCounter;
