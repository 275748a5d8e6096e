// fontgen: renders a TrueType face into a font texture and its glyph description.
//   fontgen [--oversampled] face.ttf pixel-size output-base
//     writes output-base.ctx (white glyph pictures, coverage in alpha, 8-bit indexed: at most 256 levels) and
//     output-base.ini ("Glyphs" with the picture rectangle and advance of every code 32-255 the face has, "Kerning"
//     with the face's non-zero pairs); --oversampled renders at twice the size and marks the font so that it is
//     drawn at half size. Beside them output-base.glyphs.txt: the glyph table as the "own" lines of an object file
//     text, for a font object whose table is carried in its object file.
//   fontgen --builtin face.ttf pixel-size output.cpp
//     writes the built-in font's source: a 128 x 128 16-level texture with codes 32-127 in rows 14 pixels high,
//     and its {u, v, w} table.
//   fontgen --pictures strip.png cell-size output-base
//     makes an image-map font of a strip of square pictures, each cell-size texels wide and as high as the strip:
//     picture k is the glyph of code 32 + k, advancing by its width, in its own colours (32-bit texels, the strip
//     padded with clear texels to sides that are powers of two); writes output-base.ctx, output-base.ini and
//     output-base.glyphs.txt as above.
// Codes are Latin-1: code c is the face's character numbered c. Pictures are whole advance cells, so a glyph's picture
// width is its advance rounded up (at most 255 texels).
#include "host/commandline/MessageSafeText.h"
#include "host/commandline/OptionReader.h"
#include "tools/ctx/CtxWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kFirstCode = 32;
constexpr int kLastCode = 255;
constexpr int kBuiltInLastCode = 127;
constexpr uint32_t kBuiltInSide = 128;
constexpr int kBuiltInRowHeight = 14;
constexpr uint32_t kMaxAtlasSide = 1024;
constexpr int kGlyphGap = 1;
constexpr int kMaxGlyphWidth = 255;
constexpr uint32_t kCoverageLevels = 16;

struct Glyph
{
    int mCode = 0;
    int mU = 0;
    int mV = 0;
    int mWidth = 0;
    float mAdvance = 0.0f;
    bool mPresent = false;
};

struct Atlas
{
    ctx::Image mImage;
    std::vector<Glyph> mGlyphs;
    int mRowHeight = 0;
};

constexpr const char* kUsage = "fontgen [--oversampled] face.ttf pixel-size output-base\n"
                               "       fontgen --builtin face.ttf pixel-size output.cpp\n"
                               "       fontgen --pictures strip.png cell-size output-base";

// Renders codes first..last into rows of the given height in an image of the given width, growing the height in
// powers of two up to maxHeight. False when they do not fit.
bool RenderAtlas(FT_Face face, int first, int last, int rowHeight, uint32_t width, uint32_t maxHeight, bool quantise,
                 Atlas& atlas, std::string& error)
{
    int ascender = int(face->size->metrics.ascender >> 6);
    std::vector<std::vector<uint8_t>> bitmaps;
    atlas.mGlyphs.clear();
    int x = 0;
    int y = 0;
    for (int code = first; code <= last; ++code)
    {
        Glyph glyph;
        glyph.mCode = code;
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
        if ((index == 0 && code != kFirstCode) || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
        {
            atlas.mGlyphs.push_back(glyph);
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        glyph.mAdvance = float(slot->advance.x) / 64.0f;
        int cell = std::max(int(std::ceil(glyph.mAdvance)), slot->bitmap_left + int(slot->bitmap.width));
        glyph.mWidth = std::clamp(cell, 1, kMaxGlyphWidth);
        if (x + glyph.mWidth > int(width))
        {
            x = 0;
            y += rowHeight + kGlyphGap;
        }
        glyph.mU = x;
        glyph.mV = y;
        glyph.mPresent = true;
        x += glyph.mWidth + kGlyphGap;
        atlas.mGlyphs.push_back(glyph);
        // The picture of the cell, clipped to it.
        std::vector<uint8_t> cellPixels(size_t(glyph.mWidth) * size_t(rowHeight), 0);
        for (unsigned row = 0; row < slot->bitmap.rows; ++row)
        {
            int cy = ascender - slot->bitmap_top + int(row);
            if (cy < 0 || cy >= rowHeight)
                continue;
            for (unsigned column = 0; column < slot->bitmap.width; ++column)
            {
                int cx = slot->bitmap_left + int(column);
                if (cx < 0 || cx >= glyph.mWidth)
                    continue;
                cellPixels[size_t(cy) * size_t(glyph.mWidth) + size_t(cx)] =
                    slot->bitmap.buffer[int(row) * slot->bitmap.pitch + int(column)];
            }
        }
        bitmaps.push_back(std::move(cellPixels));
    }
    uint32_t height = 8;
    while (height < uint32_t(y + rowHeight))
        height *= 2;
    if (height > maxHeight)
    {
        error = "the glyphs do not fit the texture";
        return false;
    }
    atlas.mRowHeight = rowHeight;
    atlas.mImage.mWidth = width;
    atlas.mImage.mHeight = height;
    atlas.mImage.mPixels.assign(size_t(width) * height, 0x00FFFFFFu);
    size_t next = 0;
    for (const Glyph& glyph : atlas.mGlyphs)
    {
        if (!glyph.mPresent)
            continue;
        const std::vector<uint8_t>& cellPixels = bitmaps[next++];
        for (int cy = 0; cy < rowHeight; ++cy)
        {
            for (int cx = 0; cx < glyph.mWidth; ++cx)
            {
                uint32_t alpha = cellPixels[size_t(cy) * size_t(glyph.mWidth) + size_t(cx)];
                if (quantise)
                    alpha = (alpha * (kCoverageLevels - 1) + 127) / 255 * (255 / (kCoverageLevels - 1));
                atlas.mImage.mPixels[size_t(glyph.mV + cy) * width + size_t(glyph.mU + cx)] = alpha << 24 | 0xFFFFFF;
            }
        }
    }
    return true;
}

// The kerning pairs of the face among the atlas's glyphs, in pixels (halved for an oversampled font).
struct Kerning
{
    int mFirst = 0;
    int mSecond = 0;
    float mAdjustment = 0.0f;
};

std::vector<Kerning> CollectKerning(FT_Face face, const Atlas& atlas, float scale)
{
    std::vector<Kerning> pairs;
    if (face == nullptr || !FT_HAS_KERNING(face))
    {
        return pairs;
    }
    for (const Glyph& a : atlas.mGlyphs)
    {
        for (const Glyph& b : atlas.mGlyphs)
        {
            if (!a.mPresent || !b.mPresent)
            {
                continue;
            }
            FT_Vector kerning;
            if (FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(a.mCode)),
                               FT_Get_Char_Index(face, FT_ULong(b.mCode)), FT_KERNING_DEFAULT, &kerning) == 0 &&
                kerning.x != 0)
            {
                pairs.push_back({a.mCode, b.mCode, float(kerning.x) / 64.0f * scale});
            }
        }
    }
    return pairs;
}

// A value in pixels as the font's 8.8 fixed point, written as the 16-bit word an object file holds.
unsigned FixedWord(float value)
{
    const float scaled = std::clamp(value * 256.0f, -32768.0f, 32767.0f);
    return unsigned(uint16_t(int16_t(scaled)));
}

// The glyph table as a font object in an object file carries it, as the "own" lines of the object file text: the
// oversampled flag, the highest code, the line and picture heights, the 224 glyph records {u, v, width, 0, advance},
// the kerning count and pairs {first, second, adjustment}, and the font's drawing layer.
bool WriteGlyphBlock(FT_Face face, const Atlas& atlas, bool oversampled, const std::string& path, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    const float scale = oversampled ? 0.5f : 1.0f;
    int highest = kFirstCode;
    std::vector<const Glyph*> table(size_t(kLastCode - kFirstCode + 1), nullptr);
    for (const Glyph& glyph : atlas.mGlyphs)
    {
        if (glyph.mPresent && glyph.mCode >= kFirstCode && glyph.mCode <= kLastCode)
        {
            table[size_t(glyph.mCode - kFirstCode)] = &glyph;
            highest = std::max(highest, glyph.mCode);
        }
    }
    std::fprintf(file, "# The glyph table of a font made by fontgen; do not edit.\n");
    std::fprintf(file, "own u8 %d u32 %d f32 %g f32 %d\n", oversampled ? 1 : 0, highest,
                 double(float(atlas.mRowHeight) * scale), atlas.mRowHeight);
    for (const Glyph* glyph : table)
    {
        if (glyph == nullptr)
        {
            std::fprintf(file, "own u16 0 u16 0 u8 0 u8 0 u16 0\n");
            continue;
        }
        const float advance = glyph->mAdvance * scale != 0.0f ? glyph->mAdvance * scale : float(glyph->mWidth);
        std::fprintf(file, "own u16 %d u16 %d u8 %d u8 0 u16 %u\n", glyph->mU, glyph->mV, glyph->mWidth,
                     FixedWord(advance));
    }
    const std::vector<Kerning> pairs = CollectKerning(face, atlas, scale);
    std::fprintf(file, "own i32 %d\n", int(pairs.size()));
    for (const Kerning& pair : pairs)
    {
        std::fprintf(file, "own u8 %d u8 %d u16 %u\n", pair.mFirst, pair.mSecond, FixedWord(pair.mAdjustment));
    }
    // Then the layer the font draws with: alpha-blended, unfiltered by mip level (filter 2), untextured until the
    // font's texture is bound, no depth test or write, no fog: the layer a font makes for itself.
    std::fprintf(file, "own u8 5 u8 0 u8 0 u8 1 u8 7 u8 7 u8 0 u8 0 u8 0 u8 2 u8 0 u8 0 u8 1 u8 1 u8 255 u8 0\n");
    std::fprintf(file, "own f32 0 f32 0.5 f32 0.5 f32 1 u8 0 f32 0 u8 0 f32 1 f32 0 f32 0 u8 1 u8 0\n");
    bool ok = std::fclose(file) == 0;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

bool WriteDescription(FT_Face face, const Atlas& atlas, bool oversampled, const std::string& path, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    float scale = oversampled ? 0.5f : 1.0f;
    std::fprintf(file, "[Texture]\nOversampled=%s\n\n[Glyphs]\n", oversampled ? "true" : "false");
    for (const Glyph& glyph : atlas.mGlyphs)
    {
        if (glyph.mPresent)
            std::fprintf(file, "Glyph%d=u=%d, v=%d, w=%d, h=%d, adv=%g\n", glyph.mCode, glyph.mU, glyph.mV,
                         glyph.mWidth, atlas.mRowHeight, double(glyph.mAdvance * scale));
    }
    std::fprintf(file, "\n[Kerning]\n");
    if (face != nullptr && FT_HAS_KERNING(face))
    {
        for (const Glyph& a : atlas.mGlyphs)
        {
            for (const Glyph& b : atlas.mGlyphs)
            {
                if (!a.mPresent || !b.mPresent)
                    continue;
                FT_Vector kerning;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, FT_ULong(a.mCode)),
                                   FT_Get_Char_Index(face, FT_ULong(b.mCode)), FT_KERNING_DEFAULT, &kerning) == 0 &&
                    kerning.x != 0)
                    std::fprintf(file, "%d,%d=%g\n", a.mCode, b.mCode, double(float(kerning.x) / 64.0f * scale));
            }
        }
    }
    bool ok = std::fclose(file) == 0;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

bool WriteBuiltInSource(const Atlas& atlas, const std::string& path, std::string& error)
{
    ctx::Options options;
    options.mFormat = ctx::kIndex4;
    std::vector<uint8_t> bytes;
    if (!ctx::EncodeCtx(atlas.mImage, options, bytes, error))
        return false;
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        error = "cannot write " + path;
        return false;
    }
    std::fprintf(file, "// Made by tools/fontgen --builtin; do not edit.\n#include \"render/text/BuiltInFont.h\"\n\n");
    std::fprintf(file, "const uint8_t kBuiltInFontTexture[] = {");
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(file, "%s0x%02x,", i % 16 == 0 ? "\n    " : " ", bytes[i]);
    std::fprintf(file, "\n};\nconst uint32_t kBuiltInFontTextureBytes = sizeof(kBuiltInFontTexture);\n\n");
    std::fprintf(file, "const uint8_t kBuiltInFontGlyphs[kBuiltInFontGlyphCount][3] = {");
    for (size_t i = 0; i < atlas.mGlyphs.size(); ++i)
    {
        const Glyph& glyph = atlas.mGlyphs[i];
        std::fprintf(file, "%s{%d, %d, %d},", i % 6 == 0 ? "\n    " : " ", glyph.mU, glyph.mV, glyph.mWidth);
    }
    std::fprintf(file, "\n};\n");
    bool ok = std::fclose(file) == 0;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}
// The strip's pictures as glyphs from code 32, one cell wide each; a strip narrower than one cell or holding more
// pictures than codes is refused.
bool MakePictureFont(const std::string& stripPath, int cell, const std::string& output, std::string& error)
{
    Atlas atlas;
    if (!ctx::ReadPng(stripPath, atlas.mImage, error))
    {
        error = stripPath + ": " + error;
        return false;
    }
    const int count = int(atlas.mImage.mWidth) / cell;
    if (count < 1 || count > kLastCode - kFirstCode + 1 || atlas.mImage.mHeight > 255)
    {
        error = "the strip holds no picture of " + std::to_string(cell) + " texels, or more than the codes";
        return false;
    }
    atlas.mRowHeight = int(atlas.mImage.mHeight);
    // A texture's sides are powers of two: the strip is padded on the right and at the bottom with clear texels.
    const auto PowerOfTwo = [](uint32_t side)
    {
        uint32_t power = 1;
        while (power < side)
        {
            power *= 2;
        }
        return power;
    };
    ctx::Image padded;
    padded.mWidth = PowerOfTwo(atlas.mImage.mWidth);
    padded.mHeight = PowerOfTwo(atlas.mImage.mHeight);
    padded.mPixels.assign(size_t(padded.mWidth) * padded.mHeight, 0u);
    for (uint32_t y = 0; y < atlas.mImage.mHeight; ++y)
    {
        for (uint32_t x = 0; x < atlas.mImage.mWidth; ++x)
        {
            padded.mPixels[size_t(y) * padded.mWidth + x] = atlas.mImage.mPixels[size_t(y) * atlas.mImage.mWidth + x];
        }
    }
    atlas.mImage = std::move(padded);
    for (int k = 0; k < count; ++k)
    {
        Glyph glyph;
        glyph.mCode = kFirstCode + k;
        glyph.mU = k * cell;
        glyph.mWidth = cell;
        glyph.mAdvance = float(cell);
        glyph.mPresent = true;
        atlas.mGlyphs.push_back(glyph);
    }
    std::vector<uint8_t> bytes;
    ctx::Options options;
    options.mFormat = ctx::kRgba8888;
    options.mLevels = 1;
    return ctx::EncodeCtx(atlas.mImage, options, bytes, error) && ctx::WriteFile(output + ".ctx", bytes, error) &&
           WriteDescription(nullptr, atlas, false, output + ".ini", error) &&
           WriteGlyphBlock(nullptr, atlas, false, output + ".glyphs.txt", error);
}

} // namespace

int main(int argc, char** argv)
{
    bool builtIn = false;
    bool oversampled = false;
    bool pictures = false;
    OptionReader reader("fontgen", kUsage);
    reader.Flag("--builtin", builtIn).Flag("--oversampled", oversampled).Flag("--pictures", pictures);
    if (!reader.Read(argc, argv, 3, 3))
    {
        return reader.ExitStatus();
    }
    if (pictures)
    {
        long long cell = 0;
        std::string why;
        if (!ParseInteger(reader.Positional()[1], 1, 255, cell, why))
        {
            return reader.Refuse("cell size \"" + MessageSafeText(reader.Positional()[1]) + "\": " + why);
        }
        std::string error;
        if (!MakePictureFont(reader.Positional()[0], int(cell), reader.Positional()[2], error))
        {
            std::fprintf(stderr, "fontgen: %s\n", MessageSafeText(error).c_str());
            return 1;
        }
        return 0;
    }
    const char* facePath = reader.Positional()[0].c_str();
    long long pixels = 0;
    std::string why;
    if (!ParseInteger(reader.Positional()[1], 4, 128, pixels, why))
    {
        return reader.Refuse("pixel size \"" + MessageSafeText(reader.Positional()[1]) + "\": " + why);
    }
    const std::string& output = reader.Positional()[2];
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, facePath, 0, &face) != 0)
    {
        std::fprintf(stderr, "fontgen: cannot open %s\n", facePath);
        return 1;
    }
    int renderPixels = int(oversampled ? 2 * pixels : pixels);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(renderPixels));
    std::string error;
    Atlas atlas;
    bool ok;
    if (builtIn)
    {
        ok = RenderAtlas(face, kFirstCode, kBuiltInLastCode, kBuiltInRowHeight, kBuiltInSide, kBuiltInSide, true, atlas,
                         error) &&
             WriteBuiltInSource(atlas, output, error);
    }
    else
    {
        int rowHeight = int((face->size->metrics.ascender - face->size->metrics.descender + 63) >> 6);
        uint32_t width = 128;
        ok = false;
        while (!ok && width <= kMaxAtlasSide)
        {
            ok = RenderAtlas(face, kFirstCode, kLastCode, rowHeight, width, width, false, atlas, error);
            width *= 2;
        }
        std::vector<uint8_t> bytes;
        ctx::Options options;
        options.mFormat = ctx::kIndex8;
        ok = ok && ctx::EncodeCtx(atlas.mImage, options, bytes, error) &&
             ctx::WriteFile(output + ".ctx", bytes, error) &&
             WriteDescription(face, atlas, oversampled, output + ".ini", error) &&
             WriteGlyphBlock(face, atlas, oversampled, output + ".glyphs.txt", error);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
    {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
