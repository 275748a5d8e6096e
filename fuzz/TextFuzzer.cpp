// Font descriptions and styled-text markup from outside, together: the input is split at its first zero byte into a
// ".ini" glyph description and the markup, which is laid out with the font the description made (and, in another
// pass, read as a binary glyph table). Nothing may crash, read past the text or leave a layout that breaks its rules.

#include "base/files/FileSystem.h"
#include "base/files/IniFile.h"
#include "base/files/MemoryBufferStream.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ObjectReferenceTracker.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "render/text/Font.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

// Aborts instead of using assert, so a broken rule ends the process even in a build with NDEBUG
// and the fuzzer keeps the input.
void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

MemoryFileDevice* gDevice = nullptr;

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("mem:");
    Check(FileSystem::Mount("mem:", gDevice, false));
}

// Compares floats with no tolerance, so the sums start at zero and run in list order, the order
// the layout's own totals must match to the last bit. A NaN width or height fails too, and a
// layout without lines must have height 0.
void CheckLayout(const TextLayout& layout, float maxWidth)
{
    float height = 0.0f;
    for (const TextLine& line : layout.mLines)
    {
        Check(line.mAlignment <= kAlignRight);
        float width = 0.0f;
        for (const TextRun& run : line.mRuns)
        {
            width += run.mWidth;
        }
        Check(width == line.mWidth);
        Check(line.mWidth <= layout.mWidth);
        height += line.mHeight;
    }
    Check(height == layout.mHeight);
    (void)maxWidth;
}

int RunInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(data, 0, size);
    // The bytes "ab", 0, "cd" give split 2, description "ab" and markup "cd". Without a zero byte
    // the whole input is the description and the markup is empty.
    size_t split = zero ? size_t(static_cast<const uint8_t*>(zero) - data) : size;
    std::string description(text, split);
    std::string markup = split < size ? std::string(text + split + 1, size - split - 1) : std::string();

    ObjectReferenceTracker::Reset();
    Font* font = new Font();
    // This function's own reference, kept because the font is shared by three styles and its
    // glyphs are read through a plain reference below.
    font->AddRef();
    gDevice->SetFile("font.ini", description);
    IniFile ini;
    // A description that fails to load is no failure here: the checks below then run on the glyphs
    // of a new font.
    if (ini.Load(PathString("mem:font.ini")))
    {
        Font::ParseGlyphFile(font->GetGlyphs(), ini);
    }
    const FontGlyphs& glyphs = font->GetGlyphs();
    Check(glyphs.mMaxChar >= kFontFirstCode - 1 && glyphs.mMaxChar <= kFontLastCode);
    for (int i = 1; i < glyphs.mKerning.GetCount(); ++i)
    {
        const KerningPair& a = glyphs.mKerning[i - 1];
        const KerningPair& b = glyphs.mKerning[i];
        // Pairs are ordered by signed character, so 0xE9 (-23) comes before 'A' (65). Equal
        // neighbours are allowed.
        Check(int8_t(a.mFirst) < int8_t(b.mFirst) || (a.mFirst == b.mFirst && int8_t(a.mSecond) <= int8_t(b.mSecond)));
        // A lookup must find a pair with a nonzero adjustment. Neighbours with the same two
        // characters are exempt, since the lookup may answer with the other one.
        Check(Font::GetKerning(glyphs, char(b.mFirst), char(b.mSecond)) != 0 || b.mAdjustment == 0 ||
              (a.mFirst == b.mFirst && a.mSecond == b.mSecond));
    }
    float width = Font::GetTextWidth(glyphs, String(markup.c_str(), int(markup.size())), true);
    // False only for NaN.
    Check(width == width);

    Typeface* typeface = new Typeface();
    typeface->AddRef();
    const char* names[] = {"plain", "b", "i"};
    for (const char* name : names)
    {
        TypefaceStyle* style = new TypefaceStyle();
        style->SetName(String(name));
        style->SetFont(font);
        typeface->AddStyle(style);
    }
    {
        StyledTextParser parser;
        String source(markup.c_str(), int(markup.size()));
        const float widths[] = {kNoWrapWidth, 40.0f, 0.0f};
        // One parser serves the three widths, so state left by one pass would show in the next. At
        // width 0 no glyph with a positive width fits on a line.
        for (float maxWidth : widths)
        {
            if (parser.Parse(source, typeface, String("plain"), maxWidth))
            {
                CheckLayout(parser.GetResult(), maxWidth);
            }
            else
            {
                // A refused markup must say why, with a line number counted from 1.
                Check(parser.GetError().mLine >= 1 && parser.GetError().mMessage.GetLength() > 0);
            }
        }
    }

    // The same bytes as a binary glyph table.
    MemoryBufferStream stream(false, const_cast<uint8_t*>(data), uint32_t(size));
    FontGlyphs binary;
    if (Font::ReadGlyphs(stream, binary))
    {
        Check(binary.mMaxChar <= kFontLastCode);
        // The result is dropped; the call matters because it looks up letters, a tab and a
        // neighbouring pair in a table made from arbitrary bytes.
        Font::GetTextWidth(binary, "AV\tx", true);
    }
    // The typeface goes first because its styles use the font; both go before the tracker is
    // destroyed and before the heap check ends.
    typeface->Release();
    font->Release();
    ObjectReferenceTracker::Destroy();
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        // Runs outside the heap check, so the system and device that stay for the program's life
        // don't count as leaks.
        Setup();
        ready = true;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
