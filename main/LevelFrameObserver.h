#pragma once

// What a program around the game's start-up sees of the level it plays: the level benchmark (bench/level) times each
// game's start and the points of every frame through it. The game itself installs none, and the level is played
// exactly as without one. Called on the main thread, from the level's loop.
class LevelFrameObserver
{
public:
    virtual ~LevelFrameObserver() = default;

    // Before each game's level start (games counted from 0) and once it has started, before its first frame.
    virtual void LevelStarting(int game) { (void)game; }
    virtual void LevelStarted(int game) { (void)game; }

    // The points of a frame (counted from 0 in each game), in this order: before the pad's line is shown and the frame
    // begun; once the frame has begun (its wait for the field, and the first frame's preload); after the update (the
    // simulation, the views and their display lists); after the frame's end (its list sent, the sound).
    enum class FramePoint
    {
        Start,
        Begun,
        Updated,
        Ended,
    };
    virtual void Frame(FramePoint point, int frame)
    {
        (void)point;
        (void)frame;
    }

    // After each frame: false ends the level there, and the games still to play, as though the frames had run out.
    [[nodiscard]] virtual bool GoOn() { return true; }
};
