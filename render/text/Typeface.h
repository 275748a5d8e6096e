#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// Typefaces: named sets of text styles. A style says which font draws its text, in what colour and with what drop
// shadow (drawn only when its colour's alpha is not 0); its name is also the markup tag that selects it. Both hold
// counted references to what they name. Main thread only.

class Font;

class TypefaceStyle : public Resource
{
    DROVMARK_DECLARE_CLASS(TypefaceStyle)

public:
    static constexpr uint32_t kClassFlags = 0x100;
    static constexpr uint32_t kObjectSize = 52;

    TypefaceStyle() = default;
    ~TypefaceStyle() override;

    uint32_t GetMemorySize() override { return kObjectSize; }

    // Takes a reference on the new font and gives up the old one.
    void SetFont(Font* font);
    Font* GetFont() const { return mFont.Get(); }
    Font* GetImageMap() const { return mImageMap.Get(); }

    // Written in place by their attributes; the image map is given back before the font, as it always was.
    Counted<Font> mFont;
    Counted<Font> mImageMap;
    Vector2 mImageMapOffset = Vector2(0.0f, 0.0f);
    Colour mColour = Colour(0xFFFFFFFFu);
    Vector2 mShadowOffset = Vector2(0.0f, 0.0f);
    Colour mShadowColour = Colour(0xFFFFFFFFu);
};

class Typeface : public Resource
{
    DROVMARK_DECLARE_CLASS(Typeface)

public:
    static constexpr uint32_t kClassFlags = 0x100;
    static constexpr uint32_t kObjectSize = 32;

    Typeface() = default;
    ~Typeface() override;

    uint32_t GetMemorySize() override { return kObjectSize; }

    // The first style whose name equals name without regard to case, or null.
    static TypefaceStyle* FindStyle(const Typeface* typeface, const String& name);
    static TypefaceStyle* GetStyle(const Typeface* typeface, const String& name) { return FindStyle(typeface, name); }

    // Takes a reference on the style.
    void AddStyle(TypefaceStyle* style);
    const Array<TypefaceStyle*>& GetStyles() const { return mStyles; }

    // Bare pointers that hold counted references: the reference-list attribute writes the list by offset, so it and
    // this class count them through CountedLists.h.
    Array<TypefaceStyle*> mStyles;
};
