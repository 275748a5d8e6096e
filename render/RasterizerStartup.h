#pragma once

class HwRenderer;

// The renderer's part of the game's rasterizer start-up, called once from the program's start-up table: creates the
// renderer, fills the game's display settings (PAL 512 x 512 at 50 Hz, or NTSC 512 x 448 at 60 Hz; 32-bit colour,
// 24-bit depth, a 786,432-byte display list, a 262,144-byte microprogram budget, three cleared frames) and starts it.
// Null, with "Error initializing rasterizer: " reported, when it does not start. The renderer is kept as the game's
// (GetGameRenderer) until StopRasterizer.
HwRenderer* StartRasterizer(bool pal);
HwRenderer* GetGameRenderer();
void StopRasterizer();
