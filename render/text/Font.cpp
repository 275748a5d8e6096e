/*
 * Builds, checks and measures with the glyph table that text drawing reads. Load takes the table
 * from a glyph description or from the marker pixels of the image, ReadBinary takes it from an
 * object file, and both fall back on the built-in font. The table's texture pointer has to follow
 * the texture's own, so Load, ReadBinary, Precache and FreeCache set it again and the first three
 * then check the glyph rectangles against the image. Kerning pairs are sorted and searched with
 * one shared ordering, on which the lookup depends.
 */
#include "render/text/Font.h"

#include "base/containers/Counted.h"
#include "base/files/File.h"
#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/files/MemoryBufferStream.h"
#include "base/image/PixelFormat.h"
#include "base/image/Surface.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/CoreStreamReader.h"
#include "render/core/HwTexture.h"
#include "render/text/BuiltInFont.h"
#include "render/texture/CtxFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

DROVMARK_DEFINE_CLASS(Font, Texture)
{
    DROVMARK_CLASS_FLAGS(Font::kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

namespace
{
constexpr const char* kReportCategory = "Font";
constexpr const char* kDefaultFontName = "DefaultFont";
constexpr int kGlyphPrefixLength = 5;
// u, v, w and h must be there; the advance may be left out.
constexpr int kGlyphMinimumFields = 4;
constexpr int kMaxGlyphPosition = std::numeric_limits<uint16_t>::max();
constexpr int kMaxGlyphWidth = std::numeric_limits<uint8_t>::max();
constexpr int kMaxKerningCode = std::numeric_limits<uint8_t>::max();
constexpr float kFixedOne = 256.0f;
constexpr float kFixedToPixels = 1.0f / 256.0f;
// Marker pixels are magenta.
constexpr uint8_t kMarkerLeast = 240;
constexpr uint8_t kMarkerGreenBelow = 17;
// One marker pixel after a picture separates it from the next in its row, exactly two end the row,
// and three or more end the font.
constexpr int kRowEndMarkers = 2;
constexpr int kLastGlyphMarkers = 3;
// The binary form's kerning count is checked against what a table can hold: every ordered pair of byte codes.
constexpr int32_t kMaxKerningPairs = 256 * 256;

// value x 256 truncated toward zero, held within 16 bits (NaN gives 0).
int16_t ToFixed(float value)
{
    // 1.5 becomes 384. The largest result is 32767, so an advance of 128 pixels or more is held
    // just below 128 instead of wrapping to a negative one.
    float scaled = value * kFixedOne;
    if (!(scaled == scaled))
    {
        return 0;
    }
    scaled = std::clamp(scaled, float(INT16_MIN), float(INT16_MAX));
    return int16_t(scaled);
}

// The comparison is signed, so codes 128-255 come before 0-127: 200 counts as -56 and sorts ahead
// of 65. The sorts and the search in GetKerning must use this same order, or pairs that are in the
// table are not found.
bool KerningBefore(const KerningPair& a, const KerningPair& b)
{
    int8_t a1 = int8_t(a.mFirst);
    int8_t b1 = int8_t(b.mFirst);
    if (a1 != b1)
    {
        return a1 < b1;
    }
    return int8_t(a.mSecond) < int8_t(b.mSecond);
}

// Digits only, at least one, value up to 255 (larger values need not be told apart).
bool ParseGlyphCode(const char* text, int& code)
{
    int value = 0;
    if (*text == '\0')
    {
        return false;
    }
    for (; *text != '\0'; ++text)
    {
        if (*text < '0' || *text > '9')
        {
            return false;
        }
        // Held at 256 after each digit, so a long run of digits cannot overflow and still ends
        // above the last code. Leading zeros are accepted: "065" gives 65.
        value = std::min(value * 10 + (*text - '0'), kFontLastCode + 1);
    }
    code = value;
    return true;
}

Colour PixelColour(const Surface& surface, int x, int y)
{
    PixelFormat format = surface.GetFormat();
    const uint8_t* address = surface.PixelAddress(x, y);
    const Array<Colour>* palette = surface.GetPalette();
    if (format == PixelFormat::INDEX_8 || format == PixelFormat::INDEX_4)
    {
        // Two 4-bit pixels share a byte: the even x is in the low half, the odd x in the high
        // half.
        int index = format == PixelFormat::INDEX_8 ? *address : (x & 1) ? *address >> 4 : *address & 0xF;
        if (palette == nullptr || index >= palette->GetCount())
        {
            // Black is no marker, so a pixel without a palette entry counts as part of a picture.
            return Colour(0, 0, 0);
        }
        return (*palette)[index];
    }
    return ReadPixel(&address, format, nullptr, 0);
}

bool IsMarker(const Surface& surface, int x, int y)
{
    Colour colour = PixelColour(surface, x, y);
    return colour.GetRed() >= kMarkerLeast && colour.GetGreen() < kMarkerGreenBelow && colour.GetBlue() >= kMarkerLeast;
}

void MakeFontLayer(HwLayer& layer)
{
    layer = HwLayer::GetScreenSpaceDefault();
    layer.mBlendMode = Font::kBlendMode;
    layer.mFilterMode = Font::kFilterMode;
}
} // namespace

Font::Font()
{
    MakeFontLayer(mLayer);
}

Font::~Font() = default;

void Font::OnInit(MsgInit& message)
{
    Texture::OnInit(message);
}

bool Font::ParseGlyphFile(FontGlyphs& glyphs, IniFile& file)
{
    bool oversampled = false;
    if (file.SetSection(String("Texture"), true))
    {
        oversampled = file.GetBool(String("Oversampled"), false, false);
    }
    glyphs.mOversampled = oversampled ? 1 : 0;
    if (!file.SetSection(String("Glyphs"), true))
    {
        return false;
    }
    Array<String> keys;
    file.GetKeys(keys);
    // Codes without a line of their own are left with no width and no advance.
    std::memset(glyphs.mGlyphs, 0, sizeof(glyphs.mGlyphs));
    int highest = kFontFirstCode;
    for (int i = 0; i < keys.GetCount(); ++i)
    {
        const String& key = keys[i];
        if (key.GetLength() < kGlyphPrefixLength || !key.Left(kGlyphPrefixLength).EqualsNoCase("Glyph"))
        {
            continue;
        }
        String value = file.GetString(key, String(), false);
        int code = 0;
        if (value.GetLength() == 0 || !ParseGlyphCode(key.GetText() + kGlyphPrefixLength, code) ||
            code < kFontFirstCode || code > kFontLastCode)
        {
            continue;
        }
        int u = 0;
        int v = 0;
        int w = 0;
        int h = 0;
        float advance = 0.0f;
        // sscanf returns the number of values converted. A line that stops after h gives 4 and
        // leaves the advance at 0, which is replaced by the width below.
        if (std::sscanf(value.GetText(), "u=%d, v=%d, w=%d, h=%d, adv=%f", &u, &v, &w, &h, &advance) <
            kGlyphMinimumFields)
        {
            continue;
        }
        // The table keeps positions in 16 bits and widths in 8: larger or negative values would wrap to others.
        if (u < 0 || u > kMaxGlyphPosition || v < 0 || v > kMaxGlyphPosition || w < 0 || w > kMaxGlyphWidth)
        {
            ReportUnder(kReportCategory, "Font glyph line '%s' has a position or width out of range; it is left out",
                        key.GetText());
            continue;
        }
        highest = std::max(highest, code);
        if (advance == 0.0f)
        {
            advance = float(w);
        }
        // Both heights belong to the whole font, so the last accepted line decides them. With h=28
        // an oversampled font gets a line height of 14 and keeps a glyph height of 28.
        glyphs.mGlyphHeight = float(h);
        glyphs.mLineHeight = oversampled ? float(h) * 0.5f : float(h);
        glyphs.mGlyphs[code - kFontFirstCode] = {uint16_t(u), uint16_t(v), uint8_t(w), 0, ToFixed(advance)};
    }
    glyphs.mMaxChar = highest;
    // Pairs from an earlier table go even when this description has no kerning section.
    glyphs.mKerning.Clear(true);
    if (file.SetSection(String("Kerning"), true))
    {
        Array<String> pairs;
        file.GetKeys(pairs);
        for (int i = 0; i < pairs.GetCount(); ++i)
        {
            int first = 0;
            int second = 0;
            // %n stores how many characters were consumed and is not counted in sscanf's result,
            // so a full match still returns 2.
            int used = 0;
            // The whole key must be the pair: "65,86x" is not the pair 65, 86.
            if (std::sscanf(pairs[i].GetText(), "%d,%d%n", &first, &second, &used) != 2 || used != pairs[i].GetLength())
            {
                continue;
            }
            if (first < 0 || first > kMaxKerningCode || second < 0 || second > kMaxKerningCode)
            {
                ReportUnder(kReportCategory, "Font kerning pair '%s' names a code out of range; it is left out",
                            pairs[i].GetText());
                continue;
            }
            float adjustment = file.GetFloat(pairs[i], 0.0f, false);
            glyphs.mKerning.Add({uint8_t(first), uint8_t(second), ToFixed(adjustment)});
        }
        std::sort(glyphs.mKerning.begin(), glyphs.mKerning.end(), KerningBefore);
    }
    // True means only that the section had keys, not that one of them was usable. Load catches
    // that case by its test of the line height.
    return keys.GetCount() > 0;
}

// Walks the top pixel line of each row of pictures, giving out codes from 32 upward. A run of n
// plain pixels is a picture n wide, and the m markers after it say what follows. With 8 plain
// pixels and one marker at x = 0, code 32 gets u 0 and width 8, and code 33 starts at x = 9.
int Font::BuildFromImage(FontGlyphs& glyphs, Surface& surface)
{
    // Stays negative when no marker is found, which makes Load turn to the built-in font.
    glyphs.mLineHeight = -1.0f;
    glyphs.mGlyphHeight = -1.0f;
    int code = kFontFirstCode;
    if (!surface.Lock())
    {
        // The highest code becomes 31, one below the first, so no character is drawn or measured.
        glyphs.mMaxChar = code - 1;
        return code - 1;
    }
    int width = surface.GetWidth();
    int imageHeight = surface.GetHeight();
    int height = 0;
    int x = 0;
    int y = 0;
    while (width >= 1 && y < imageHeight && code <= kFontLastCode)
    {
        int n = 0;
        while (x + n < width && !IsMarker(surface, x + n, y))
        {
            ++n;
        }
        // Plain pixels up to the right edge are not a picture: without a marker to close it the
        // table ends here, and this code is not recorded.
        if (x + n >= width)
        {
            break;
        }
        // The marker column after the first picture is as tall as a row, and that height serves
        // all the rows. It is at least 1, because the scan stopped on a marker, so each row end
        // moves y down.
        if (code == kFontFirstCode)
        {
            while (y + height < imageHeight && IsMarker(surface, x + n, y + height))
            {
                ++height;
            }
            glyphs.mLineHeight = float(height);
            glyphs.mGlyphHeight = float(height);
        }
        int m = 0;
        while (x + n + m < width && IsMarker(surface, x + n + m, y))
        {
            ++m;
        }
        glyphs.mGlyphs[code - kFontFirstCode] = {uint16_t(x), uint16_t(y), uint8_t(n), 0, ToFixed(float(n))};
        x += n + m;
        if (m == kRowEndMarkers)
        {
            y += height;
            x = 0;
        }
        // Counted before the test for the last glyph, so that code - 1 is the last recorded code
        // whichever way the loop ends.
        ++code;
        if (m >= kLastGlyphMarkers)
        {
            break;
        }
    }
    (void)surface.Unlock();
    glyphs.mMaxChar = code - 1;
    return code - 1;
}

void Font::SetGlyphs(FontGlyphs& glyphs, const FontGlyph* source, int count, int height)
{
    count = std::clamp(count, 0, kFontGlyphCount);
    // 96 glyphs give a highest code of 127. Entries past the count are not cleared; this limit
    // keeps them from being drawn or measured.
    glyphs.mMaxChar = count + kFontFirstCode - 1;
    glyphs.mLineHeight = float(height);
    glyphs.mGlyphHeight = float(height);
    std::copy(source, source + count, glyphs.mGlyphs);
}

// Everything is read into locals and stored only once the last read has succeeded, so a failure
// leaves the caller's table as it was. The texture pointer is not part of the stream and stays for
// the caller to set.
bool Font::ReadGlyphs(Stream& stream, FontGlyphs& glyphs)
{
    uint8_t oversampled = 0;
    uint32_t maxChar = 0;
    float lineHeight = 0.0f;
    float glyphHeight = 0.0f;
    int32_t count = 0;
    FontGlyph table[kFontGlyphCount];
    stream.ReadU8(oversampled).ReadU32(maxChar).ReadFloat(lineHeight).ReadFloat(glyphHeight);
    if (stream.HasError() || !stream.Read(table, sizeof(table)) || stream.HasError())
    {
        return false;
    }
    stream.ReadS32(count);
    // Tested before the array is sized, so a corrupt count never decides how much is allocated. At
    // the limit the pairs take 262144 bytes, which fits the 32-bit length of the read.
    if (stream.HasError() || count < 0 || count > kMaxKerningPairs)
    {
        return false;
    }
    Array<KerningPair> kerning;
    kerning.SetCount(count);
    if (count > 0 && (!stream.Read(kerning.GetData(), uint32_t(count) * sizeof(KerningPair)) || stream.HasError()))
    {
        return false;
    }
    glyphs.mOversampled = oversampled;
    // Codes beyond the table are never drawn; a larger stored value measures nothing more.
    glyphs.mMaxChar = int32_t(std::min<uint32_t>(maxChar, kFontLastCode));
    glyphs.mLineHeight = lineHeight;
    glyphs.mGlyphHeight = glyphHeight;
    std::memcpy(glyphs.mGlyphs, table, sizeof(table));
    // Lookups search the pairs by halves: data written in another order still finds them.
    std::sort(kerning.begin(), kerning.end(), KerningBefore);
    glyphs.mKerning = kerning;
    return true;
}

// Both failures return before a member is changed, so the font then keeps what it had. On success
// the texture, the glyph table and the layer are all replaced, including a layer that ReadBinary
// has just read.
bool Font::LoadBuiltIn()
{
    if (kBuiltInFontTextureBytes < sizeof(kCtxMagic) ||
        std::memcmp(kBuiltInFontTexture, kCtxMagic, sizeof(kCtxMagic)) != 0)
    {
        return false;
    }
    // The reader checks the magic itself, so it reads from the start.
    MemoryBufferStream stream(false, const_cast<uint8_t*>(kBuiltInFontTexture), kBuiltInFontTextureBytes);
    HwTexture* texture = nullptr;
    if (!ReadCtx(stream, &texture, kCtxDefaultMaximumSize, "the built-in font"))
    {
        return false;
    }
    SetBuiltInTexture(texture);
    FontGlyph table[kBuiltInFontGlyphCount];
    for (int i = 0; i < kBuiltInFontGlyphCount; ++i)
    {
        const uint8_t* entry = kBuiltInFontGlyphs[i];
        // The advance is the width in 8.8 fixed point: a picture 8 texels wide moves the pen by
        // 2048.
        table[i] = {entry[0], entry[1], entry[2], 0, int16_t(entry[2] * 256)};
    }
    SetGlyphs(mGlyphs, table, kBuiltInFontGlyphCount, kBuiltInFontHeight);
    mGlyphs.mTexture = texture;
    MakeFontLayer(mLayer);
    return true;
}

void Font::SetBuiltInTexture(HwTexture* texture)
{
    SetHwTexture(texture);
    // The description must agree with the image now held, not with the file the font names.
    SetSurfaceDescription({texture->GetWidth(), texture->GetHeight(), texture->GetFormat(), 0},
                          texture->GetLevelCount());
}

void Font::CheckGlyphRectangles()
{
    HwTexture* texture = mGlyphs.mTexture;
    if (texture == nullptr)
    {
        return;
    }
    for (int i = 0; i < kFontGlyphCount; ++i)
    {
        FontGlyph& glyph = mGlyphs.mGlyphs[i];
        if (glyph.mWidth == 0)
        {
            // A glyph without a picture has nothing to leave the image, and it keeps its advance,
            // as a space may need.
            continue;
        }
        // Written so that a glyph height that is not a number counts as outside too.
        if (int(glyph.mU) + int(glyph.mWidth) > texture->GetWidth() ||
            !(float(glyph.mV) + mGlyphs.mGlyphHeight <= float(texture->GetHeight())))
        {
            ReportUnder(kReportCategory, "Glyph %d of font '%s' lies outside its %d x %d image; it is left out",
                        i + kFontFirstCode, GetTextureFile().GetText(), texture->GetWidth(), texture->GetHeight());
            // The advance is cleared too, so the character takes up no room. Its width is now 0,
            // so later checks pass over it and it is reported once.
            glyph = {};
        }
    }
}

bool Font::Load()
{
    if (!Texture::Load())
    {
        return LoadBuiltIn();
    }
    // A table that already has its texture is complete and is not read again.
    if (mGlyphs.mTexture != nullptr)
    {
        return true;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ResourceLocator* locator =
        database && database->GetLocator() ? database->GetLocator() : &ResourceLocator::GetGlobal();
    PathString base = locator->MakeFullPath(PathString(GetTextureFile()));
    // Appended to the full path; the path without it is still needed below to open the image.
    PathString description = base;
    description += ".ini";
    IniFile file;
    if (FileSystem::FileExists(description) && file.Load(description) && ParseGlyphFile(mGlyphs, file))
    {
        mGlyphs.mTexture = GetHwTexture();
    }
    else
    {
        File ctx;
        // The marker scan needs pixels it can read, so the image file is read a second time into
        // memory and freed after the scan.
        MemorySurface* surface = nullptr;
        if (!OpenCtxFile(base, ctx) || !ReadCtxSurface(ctx, &surface, GetTextureFile().GetText()))
        {
            return LoadBuiltIn();
        }
        std::unique_ptr<MemorySurface> owned(surface);
        mGlyphs.mTexture = GetHwTexture();
        (void)BuildFromImage(mGlyphs, *owned);
    }
    CheckGlyphRectangles();
    // A scan that found no marker leaves -1 here, and a description without a usable line leaves a
    // new font's 0.
    if (mGlyphs.mLineHeight > 0.0f)
    {
        return true;
    }
    return LoadBuiltIn();
}

void Font::ReadBinary(CoreStreamReader& reader)
{
    Texture::ReadBinary(reader);
    // The glyph table follows the texture's data and the layer follows the table. After a failed
    // table the position in the stream means nothing, so the layer is not read.
    if (!ReadGlyphs(reader.GetBlockStream(), mGlyphs))
    {
        ReportUnder(kReportCategory, "Font '%s' has a truncated or corrupt glyph table; the built-in font stands in",
                    GetTextureFile().GetText());
        (void)LoadBuiltIn();
        return;
    }
    if (!mLayer.Read(reader.GetBlockStream()))
    {
        MakeFontLayer(mLayer);
    }
    // The image is not there yet; Precache takes up the texture and checks the rectangles.
    if ((reader.GetFlags() & kStreamData) != 0)
    {
        return;
    }
    HwTexture* texture = GetHwTexture();
    if (texture == nullptr || texture->GetFormat() == PixelFormat::RGBA_5551_REV)
    {
        // Cleared first, so that if the built-in font fails as well the table's pointer ends up
        // null and the font draws nothing.
        SetHwTexture(nullptr);
        (void)LoadBuiltIn();
    }
    mGlyphs.mTexture = GetHwTexture();
    CheckGlyphRectangles();
}

void Font::Precache()
{
    Texture::Precache();
    mGlyphs.mTexture = GetHwTexture();
    // A streamed font meets its image only here, and a reloaded image may be smaller than the one checked before.
    CheckGlyphRectangles();
}

void Font::FreeCache()
{
    Texture::FreeCache();
    // Without this the table would go on pointing at the texture that was let go; DrawText returns
    // at once when the pointer is null.
    mGlyphs.mTexture = GetHwTexture();
}

int16_t Font::GetKerning(const FontGlyphs& glyphs, char first, char second)
{
    KerningPair key = {uint8_t(first), uint8_t(second), 0};
    const KerningPair* begin = glyphs.mKerning.begin();
    const KerningPair* end = glyphs.mKerning.end();
    // The search gives the first pair not ordered before the key, which may be another pair or the
    // end, hence the test for equality.
    const KerningPair* found = std::lower_bound(begin, end, key, KerningBefore);
    if (found != end && found->mFirst == key.mFirst && found->mSecond == key.mSecond)
    {
        return found->mAdjustment;
    }
    return 0;
}

// Sums in 8.8 fixed point and converts once at the end, so fractions of a pixel are not lost from
// glyph to glyph. Codes below 32 other than the tab, and codes above the highest, have no advance.
float Font::GetTextWidth(const FontGlyphs& glyphs, const char* text, bool kerning)
{
    int64_t width = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Where char is signed, a code such as 233 would otherwise be negative and fall outside
        // the table.
        int c = uint8_t(*p);
        if (c == '\t')
        {
            // From 1280 (5 pixels) this gives 8192, or 32 pixels. A width already on a stop stays
            // there.
            width = (width + kTabStop - 1) & ~int64_t(kTabStop - 1);
        }
        else if (c >= kFontFirstCode && c <= glyphs.mMaxChar)
        {
            width += glyphs.mGlyphs[c - kFontFirstCode].mAdvance;
        }
        if (kerning && !glyphs.mKerning.IsEmpty())
        {
            // At the last character p[1] is the terminator, so the lookup stays inside the string.
            width += GetKerning(glyphs, p[0], p[1]);
        }
    }
    return float(width) * kFixedToPixels;
}

float Font::GetTextWidth(const FontGlyphs& glyphs, const String& text, bool kerning)
{
    return GetTextWidth(glyphs, text.GetText(), kerning);
}

// Without a database there is nowhere to find or keep the font, so each such call makes a new one.
Counted<Font> Font::GetDefaultFont(ObjectDatabase* database)
{
    if (database != nullptr)
    {
        CoreObject* found =
            database->FindObject(&Font::StaticClassDescriptor, String(kDefaultFontName), String(), true);
        if (found != nullptr)
        {
            return MakeCounted(static_cast<Font*>(found));
        }
    }
    SendCreateCallback callback(database);
    Font* font = static_cast<Font*>(ClassRegistry::CreateObject(&Font::StaticClassDescriptor, callback));
    if (font == nullptr)
    {
        return nullptr;
    }
    // Named before it is added, since later calls look it up by this name.
    font->SetName(String(kDefaultFontName));
    (void)font->LoadBuiltIn();
    if (database != nullptr)
    {
        database->AddObject(font);
    }
    return MakeCounted(font);
}
