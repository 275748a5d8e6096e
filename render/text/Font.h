#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "render/core/HwLayer.h"
#include "render/texture/Texture.h"

#include <cstdint>

// A font: a texture whose image holds the pictures of the characters 32-255, with a glyph table (each picture's
// rectangle and pen advance in 8.8 fixed point), a kerning table sorted once at load time, the line height and
// whether the pictures are oversampled (made at twice the size they are shown at). The table comes from a ".ini"
// glyph description beside the texture, else from marker pixels in the image, else the built-in font stands in.
// Descriptions and images come from data: glyphs whose rectangle leaves the image are reported and dropped, lines
// that do not parse are skipped, and nothing read from them indexes outside the tables. Main thread only.

class IniFile;
class Stream;
class Surface;
class ObjectDatabase;

constexpr int kFontFirstCode = 32;
constexpr int kFontLastCode = 255;
constexpr int kFontGlyphCount = kFontLastCode - kFontFirstCode + 1;

// One character's picture: u, v and w in texels, the advance in pixels x 256. Stored raw in object files.
struct FontGlyph
{
    uint16_t mU;
    uint16_t mV;
    uint8_t mWidth;
    uint8_t mUnused;
    int16_t mAdvance;
};
static_assert(sizeof(FontGlyph) == 8, "a glyph record is 8 bytes");

// An advance adjustment for a pair of characters, in pixels x 256. Stored raw in object files.
struct KerningPair
{
    uint8_t mFirst;
    uint8_t mSecond;
    int16_t mAdjustment;
};
static_assert(sizeof(KerningPair) == 4, "a kerning pair is 4 bytes");

struct FontGlyphs
{
    uint8_t mOversampled = 0;
    // Characters above it are neither drawn nor measured.
    int32_t mMaxChar = kFontLastCode;
    // In screen pixels (halved for an oversampled font), and the pictures' height in texels.
    float mLineHeight = 0.0f;
    float mGlyphHeight = 0.0f;
    FontGlyph mGlyphs[kFontGlyphCount] = {};
    // Sorted by first, then second character, both compared as signed bytes.
    Array<KerningPair> mKerning;
    // The texture the font draws with; null means it draws nothing.
    HwTexture* mTexture = nullptr;
};

class Font : public Texture
{
    DROVMARK_DECLARE_CLASS(Font)

public:
    static constexpr uint32_t kClassFlags = 0x105;
    static constexpr int32_t kBlendMode = 5;
    static constexpr int32_t kFilterMode = 2;
    // A tab moves to the next multiple of 32 pixels (8192 in 8.8).
    static constexpr int32_t kTabStop = 8192;

    Font();
    ~Font() override;

    void OnInit(MsgInit& message);
    // The texture's load, then the glyph table from the description or the image; the built-in font when either
    // fails or leaves no line height.
    bool Load() override;
    void ReadBinary(CoreStreamReader& reader) override;
    // The texture's, then the glyph table's texture pointer is taken up again (null while the texture is out).
    void Precache() override;
    void FreeCache() override;

    // Fills glyphs from the "Glyphs" (and optional "Texture" and "Kerning") sections; false when there is no
    // "Glyphs" section or it is empty.
    static bool ParseGlyphFile(FontGlyphs& glyphs, IniFile& file);
    // The table from marker pixels (magenta) in the surface; returns the highest code found.
    static int BuildFromImage(FontGlyphs& glyphs, Surface& surface);
    static void SetGlyphs(FontGlyphs& glyphs, const FontGlyph* source, int count, int height);
    // The binary form's glyph table; false when the stream ends early or the kerning count is not sane.
    [[nodiscard]] static bool ReadGlyphs(Stream& stream, FontGlyphs& glyphs);
    // The program's own font; false when its data does not read.
    bool LoadBuiltIn();

    static int16_t GetKerning(const FontGlyphs& glyphs, char first, char second);
    // Width in pixels of text measured from its start (tabs to multiples of 32 pixels).
    static float GetTextWidth(const FontGlyphs& glyphs, const String& text, bool kerning);
    static float GetTextWidth(const FontGlyphs& glyphs, const char* text, bool kerning);
    // The database's "DefaultFont", made from the built-in font when absent.
    static Counted<Font> GetDefaultFont(ObjectDatabase* database);

    // Draws one line at (x, y) pixels from the viewport's top-left corner, with glyph sprites height pixels high.
    static void DrawText(const char* text, const FontGlyphs& glyphs, Colour colour, bool kerning, float x, float y,
                         float depth, float height);
    static void DrawTextAtLineHeight(const char* text, const FontGlyphs& glyphs, Colour colour, bool kerning, float x,
                                     float y, float depth);

    FontGlyphs& GetGlyphs() { return mGlyphs; }
    const FontGlyphs& GetGlyphs() const { return mGlyphs; }
    const HwLayer& GetLayer() const { return mLayer; }

private:
    // Drops (with a report) glyphs whose picture leaves the texture.
    void CheckGlyphRectangles();
    void SetBuiltInTexture(HwTexture* texture);

    FontGlyphs mGlyphs;
    HwLayer mLayer;
};
