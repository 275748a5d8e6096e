#include "render/text/Font.h"

#include "base/files/IniFile.h"
#include "base/files/MemoryBufferStream.h"
#include "base/image/PixelFormat.h"
#include "base/image/Surface.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "render/RenderLibrary.h"
#include "render/texture/Texture.h"
#include "tests/render/text/FontTestSupport.h"
#include "tests/support/RenderHooksGuard.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"
#include "tools/ctx/CtxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Font descriptions and images in a memory device mounted as "mem:", which is also the locator's cache root.
class FontTest : public ::testing::Test
{
protected:
    FontTest() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~FontTest() override
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }

    // The description text parsed into glyphs; the parse result.
    bool Parse(const std::string& text, FontGlyphs& glyphs)
    {
        mDevice->SetFile("parse.ini", text);
        IniFile file;
        EXPECT_TRUE(file.Load(PathString("mem:parse.ini")));
        return Font::ParseGlyphFile(glyphs, file);
    }

    GlobalContext mSaved;
    RenderHooksGuard mHooks;
    MemoryFontFiles mFiles;
    MemoryFileDevice* mDevice = &mFiles.Device();
    SystemReportCapture mReports;
};

// An RGBA image whose pixels are given as characters: '#' marker (magenta), anything else white.
MemorySurface* MarkerImage(const std::vector<std::string>& rows)
{
    MemorySurface* surface = new MemorySurface();
    int width = int(rows[0].size());
    EXPECT_TRUE(surface->Create(width, int(rows.size()), PixelFormat::RGBA_8888));
    EXPECT_TRUE(surface->Lock());
    for (int y = 0; y < int(rows.size()); ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* pixel = surface->PixelAddress(x, y);
            bool marker = rows[size_t(y)][size_t(x)] == '#';
            const uint8_t rgba[4] = {255, uint8_t(marker ? 0 : 255), 255, 255};
            std::memcpy(pixel, rgba, 4);
        }
    }
    EXPECT_TRUE(surface->Unlock());
    return surface;
}
} // namespace

TEST_F(FontTest, GlyphLinesFillTheTable)
{
    FontGlyphs glyphs;
    ASSERT_TRUE(Parse("[Glyphs]\n"
                      "Glyph65=u=10, v=20, w=8, h=16\n"
                      "Glyph66=u=20, v=20, w=9, h=16, adv=7.5\n"
                      "glyph97=u=1, v=2, w=3, h=16, adv=4\n"
                      "Glyph31=u=1, v=1, w=1, h=1\n"
                      "Glyph256=u=1, v=1, w=1, h=1\n"
                      "Glyph67=u=1, v=1, w=1\n"
                      "Glyph6x=u=1, v=1, w=1, h=1\n",
                      glyphs));
    const FontGlyph& a = glyphs.mGlyphs[65 - 32];
    EXPECT_EQ(a.mU, 10);
    EXPECT_EQ(a.mV, 20);
    EXPECT_EQ(a.mWidth, 8);
    EXPECT_EQ(a.mAdvance, 2048) << "a missing advance is the picture's width";
    EXPECT_EQ(glyphs.mGlyphs[66 - 32].mAdvance, 1920);
    EXPECT_EQ(glyphs.mGlyphs[97 - 32].mAdvance, 1024) << "the prefix is compared without case";
    EXPECT_EQ(glyphs.mGlyphs[67 - 32].mWidth, 0) << "three fields are not a glyph";
    EXPECT_EQ(glyphs.mMaxChar, 97);
    EXPECT_EQ(glyphs.mLineHeight, 16.0f);
    EXPECT_EQ(glyphs.mGlyphHeight, 16.0f);
    EXPECT_EQ(glyphs.mOversampled, 0);

    ASSERT_TRUE(Parse("[Texture]\nOversampled=true\n[Glyphs]\nGlyph65=u=10, v=20, w=8, h=16\n", glyphs));
    EXPECT_EQ(glyphs.mOversampled, 1);
    EXPECT_EQ(glyphs.mLineHeight, 8.0f);
    EXPECT_EQ(glyphs.mGlyphHeight, 16.0f);
}

// Values the table cannot hold would wrap to others (a width of 300 to 44): the line is reported and left out.
TEST_F(FontTest, OutOfRangeGlyphValuesAndKerningCodesAreReportedAndLeftOut)
{
    const char* const glyphLines[] = {
        "u=0, v=0, w=300, h=16",   "u=-1, v=0, w=8, h=16",    "u=0, v=-2, w=8, h=16",
        "u=65536, v=0, w=8, h=16", "u=0, v=70000, w=8, h=16", "u=0, v=0, w=-8, h=16",
    };
    for (const char* line : glyphLines)
    {
        SCOPED_TRACE(line);
        SystemReportCapture::Clear();
        FontGlyphs glyphs;
        ASSERT_TRUE(Parse(std::string("[Glyphs]\nGlyph66=u=1, v=1, w=4, h=16\nGlyph65=") + line + "\n", glyphs));
        EXPECT_EQ(glyphs.mGlyphs[65 - 32].mWidth, 0);
        EXPECT_EQ(glyphs.mGlyphs[65 - 32].mAdvance, 0);
        EXPECT_EQ(glyphs.mGlyphs[66 - 32].mWidth, 4);
        EXPECT_TRUE(SystemReportCapture::Contains("Glyph65"));
    }
    for (const char* pair : {"300,65", "65,256", "-1,65"})
    {
        SCOPED_TRACE(pair);
        SystemReportCapture::Clear();
        FontGlyphs glyphs;
        ASSERT_TRUE(
            Parse(std::string("[Glyphs]\nGlyph65=u=0, v=0, w=8, h=16\n[Kerning]\n65,66=1\n") + pair + "=2\n", glyphs));
        ASSERT_EQ(glyphs.mKerning.GetCount(), 1);
        EXPECT_EQ(Font::GetKerning(glyphs, 'A', 'B'), 256);
        EXPECT_TRUE(SystemReportCapture::Contains(pair));
    }
}

TEST_F(FontTest, DescriptionsWithoutUsableGlyphs)
{
    FontGlyphs glyphs;
    EXPECT_FALSE(Parse("[Kerning]\n65,86=-1\n", glyphs)) << "no Glyphs section";
    EXPECT_TRUE(Parse("[Glyphs]\nGlyph20=u=1, v=1, w=1, h=1\n", glyphs)) << "a section with keys succeeds";
    EXPECT_EQ(glyphs.mMaxChar, 32);
}

TEST_F(FontTest, KerningPairsAreSortedAndAdjustWidths)
{
    FontGlyphs glyphs;
    ASSERT_TRUE(Parse("[Glyphs]\n"
                      "Glyph65=u=0, v=0, w=10, h=16\n"
                      "Glyph86=u=10, v=0, w=10, h=16\n"
                      "Glyph200=u=20, v=0, w=10, h=16\n"
                      "[Kerning]\n"
                      "65,86=-1.5\n"
                      "200,65=2\n"
                      "65,200=0.25\n"
                      "65,86x=-9\n"
                      "66=-9\n",
                      glyphs));
    ASSERT_EQ(glyphs.mKerning.GetCount(), 3) << "keys with junk or one number are skipped";
    EXPECT_EQ(glyphs.mKerning[0].mFirst, 200) << "codes above 127 sort first (signed bytes)";
    EXPECT_EQ(Font::GetKerning(glyphs, 'A', 'V'), -384);
    EXPECT_EQ(Font::GetKerning(glyphs, char(200), 'A'), 512);
    EXPECT_EQ(Font::GetKerning(glyphs, 'A', char(200)), 64);
    EXPECT_EQ(Font::GetKerning(glyphs, 'V', 'A'), 0);
    EXPECT_FLOAT_EQ(Font::GetTextWidth(glyphs, "AV", true), 18.5f);
    EXPECT_FLOAT_EQ(Font::GetTextWidth(glyphs, "AV", false), 20.0f);
    EXPECT_FLOAT_EQ(Font::GetTextWidth(glyphs, "A", true), 10.0f);
}

TEST_F(FontTest, TextWidthTabsToMultiplesOf32Pixels)
{
    FontGlyphs glyphs;
    ASSERT_TRUE(Parse("[Glyphs]\nGlyph97=u=0, v=0, w=10, h=16\n", glyphs));
    struct Case
    {
        const char* mText;
        float mWidth;
    };
    const Case cases[] = {
        {"\t", 0.0f},      {"a\t", 32.0f},  {"aaa\t", 32.0f},
        {"aaaa\t", 64.0f}, {"a\ta", 42.0f}, {"a\x01z", 10.0f}, // codes below 32 and above max char add nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mText);
        EXPECT_FLOAT_EQ(Font::GetTextWidth(glyphs, c.mText, true), c.mWidth);
    }
}

TEST_F(FontTest, MarkerImageGivesRowsOfGlyphs)
{
    // Row 0: glyphs of 2 and 3 pixels, two markers end the row; row 1: a glyph of 3 pixels, three markers end it all.
    // The first marker column is as tall as a row.
    std::unique_ptr<MemorySurface> image(MarkerImage({
        "..#...##",
        "..#.....",
        "..#.....",
        "...###..",
    }));
    FontGlyphs glyphs;
    EXPECT_EQ(Font::BuildFromImage(glyphs, *image), 34);
    EXPECT_EQ(glyphs.mLineHeight, 3.0f);
    const FontGlyph expected[] = {{0, 0, 2, 0, 512}, {3, 0, 3, 0, 768}, {0, 3, 3, 0, 768}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(glyphs.mGlyphs[i].mU, expected[i].mU);
        EXPECT_EQ(glyphs.mGlyphs[i].mV, expected[i].mV);
        EXPECT_EQ(glyphs.mGlyphs[i].mWidth, expected[i].mWidth);
        EXPECT_EQ(glyphs.mGlyphs[i].mAdvance, expected[i].mAdvance);
    }
    std::unique_ptr<MemorySurface> blank(MarkerImage({"....", "...."}));
    EXPECT_EQ(Font::BuildFromImage(glyphs, *blank), 31);
    EXPECT_EQ(glyphs.mLineHeight, -1.0f);
}

TEST_F(FontTest, BinaryGlyphTableReadsBackAndRefusesShortData)
{
    FontGlyphs source;
    ASSERT_TRUE(Parse("[Glyphs]\nGlyph65=u=3, v=4, w=5, h=12, adv=6\n[Kerning]\n65,65=1\n65,66=-2\n", source));
    std::vector<uint8_t> bytes;
    auto put = [&bytes](const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
    };
    const uint8_t oversampled = 1;
    const uint32_t maxChar = uint32_t(source.mMaxChar);
    const float heights[2] = {source.mLineHeight, 12.0f};
    const int32_t pairs = source.mKerning.GetCount();
    put(&oversampled, 1);
    put(&maxChar, 4);
    put(heights, 8);
    put(source.mGlyphs, sizeof(source.mGlyphs));
    put(&pairs, 4);
    put(source.mKerning.GetData(), size_t(pairs) * 4);
    uint32_t size = uint32_t(bytes.size());

    MemoryBufferStream in(false, bytes.data(), size);
    FontGlyphs read;
    ASSERT_TRUE(Font::ReadGlyphs(in, read));
    EXPECT_EQ(read.mOversampled, 1);
    EXPECT_EQ(read.mMaxChar, 65);
    EXPECT_EQ(std::memcmp(read.mGlyphs, source.mGlyphs, sizeof(read.mGlyphs)), 0);
    EXPECT_EQ(Font::GetKerning(read, 'A', 'B'), -512);
    // Pairs stored out of order are still found.
    {
        std::vector<uint8_t> reversed = bytes;
        const auto kerningOffset = std::ptrdiff_t(reversed.size()) - std::ptrdiff_t(pairs) * 4;
        ASSERT_EQ(pairs, 2);
        std::swap_ranges(reversed.begin() + kerningOffset, reversed.begin() + kerningOffset + 4,
                         reversed.begin() + kerningOffset + 4);
        MemoryBufferStream reversedStream(false, reversed.data(), size);
        FontGlyphs unsorted;
        ASSERT_TRUE(Font::ReadGlyphs(reversedStream, unsorted));
        EXPECT_EQ(Font::GetKerning(unsorted, 'A', 'A'), 256);
        EXPECT_EQ(Font::GetKerning(unsorted, 'A', 'B'), -512);
    }

    for (uint32_t cut : {0u, 9u, 1000u, size - 1})
    {
        SCOPED_TRACE(cut);
        MemoryBufferStream shortStream(false, bytes.data(), cut);
        FontGlyphs untouched;
        EXPECT_FALSE(Font::ReadGlyphs(shortStream, untouched));
        EXPECT_EQ(untouched.mMaxChar, kFontLastCode);
    }
    // A kerning count no table holds is refused before anything is allocated.
    const uint32_t countOffset = 1 + 4 + 4 + 4 + sizeof(source.mGlyphs);
    for (int32_t count : {-1, 0x7FFFFFFF})
    {
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + countOffset, &count, 4);
        MemoryBufferStream badStream(false, bad.data(), size);
        FontGlyphs untouched;
        EXPECT_FALSE(Font::ReadGlyphs(badStream, untouched));
    }
}

// A font whose description and image load; a glyph outside the image is reported and dropped; a font without a
// usable texture or table falls back to the built-in one.
TEST_F(FontTest, LoadingUsesTheDescriptionTheImageOrTheBuiltInFont)
{
    ctx::Image image = ctx::DrawImage(32, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ctx::EncodeCtx(image, ctx::Options{}, bytes, error)) << error;
    mDevice->SetFile("fonts/small.ctx", std::string(bytes.begin(), bytes.end()));
    mDevice->SetFile("fonts/small.ini", "[Glyphs]\nGlyph65=u=0, v=0, w=8, h=12\nGlyph66=u=30, v=0, w=8, h=12\n");
    {
        Font font;
        font.SetTextureFile("fonts/small");
        ASSERT_TRUE(font.Load());
        EXPECT_EQ(font.GetGlyphs().mLineHeight, 12.0f);
        EXPECT_NE(font.GetGlyphs().mTexture, nullptr);
        EXPECT_EQ(font.GetGlyphs().mGlyphs[65 - 32].mWidth, 8);
        EXPECT_EQ(font.GetGlyphs().mGlyphs[66 - 32].mWidth, 0) << "u 30 + w 8 leaves the 32-texel image";
        ASSERT_EQ(SystemReportCapture::Reports().size(), 1u);
        EXPECT_NE(SystemReportCapture::Reports()[0].find("Glyph 66"), std::string::npos);
        // The glyph table never keeps a texture the cache has freed.
        font.FreeCache();
        EXPECT_EQ(font.GetGlyphs().mTexture, nullptr);
        font.Precache();
        EXPECT_EQ(font.GetGlyphs().mTexture, font.GetHwTexture());
        EXPECT_NE(font.GetGlyphs().mTexture, nullptr);
    }
    SystemReportCapture::Clear();
    // No description and no markers in the image; no texture at all.
    mDevice->SetFile("fonts/plain.ctx", std::string(bytes.begin(), bytes.end()));
    for (const char* name : {"fonts/plain", "fonts/none"})
    {
        SCOPED_TRACE(name);
        Font font;
        font.SetTextureFile(name);
        EXPECT_TRUE(font.Load());
        EXPECT_EQ(font.GetGlyphs().mLineHeight, 14.0f) << "the built-in font stands in";
        EXPECT_EQ(font.GetGlyphs().mMaxChar, 127);
        EXPECT_NE(font.GetGlyphs().mTexture, nullptr);
    }
}

TEST_F(FontTest, DefaultFontIsMadeOncePerDatabase)
{
    RegisterRender();
    ObjectDatabase* database = new ObjectDatabase();
    gGlobalContext.mDatabase = database;
    {
        Counted<Font> first = Font::GetDefaultFont(database);
        ASSERT_NE(first.Get(), nullptr);
        EXPECT_EQ(first->GetName(), String("DefaultFont"));
        EXPECT_EQ(first->GetGlyphs().mLineHeight, 14.0f);
        Counted<Font> second = Font::GetDefaultFont(database);
        EXPECT_EQ(first.Get(), second.Get());
    }
    gGlobalContext.mDatabase = nullptr;
    database->RemoveAllObjects();
    delete database;
}

// Fonts in object files: the texture's attributes, then the glyph table and the layer in the object's own data. A
// texture of the format RGBA_5551_REV gives the built-in font instead; a glyph table cut short refuses the file.
TEST_F(FontTest, ObjectFileFontsReadTheirGlyphTable)
{
    using namespace CoreFileType;
    RegisterRender();
    ctx::Image white = ctx::DrawImage(32, 16, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ctx::EncodeCtx(white, ctx::Options{}, bytes, error)) << error;
    mDevice->SetFile("fonts/direct.ctx", std::string(bytes.begin(), bytes.end()));
    std::vector<uint8_t> reversed =
        ctx::WriteCtxRaw(32, 16, PixelFormat::RGBA_5551_REV, 1, {}, {std::vector<uint8_t>(32 * 16 * 2, 0xFF)});
    mDevice->SetFile("fonts/reversed.ctx", std::string(reversed.begin(), reversed.end()));

    FontGlyph glyphs[kFontGlyphCount] = {};
    glyphs['A' - kFontFirstCode] = {2, 3, 9, 0, 2560};
    std::string table(reinterpret_cast<const char*>(glyphs), sizeof(glyphs));
    struct Case
    {
        const char* mFile;
        bool mWhole;
        float mLineHeight;
        float mGlyphHeight = 11.0f;
    };
    const Case cases[] = {{"fonts/direct", true, 11.0f},
                          {"fonts/reversed", true, 14.0f},
                          {"fonts/direct", false, 14.0f},
                          {"fonts/direct", true, 11.0f, std::numeric_limits<float>::quiet_NaN()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mFile) + (c.mWhole ? "" : " cut short"));
        CoreFileWriter writer;
        CoreFileWriter::Object& object = writer.AddRecord("Font")
                                             .AddEntry("General.TextureFile", Code("STR "), kText)
                                             .AddObject(1)
                                             .Set("General.TextureFile", CoreFileValue::Text(c.mFile));
        CoreFileData& data = object.OwnData();
        data.U8(0).U32('A').F32(11.0f).F32(c.mGlyphHeight);
        if (c.mWhole)
        {
            data.Bytes(table).U32(0).Bytes(std::string(HwLayer::kStoredSize, '\0'));
        }
        std::string file;
        ASSERT_TRUE(writer.Build(file, error)) << error;
        mDevice->SetFile("font.core", file);
        ObjectDatabase* database = new ObjectDatabase();
        gGlobalContext.mDatabase = database;
        Array<CoreObject*> loaded;
        SystemReportCapture::Clear();
        bool read = ReadBinaryFile("mem:font.core", database, nullptr, &loaded, nullptr, nullptr);
        if (!c.mWhole)
        {
            // The file is refused whole, with a report, and none of its objects is kept.
            EXPECT_FALSE(read);
            EXPECT_FALSE(SystemReportCapture::Reports().empty());
            EXPECT_EQ(loaded.GetCount(), 0);
        }
        else
        {
            ASSERT_TRUE(read);
            ASSERT_EQ(loaded.GetCount(), 1);
            Font* font = static_cast<Font*>(loaded[0]);
            EXPECT_EQ(font->GetGlyphs().mLineHeight, c.mLineHeight);
            EXPECT_NE(font->GetGlyphs().mTexture, nullptr);
            EXPECT_EQ(font->GetGlyphs().mTexture, font->GetHwTexture());
            if (c.mLineHeight == 11.0f)
            {
                EXPECT_EQ(font->GetGlyphs().mMaxChar, 'A');
                // A glyph height that is not a number cannot be shown to fit the image: the glyph is left out.
                const bool fits = !std::isnan(c.mGlyphHeight);
                EXPECT_EQ(font->GetGlyphs().mGlyphs['A' - kFontFirstCode].mWidth, fits ? 9 : 0);
                EXPECT_EQ(font->GetGlyphs().mGlyphs['A' - kFontFirstCode].mAdvance, fits ? 2560 : 0);
                EXPECT_EQ(SystemReportCapture::Contains("lies outside"), !fits);
            }
        }
        for (CoreObject* object : loaded)
        {
            object->Release();
        }
        gGlobalContext.mDatabase = nullptr;
        database->RemoveAllObjects();
        delete database;
    }
}
