#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"

#include <cstdint>

// Styled text: a string with markup, a typeface and a default style, laid out lazily by a markup parser into lines
// of runs (pieces of one style) and drawn at a position or aligned in a rectangle. A setter that changes what the
// layout depends on marks it dirty; the next draw or GetLayout rebuilds it, and a failed parse keeps the old layout.
// Main thread only.

class Font;
class Typeface;
class StyledTextParser;

constexpr float kNoWrapWidth = 3.4028235e38f;

struct TextRun
{
    Colour mColour;
    float mWidth = 0.0f;
    Vector2 mOffset;
    String mText;
    // The style holds the font.
    Font* mFont = nullptr;
    Colour mShadowColour;
    Vector2 mShadowOffset;
};

enum TextAlignment : uint8_t
{
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignRight = 2,
};

struct TextLine
{
    Array<TextRun> mRuns;
    float mWidth = 0.0f;
    // The line's extra spacing until it is closed, then that plus its tallest font.
    float mHeight = 0.0f;
    uint8_t mAlignment = kAlignLeft;
};

struct TextLayout
{
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    Array<TextLine> mLines;
};

struct TextRect
{
    float mLeft;
    float mTop;
    float mRight;
    float mBottom;
};

// Each byte of a times the same byte of b, over 256.
Colour ModulateColour(Colour a, Colour b);

class StyledText
{
public:
    StyledText() = default;
    virtual ~StyledText();

    virtual void Draw(Colour colour, float x, float y, float scale, float xScale);
    virtual void DrawInRect(const TextRect& rect, Colour colour, float scale, float xScale);
    virtual void SetParser(StyledTextParser* parser) { mParser = parser; }
    virtual void SetTypeface(Typeface* typeface);
    virtual bool SetText(const String& text);
    virtual bool SetStyle(const String& style);
    virtual bool SetMaxWidth(float width);
    // Rebuilds a dirty layout through the parser; the parse result, false when clean or without a parser.
    virtual bool UpdateLayout();

    const TextLayout& GetLayout();
    bool IsDirty() const { return mDirty != 0; }
    // The next draw or layout query formats the text again (its typeface's fonts or the texts it refers to changed).
    void Invalidate() { mDirty = 1; }

    // Draws a layout from the rectangle's top; alignment uses its left and right edges. Nothing is clipped.
    static void Render(const TextLayout& layout, const TextRect& rect, Colour colour, float scale, float xScale);
    // Where a line starts: the rectangle's left edge, or centred or right-aligned at its drawn width.
    static float LineLeft(const TextLine& line, const TextRect& rect, float xScale);

protected:
    // For derived texts that copy themselves: the text, style, typeface, width, parser and layout.
    StyledText(const StyledText& other);
    StyledText& operator=(const StyledText& other);

private:
    uint8_t mDirty = 0;
    TextLayout mLayout;
    float mMaxWidth = kNoWrapWidth;
    StyledTextParser* mParser = nullptr;
    String mText;
    String mStyle;
    Counted<Typeface> mTypeface;
};
