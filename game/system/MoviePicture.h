#pragma once

#include "base/containers/String.h"

#include <cstdint>
#include <memory>

class HwRenderer;
class MoviePlayer;
struct MpegUploadPacket;
struct RenderTarget;

// The picture path of the full-screen movies: the picture uploaded into the depth buffer's memory (the renderer's
// frame buffer 2, free while nothing is drawn in 3D) from the frame's display list and drawn from it over the screen,
// one movie frame at most every two fields. Shared by the game's own movie player and the menus' one. Main thread only.
class MoviePicture
{
public:
    // More updates than a movie of the disc lasts (an hour at 60 pictures a second): one still playing then has hung.
    static constexpr int kMaxUpdates = 60 * 60 * 60;

    // What a player of the movies adds to each movie frame.
    class FrameListener
    {
    public:
        virtual ~FrameListener() = default;
        // Inside each drawn frame, after the picture, at the time since the movie's first frame.
        virtual void DrawOver(HwRenderer& renderer, uint64_t elapsedMs) = 0;
        // After each frame, drawn or not; false ends the movie there.
        virtual bool KeepPlaying(MoviePlayer& player, uint64_t elapsedMs) = 0;
    };
    struct Result
    {
        int mPictures = 0;    // pictures decoded
        int mDrawnFrames = 0; // frames that showed a picture (0 without a renderer)
    };

    MoviePicture() = delete;

    // Plays an opened movie to its end (or until the listener stops it, or the update limit), one movie frame each
    // update: the screen black, the picture drawn (letterboxed or not), the listener's drawing, then two fields
    // waited for. A frame the caller had open is ended first, with what it holds, and opened again afterwards, so
    // the caller's frame cycle goes on as before. Without a renderer the pictures are only decoded. The player is
    // stopped and deleted before the caller's frame opens again.
    static Result Run(std::unique_ptr<MoviePlayer> player, const String& movie, bool letterboxed,
                      FrameListener* listener);

    // The target the pictures are uploaded into and drawn from: the depth buffer's memory seen as 32-bit colour, as
    // wide as the frame-buffer width the movie player gives the pictures and as tall as the next power of two of the
    // movie's height (a texture's size). False when the renderer has no such memory or the picture does not fit in it.
    static bool MakeTarget(HwRenderer& renderer, int movieHeight, RenderTarget& picture);
    // The movie player's display hook: the frame's display list calls the picture's upload chain, so the picture
    // reaches the target in the frame's order, before the copy that draws it.
    static void CallUploadFromFrame(const MpegUploadPacket& packet);
    // The last picture over the screen's width, texel for texel scaled, opaque: over its whole height, or between an
    // eighth of it from the top and from the bottom (black above and below) when letterboxed.
    static void Draw(HwRenderer& renderer, const RenderTarget& picture, int width, int height, bool letterboxed);
    // Polls until the field counter has moved on by the fields a movie frame lasts since `field`.
    static void WaitForFields(uint32_t field);
};
