// The sample disc's system lump ("Custom.SystemOnline") and its fonts, as the data build leaves them in the disc's
// cache: the first start takes the dialogs' and the subtitles' typefaces from it, the next starts leave it alone; the
// HUD's tutorial hints find theirs in it.

#include "base/files/IniFile.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "game/system/GameSystem.h"
#include "render/core/HwTexture.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "render/texture/Texture.h"
#include "tests/game/LumpTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
class SampleSystemLump : public LumpWorld
{
protected:
    // A file of the disc's cache, put at the same place on the test's cache.
    void CopyFromDisc(const std::string& path)
    {
        std::ifstream file(std::string(DROVMARK_SAMPLE_CACHE) + "/" + path, std::ios::binary);
        ASSERT_TRUE(file.good()) << path;
        std::stringstream bytes;
        bytes << file.rdbuf();
        mDevice->SetFile(path, bytes.str());
    }
};

TEST_F(SampleSystemLump, TheFirstStartTakesTheTypefacesAndTheSecondLeavesTheLumpAlone)
{
    CopyFromDisc("Lumps/Custom.SystemOnline.core");
    for (const char* font : {"sans16", "sans24"})
    {
        CopyFromDisc(std::string("Fonts/") + font + ".ctx");
        CopyFromDisc(std::string("Fonts/") + font + ".ini");
    }
    Counted<GameSystem> application(CreateApplication());
    application->Start();
    EXPECT_FALSE(SystemReportCapture::Contains("Error")) << "the lump and its fonts read cleanly";
    EXPECT_FALSE(SystemReportCapture::Contains("built-in font stands in"));

    Typeface* dialog = application->GetDialogTypeface();
    Typeface* subtitles = application->GetSubtitleTypeface();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(subtitles, nullptr);
    EXPECT_STREQ(dialog->GetName().GetText(), "DialogBox");
    EXPECT_STREQ(subtitles->GetName().GetText(), "SubTitle");
    TypefaceStyle* normal = application->GetDefaultTextStyle();
    ASSERT_NE(normal, nullptr);
    EXPECT_STREQ(normal->GetName().GetText(), "normal");
    // The fonts carry fontgen's glyph tables, the same as the descriptions beside their pictures: DejaVu Sans rows of
    // 19 and 29 pixels.
    TypefaceStyle* subtitle = Typeface::FindStyle(subtitles, String("normal"));
    ASSERT_NE(subtitle, nullptr);
    struct Case
    {
        TypefaceStyle* mStyle;
        const char* mDescription;
        float mLineHeight;
    };
    for (const Case& c :
         {Case{normal, "cache:Fonts/sans16.ini", 19.0f}, Case{subtitle, "cache:Fonts/sans24.ini", 29.0f}})
    {
        SCOPED_TRACE(c.mDescription);
        ASSERT_NE(c.mStyle->GetFont(), nullptr);
        const FontGlyphs& carried = c.mStyle->GetFont()->GetGlyphs();
        EXPECT_EQ(carried.mLineHeight, c.mLineHeight);
        IniFile description;
        ASSERT_TRUE(description.Load(PathString(c.mDescription)));
        FontGlyphs described;
        ASSERT_TRUE(Font::ParseGlyphFile(described, description));
        EXPECT_EQ(carried.mMaxChar, described.mMaxChar);
        EXPECT_EQ(carried.mGlyphHeight, described.mGlyphHeight);
        EXPECT_EQ(std::memcmp(carried.mGlyphs, described.mGlyphs, sizeof(carried.mGlyphs)), 0);
        ASSERT_EQ(carried.mKerning.GetCount(), described.mKerning.GetCount());
        for (int i = 0; i < carried.mKerning.GetCount(); ++i)
        {
            EXPECT_EQ(carried.mKerning[i].mAdjustment, described.mKerning[i].mAdjustment) << i;
        }
        EXPECT_NE(carried.mTexture, nullptr) << "drawn with its own picture, not the built-in font's";
    }

    // The second start finds the default style set and does not read the lump again: what it made stays.
    SetLump("Custom", "SystemOnline", std::string("not an object file"));
    application->Start();
    EXPECT_EQ(application->GetDialogTypeface(), dialog);
    EXPECT_EQ(application->GetSubtitleTypeface(), subtitles);
    EXPECT_EQ(application->GetDefaultTextStyle(), normal);
    EXPECT_FALSE(SystemReportCapture::Contains("Error"));
}

// The HUD's tutorial hints find their typeface and texture by name once the lump is read: the typeface's style over
// the 16-pixel font, and the 256 x 256 picture from the cache's "Hud/".
TEST_F(SampleSystemLump, TheLumpGivesTheTutorialHintsTheirTypefaceAndTexture)
{
    CopyFromDisc("Lumps/Custom.SystemOnline.core");
    for (const char* font : {"sans16", "sans24"})
    {
        CopyFromDisc(std::string("Fonts/") + font + ".ctx");
        CopyFromDisc(std::string("Fonts/") + font + ".ini");
    }
    CopyFromDisc("Hud/hud_tutorial.ctx");
    Counted<GameSystem> application(CreateApplication());
    application->Start();
    ObjectDatabase* database = gGlobalContext.mDatabase;
    ASSERT_NE(database, nullptr);
    auto* typeface =
        RttiCast<Typeface>(database->FindObject(&Typeface::StaticClassDescriptor, String("tutorial"), String(), true));
    ASSERT_NE(typeface, nullptr);
    TypefaceStyle* style = Typeface::FindStyle(typeface, String("normal"));
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->GetFont(), nullptr);
    EXPECT_EQ(style->GetFont()->GetGlyphs().mLineHeight, 19.0f);
    auto* texture = RttiCast<Texture>(
        database->FindObject(&Texture::StaticClassDescriptor, String("hud_tutorial"), String(), true));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->Load());
    ASSERT_NE(texture->GetHwTexture(), nullptr);
    EXPECT_EQ(texture->GetHwTexture()->GetWidth(), 256);
    EXPECT_EQ(texture->GetHwTexture()->GetHeight(), 256);
    EXPECT_FALSE(SystemReportCapture::Contains("Error"));
}
} // namespace
