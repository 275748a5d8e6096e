/*
 * Sets up a fixed piece of markup with its font, typeface and styles once, after which each Draw
 * only places it. The style names given to the typeface must match the tags in the markup, while
 * "plain" is chosen by name as the base style.
 */
#include "tools/rendersmoke/StyledParagraph.h"

#include "render/RenderPass.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"

#include <cstdio>

namespace
{
const char kMarkup[] = "<line align=center>The <amber>quick</amber> brown fox"
                       "<line>jumps over the <sky>lazy dog</sky> &amp; keeps on running until the line is "
                       "<amber>far too long</amber> to fit.";

void AddStyle(Typeface* typeface, Font* font, const char* name, uint32_t colour, uint32_t shadow)
{
    TypefaceStyle* style = new TypefaceStyle();
    style->SetName(name);
    style->SetFont(font);
    style->mColour = Colour(colour);
    style->mShadowColour = Colour(shadow);
    style->mShadowOffset = Vector2(1.0f, 1.0f);
    typeface->AddStyle(style);
}
} // namespace

StyledParagraph::StyledParagraph(float wrapWidth)
{
    mFont.Reset(new Font());
    if (!mFont->LoadBuiltIn())
    {
        // The text check then fails the run; this says why.
        std::fprintf(stderr, "rendersmoke: the built-in font did not load\n");
    }
    mTypeface.Reset(new Typeface());
    AddStyle(mTypeface.Get(), mFont.Get(), "plain", 0xFFFFFFFF, 0xFF000000);
    AddStyle(mTypeface.Get(), mFont.Get(), "amber", kAmber, 0xFF000000);
    // A shadow colour with zero alpha, unlike the opaque black of the other two styles.
    AddStyle(mTypeface.Get(), mFont.Get(), "sky", kSky, 0x00000000);
    // The parser is declared before the text, so it is destroyed after the text that was given its
    // address.
    mText.SetParser(&mParser);
    mText.SetTypeface(mTypeface.Get());
    mText.SetStyle("plain");
    mText.SetMaxWidth(wrapWidth);
    mText.SetText(kMarkup);
}

StyledParagraph::~StyledParagraph()
{
    // The text lets go of the typeface before the typeface and the font go.
    mText.SetTypeface(nullptr);
}

void StyledParagraph::Draw(float x, float y)
{
    // Clears what an earlier draw in the same frame, such as the 3D shape, has set.
    RenderPass::ResetRenderState();
    mText.Draw(Colour(0xFFFFFFFFu), x, y, 1.0f, 1.0f);
}
