/*
 * Describes typefaces and their styles to the object system and looks styles up by name. The class
 * descriptions bind attributes straight to members, so loaded data fills the fields and the style
 * list without passing through the setters. The list's references are counted by hand: AddStyle
 * adds through AddCounted and the destructor gives back through ReleaseCounted.
 */
#include "render/text/Typeface.h"

#include "core/object/AttributeTypes.h"
#include "core/object/CountedLists.h"
#include "render/text/Font.h"

DROVMARK_DEFINE_CLASS(TypefaceStyle, Resource)
{
    DROVMARK_CLASS_FLAGS(TypefaceStyle::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Font", Font, DROVMARK_MEMBER(mFont));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("ImageMap", Font, DROVMARK_MEMBER(mImageMap));
    DROVMARK_ATTRIBUTE(Vector2Attribute, "ImageMapOffset", DROVMARK_MEMBER(mImageMapOffset), Vector2(0.0f, 0.0f));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(0xFFFFFFFFu));
    DROVMARK_ATTRIBUTE_CATEGORY("Shadow");
    DROVMARK_ATTRIBUTE(Vector2Attribute, "Offset", DROVMARK_MEMBER(mShadowOffset), Vector2(0.0f, 0.0f));
    DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mShadowColour), Colour(0xFFFFFFFFu));
}

DROVMARK_DEFINE_CLASS(Typeface, Resource)
{
    DROVMARK_CLASS_FLAGS(Typeface::kClassFlags);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Styles", TypefaceStyle, DROVMARK_MEMBER(mStyles));
}

// Out of line, where Font is complete.
TypefaceStyle::~TypefaceStyle() = default;

void TypefaceStyle::SetFont(Font* font)
{
    mFont.Reset(font);
}

Typeface::~Typeface()
{
    // Destroying an array of bare pointers would not give the references back, so this must run
    // first.
    ReleaseCounted(mStyles);
}

TypefaceStyle* Typeface::FindStyle(const Typeface* typeface, const String& name)
{
    if (typeface == nullptr)
    {
        return nullptr;
    }
    for (TypefaceStyle* style : typeface->mStyles)
    {
        // Null entries in the list are skipped. With two styles named "Bold" and "BOLD", the
        // earlier one is found.
        if (style != nullptr && style->GetName().GetLength() == name.GetLength() && style->GetName().EqualsNoCase(name))
        {
            return style;
        }
    }
    return nullptr;
}

void Typeface::AddStyle(TypefaceStyle* style)
{
    AddCounted(mStyles, style);
}
