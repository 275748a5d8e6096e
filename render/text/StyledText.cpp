/*
 * Keeps a text's inputs beside a cached layout and draws from that cache. Setters compare before
 * they store, so setting an equal value costs no new parse. Drawing or asking for the layout first
 * runs UpdateLayout, which hands text, typeface, style and width to the parser and copies its
 * result. Render then walks the lines and runs with a pen; it is static and reads the layout it is
 * given, not the object's own.
 */
#include "render/text/StyledText.h"

#include "render/core/HwRenderer.h"
#include "render/text/Font.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"

namespace
{
constexpr float kTextDepth = 1.0f;

void DrawRun(const TextRun& run, Colour colour, float x, float y, float scale)
{
    // A run without a font draws nothing, yet Render still moves the pen by its width.
    if (run.mFont == nullptr)
    {
        return;
    }
    const FontGlyphs& glyphs = run.mFont->GetGlyphs();
    Font::DrawText(run.mText.GetText(), glyphs, colour, true, x, y, kTextDepth, scale * glyphs.mLineHeight);
}
} // namespace

Colour ModulateColour(Colour a, Colour b)
{
    // The shift truncates, so two full bytes fall just short of full: 255 * 255 = 65025, and 65025
    // >> 8 = 254. A zero on either side gives zero.
    auto scale = [](uint8_t p, uint8_t q) { return uint8_t((uint32_t(p) * uint32_t(q)) >> 8); };
    return Colour(scale(a.GetRed(), b.GetRed()), scale(a.GetGreen(), b.GetGreen()), scale(a.GetBlue(), b.GetBlue()),
                  scale(a.GetAlpha(), b.GetAlpha()));
}

StyledText::~StyledText() = default;
// The parser pointer is copied, so both texts then parse through the same parser. The dirty flag
// goes along, so a copy of a stale text rebuilds its own layout.
StyledText::StyledText(const StyledText& other) = default;
StyledText& StyledText::operator=(const StyledText& other) = default;

void StyledText::SetTypeface(Typeface* typeface)
{
    if (mTypeface.Reset(typeface))
    {
        mDirty = 1;
    }
}

bool StyledText::SetText(const String& text)
{
    if (!(text == mText))
    {
        mText = text;
        mDirty = 1;
    }
    return true;
}

bool StyledText::SetStyle(const String& style)
{
    if (!(style == mStyle))
    {
        mStyle = style;
        mDirty = 1;
    }
    return true;
}

bool StyledText::SetMaxWidth(float width)
{
    if (width != mMaxWidth)
    {
        mMaxWidth = width;
        mDirty = 1;
    }
    return true;
}

bool StyledText::UpdateLayout()
{
    // Without a parser the flag stays set, so the text is still laid out once a parser is there.
    if (mDirty == 0 || mParser == nullptr)
    {
        return false;
    }
    bool parsed = mParser->Parse(mText, mTypeface.Get(), mStyle, mMaxWidth);
    if (parsed)
    {
        mLayout = mParser->GetResult();
    }
    // Cleared after a failed parse too, so bad markup is parsed once per change and not again on
    // each draw.
    mDirty = 0;
    return parsed;
}

const TextLayout& StyledText::GetLayout()
{
    (void)UpdateLayout();
    return mLayout;
}

void StyledText::Draw(Colour colour, float x, float y, float scale, float xScale)
{
    (void)UpdateLayout();
    Render(mLayout, {x, y, x + mLayout.mWidth, y + mLayout.mHeight}, colour, scale, xScale);
}

void StyledText::DrawInRect(const TextRect& rect, Colour colour, float scale, float xScale)
{
    (void)UpdateLayout();
    Render(mLayout, rect, colour, scale, xScale);
}

float StyledText::LineLeft(const TextLine& line, const TextRect& rect, float xScale)
{
    if (line.mAlignment == kAlignCentre)
    {
        // With edges 0 and 200, a width of 100 and xScale 1 the line starts at 50; right-aligned
        // it would start at 100.
        return (rect.mRight + rect.mLeft - line.mWidth * xScale) * 0.5f;
    }
    if (line.mAlignment == kAlignRight)
    {
        return rect.mRight - line.mWidth * xScale;
    }
    return rect.mLeft;
}

void StyledText::Render(const TextLayout& layout, const TextRect& rect, Colour colour, float scale, float xScale)
{
    HwRenderer* renderer = HwRenderer::Get();
    float y = rect.mTop;
    for (const TextLine& line : layout.mLines)
    {
        float x = LineLeft(line, rect, xScale);
        for (const TextRun& run : line.mRuns)
        {
            x += run.mOffset.x;
            y += run.mOffset.y;
            if (run.mFont != nullptr && renderer != nullptr)
            {
                renderer->ApplyBlendMode(run.mFont->GetLayer());
            }
            // The shadow goes first so that the run's own text lands on top of it.
            if (run.mShadowColour.GetAlpha() != 0)
            {
                DrawRun(run, ModulateColour(colour, run.mShadowColour), x + run.mShadowOffset.x * xScale,
                        y + run.mShadowOffset.y * scale, scale);
            }
            DrawRun(run, ModulateColour(colour, run.mColour), x, y, scale);
            y -= run.mOffset.y;
            // The offset moves only this run: from x = 10 with offset 3, width 20 and xScale 2 it
            // is drawn at 13, and the next run starts at 50.
            x = x - run.mOffset.x + xScale * run.mWidth;
        }
        y += scale * line.mHeight;
    }
}
