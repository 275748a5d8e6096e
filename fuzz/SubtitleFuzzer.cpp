// Subtitle timing files: any bytes loaded as a movie's ".tts" file against a "Cutscenes" topic whose texts carry
// markup and line breaks must keep the lines whose six times, "NTP " and key are sound and skip the rest with a
// report, never read outside the file; the lines are then laid out at times the input's last bytes choose and at
// every line's own start and end, in a test typeface. Nothing may be left behind.

#include "base/containers/Counted.h"
#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistry.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/text/QJLocalizer.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/simpletext/SimpleTextWriter.h"
#include "ui/UILibrary.h"
#include "ui/movie/Subtitles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
MemoryFileDevice* gSource = nullptr;
// Kept for the program's life.
Counted<QJLocalizer> gLocalizer;
Counted<Typeface> gTypeface;
Counted<Font> gFont;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    auto* appdir = new MemoryFileDevice("appdir:");
    gSource = new MemoryFileDevice("source:");
    if (!FileSystem::Mount("appdir:", appdir, false) || !FileSystem::Mount("source:", gSource, false))
    {
        std::abort();
    }
    RegisterUI();
    appdir->SetFile("Localized/English/Cutscenes/SimpleText.dat",
                    simpletext::Encode({{"Plain", "Over the hill"},
                                        {"Break", "First|Second"},
                                        {"Breaks", "|a||b|"},
                                        {"Markup", "<b>bold</b> <line align=right>right</line> &lt;"},
                                        {"Broken", "<line align=center <b> </line></line>|<"},
                                        {"Button", "Press <button=cross> or <func=Reload>|now"},
                                        {"Long", std::string(600, 'w') + "|" + std::string(300, 'x')}}));
    gLocalizer.Reset(new QJLocalizer());
    gLocalizer->SetLanguageName(String("English"));
    if (!gLocalizer->LoadStrings(String("Cutscenes")))
    {
        std::abort();
    }
    // The test font: every glyph 7 pixels wide and 14 high (kept for the program's life).
    gFont.Reset(new Font());
    Font* font = gFont.Get();
    constexpr int kGlyphs = 96;
    FontGlyph table[kGlyphs] = {};
    for (FontGlyph& glyph : table)
    {
        glyph = {0, 0, 7, 0, int16_t(7 * 256)};
    }
    Font::SetGlyphs(font->GetGlyphs(), table, kGlyphs, 14);
    gTypeface.Reset(new Typeface());
    auto* style = new TypefaceStyle();
    style->SetName(String("normal"));
    style->SetFont(font);
    gTypeface->AddStyle(style);
}

float TimeFrom(const uint8_t* bytes)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof(word));
    float t = 0.0f;
    std::memcpy(&t, &word, sizeof(t));
    return t;
}

int RunInput(const uint8_t* data, size_t size)
{
    gSource->SetFile("Movies/Fuzz.tts", std::string(reinterpret_cast<const char*>(data), size));
    Subtitles subtitles(gLocalizer.Get(), String("Movies/Fuzz"), gTypeface.Get());
    const Subtitles::Area area{16.0f, 16.0f, 496.0f, 432.0f};
    for (const Subtitles::Line& line : subtitles.GetLines())
    {
        if (!std::isfinite(line.mStart) || !std::isfinite(line.mEnd) || line.mStart < 0.0f || line.mEnd < line.mStart)
        {
            std::abort();
        }
        subtitles.Draw(area, line.mStart, 1.0f);
        subtitles.Draw(area, line.mEnd, 1.25f);
    }
    for (size_t at = size >= 16 ? size - 16 : size; at + 4 <= size; at += 4)
    {
        subtitles.Draw(area, TimeFrom(data + at), 1.0f);
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gSource == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
