/*
 * Keeps the caption's markup from the moment it is set, but builds the font, typeface and styles
 * only in the first Draw. A non-null mTypeface marks that as done: until then SetText only stores
 * the markup, and afterwards it also passes it on to mText.
 */
#include "tools/sceneview/SceneCaption.h"

#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "render/RenderPass.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"

namespace
{
constexpr float kShadowOffset = 1.0f;

void AddStyle(Typeface* typeface, Font* font, const char* name, uint32_t colour)
{
    TypefaceStyle* style = new TypefaceStyle();
    style->SetName(name);
    style->SetFont(font);
    style->mColour = Colour(colour);
    style->mShadowColour = Colour(SceneCaption::kShadow);
    style->mShadowOffset = Vector2(kShadowOffset, kShadowOffset);
    typeface->AddStyle(style);
}
} // namespace

DROVMARK_DEFINE_CLASS(SceneCaption, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Caption");
    // The text names a setter because a bare write to mMarkup would not reach mText once the
    // typeface exists; the place needs none, as Draw reads it afresh each time.
    DROVMARK_ATTRIBUTE(StringAttribute, "Text", DROVMARK_MEMBER_SETTER(mMarkup, SetText), String());
    DROVMARK_ATTRIBUTE(Vector2Attribute, "Place", DROVMARK_MEMBER(mPlace), Vector2(0.0f, 0.0f));
}

SceneCaption::SceneCaption() = default;

SceneCaption::~SceneCaption()
{
    // The text lets go of the typeface before the typeface and the font go.
    mText.SetTypeface(nullptr);
}

void SceneCaption::SetText(const String& text, int)
{
    mMarkup = text;
    if (mTypeface != nullptr)
    {
        mText.SetText(mMarkup);
    }
}

void SceneCaption::Draw()
{
    if (mTypeface == nullptr)
    {
        mFont.Reset(new Font());
        // A failed load does not stop the set-up, so mTypeface is still set and later draws
        // neither try again nor repeat the report.
        if (!mFont->LoadBuiltIn())
        {
            ReportUnder("Scene", "The built-in font did not load: the caption draws no text");
        }
        mTypeface.Reset(new Typeface());
        AddStyle(mTypeface.Get(), mFont.Get(), "plain", kPlain);
        AddStyle(mTypeface.Get(), mFont.Get(), "amber", kAmber);
        AddStyle(mTypeface.Get(), mFont.Get(), "sky", kSky);
        mText.SetParser(&mParser);
        mText.SetTypeface(mTypeface.Get());
        mText.SetStyle("plain");
        mText.SetText(mMarkup);
    }
    RenderPass::ResetRenderState();
    mText.Draw(Colour(0xFFFFFFFFu), mPlace.x, mPlace.y, 1.0f, 1.0f);
}
