#pragma once

#include <cstdint>

// The graphics synthesiser's background colour register (red in bits 0-7, green 8-15, blue 16-23). The failure
// paths set it as a signal; the display shows it.
void HostSetBorderColour(uint32_t rgb);
uint32_t HostGetBorderColour();
