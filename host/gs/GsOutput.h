#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Gs;

// A picture as RGBA8, rows from the top.
struct GsPicture
{
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mRgba;
};

// Where composed pictures go: a window (GsWindow, SDL2) or nothing. Headless runs write PNG files instead.
class GsPresenter
{
public:
    virtual ~GsPresenter() = default;
    // The picture and the background colour (BGCOLOR, 0x00BBGGRR) that borders it.
    virtual void Present(const GsPicture& picture, uint32_t background) = 0;
};

// The display side of the GS: the privileged registers (PMODE, DISPFB1/2, DISPLAY1/2, BGCOLOR) select the buffer or
// buffers shown, and the merge circuit blends the two read circuits as PMODE says (the system reads the same buffer
// twice, one line apart, at fixed alpha 0x80: its flicker filter).
class GsOutput
{
public:
    explicit GsOutput(Gs& gs);

    // Builds the shown picture. False (picture emptied) when no read circuit is on or a circuit's mode or size is
    // not readable.
    bool Compose(GsPicture& picture);

    // Called once per vertical blank. With a presenter or a dump folder, hands the shown picture to the presenter
    // and, when a dump folder is set, writes it as folder/frame_NNNNNN.png; with neither, composes nothing (true).
    // The picture is composed again only when the display registers or the GS's memory generation changed since it
    // was last composed: blanks that show the same frame reuse it. False when composing or writing failed.
    bool Present();

    // Null removes the presenter.
    void SetPresenter(GsPresenter* presenter) { mPresenter = presenter; }
    // Empty stops dumping. Frames are numbered from 0.
    void SetDumpFolder(const std::string& folder);

    // Pictures handed on (to the presenter or a dump), and pictures composed for that.
    uint32_t GetPresentedCount() const { return mPresented; }
    uint32_t GetComposedCount() const { return mComposed; }

    // No presenter, no dump folder, counts from 0.
    void Reset();

private:
    // What the shown picture depends on.
    struct ShownState
    {
        uint64_t mPmode = 0;
        uint64_t mDispfb[2] = {};
        uint64_t mDisplay[2] = {};
        uint64_t mBackground = 0;
        uint64_t mMemoryGeneration = 0;
        bool operator==(const ShownState&) const = default;
    };

    ShownState ReadShownState() const;

    Gs& mGs;
    GsPresenter* mPresenter = nullptr;
    std::string mDumpFolder;
    uint32_t mPresented = 0;
    uint32_t mDumped = 0;
    uint32_t mComposed = 0;
    // mPicture (or its failure, mComposedOk false) was composed from mComposedState.
    bool mComposedValid = false;
    bool mComposedOk = false;
    ShownState mComposedState;
    GsPicture mPicture;
};

// The width x height pixels of the buffer at the block (buffer width in 64-pixel units, pixel storage format) as an
// opaque RGBA8 picture: what the display shows of a frame, since it does not read the frame's alpha. False when the
// GS cannot read that buffer.
[[nodiscard]] bool GsReadShownPicture(Gs& gs, uint32_t block, uint32_t bufferWidth, uint32_t format, int width,
                                      int height, GsPicture& picture);

// Writes an 8-bit RGBA PNG. False (reported) when the file cannot be written.
[[nodiscard]] bool GsWritePng(const char* path, int width, int height, const uint8_t* rgba);

// The largest side GsReadPng takes: twice the largest frame.
constexpr uint32_t kGsPictureMaxSide = 4096;

// Reads a PNG of any colour type as RGBA8. False when the file is missing, not a PNG, or says in its header that it is
// larger than kGsPictureMaxSide a side (checked before anything is decoded).
[[nodiscard]] bool GsReadPng(const char* path, GsPicture& picture);
