#pragma once

#include <cstdint>

// The display frame that the game system's frame draws into, as the update mask asks for its parts: begun with its
// viewport the whole target, cleared, ended (its display list closed and sent) and presented. The game system's
// frame and sceneview both go through these, so that both treat the renderer's frame alike. Nothing happens while the
// renderer is not running.
//
// A frame that a mask left unsent is still open at the next Begin, which draws on into it rather than opening a pass
// nested in it (the renderer's BeginFrame inside an open frame); the next End sends everything. Main thread only.
class GameFrame
{
public:
    GameFrame() = delete;

    // The frame begun (unless one is open) and its viewport the whole target. False when the renderer is not running.
    static bool Begin();
    // Colour (0xAARRGGBB) and depth cleared, the depth to the far plane; only inside an open frame (false otherwise).
    static bool Clear(uint32_t colour);
    // The open frame's display list closed and sent; false, with nothing done, without one.
    static bool End();
    // The frame stamped as shown; false when the renderer is not running.
    static bool Present();
};
