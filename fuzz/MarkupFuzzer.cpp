// Menu texts from scripts: any bytes, split at the first zero byte into a marked-up text and a second text, go through
// the localized-text expansion and the game's markup parser (a fixed-width test font, a picture font and a player
// profile whose bindings the input also sets), wrapped at a width the input picks; the second text is read as a colour
// text and as a key name. A parse succeeds or stops with the parser's record; a refused colour text leaves the colour
// as it was, a key name found names its code again; nothing is read outside the texts, and nothing is left behind.

#include "base/system/ApplicationVersion.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/control/ControllerBindings.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/text/QJLocalizer.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "ui/UILibrary.h"
#include "ui/text/GameStyledTextParser.h"
#include "ui/widgets/MenuWidgetStyle.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
Counted<Typeface>* gTypeface = nullptr;
Counted<PlayerProfile>* gProfile = nullptr;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

PlayerProfile* FuzzProfile()
{
    return gProfile->Get();
}

void FixedFont(Font& font, int width, int height)
{
    constexpr int kGlyphs = 96;
    FontGlyph table[kGlyphs] = {};
    for (FontGlyph& glyph : table)
    {
        glyph = {0, 0, uint8_t(width), 0, int16_t(width * 256)};
    }
    Font::SetGlyphs(font.GetGlyphs(), table, kGlyphs, height);
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    RegisterUI();
    // The fonts, the typeface and the profile live for the whole run; each input's work starts from them.
    gTypeface = new Counted<Typeface>(new Typeface());
    Font* text = new Font();
    Font* pictures = new Font();
    FixedFont(*text, 6, 16);
    FixedFont(*pictures, 20, 20);
    for (const char* name : {"normal", "header"})
    {
        TypefaceStyle* style = new TypefaceStyle();
        style->SetName(String(name));
        style->SetFont(text);
        style->mImageMap = Counted<Font>(pictures);
        (*gTypeface)->AddStyle(style);
    }
    gProfile = new Counted<PlayerProfile>(new PlayerProfile());
    (*gProfile)->Initialize(String("Fuzz"), 1);
    GameStyledTextParser::PlayerSource source;
    source.mProfile = &FuzzProfile;
    (void)GameStyledTextParser::SetPlayerSource(source);
}

int RunInput(const uint8_t* data, size_t size)
{
    if (size < 4)
    {
        return 0;
    }
    // The first bytes pick the wrap width, the region and one binding of the profile.
    const float width = data[0] == 0 ? -1.0f : float(data[0]) * 2.0f;
    gApplicationVersion.mRegion = data[1] % 3;
    int32_t bindings[ProfileRecordLayout::kBindingCount];
    (*gProfile)->GetRecord()->GetBindings(bindings);
    bindings[data[2] % ProfileRecordLayout::kBindingCount] = int32_t(int8_t(data[3]));
    (*gProfile)->GetRecord()->SetBindings(bindings);
    data += 4;
    size -= 4;
    const void* zero = std::memchr(data, 0, size);
    const size_t split = zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    const String markup(reinterpret_cast<const char*>(data), int(split));
    const String second =
        split < size ? String(reinterpret_cast<const char*>(data + split + 1), int(size - split - 1)) : String();

    GameStyledTextParser& parser = GetGameStyledTextParser();
    const String expanded = ExpandLocalizedText(markup);
    if (parser.Parse(expanded, gTypeface->Get(), String("normal"), width))
    {
        for (const TextLine& line : parser.GetResult().mLines)
        {
            if (!(line.mWidth >= 0.0f))
            {
                std::abort();
            }
        }
    }
    Colour colour(0x12345678u);
    if (!ParseColourText(second, colour) && colour.GetValue() != 0x12345678u)
    {
        // A refused colour text leaves the colour as it was.
        std::abort();
    }
    const int32_t code = ControllerBindings::KeyNameToCode(second);
    if (code != ControllerBindings::kInvalidKey && !ControllerBindings::KeyCodeToName(code).EqualsNoCase(second))
    {
        std::abort();
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gTypeface == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
