#pragma once

#include "base/containers/Counted.h"
#include "render/text/StyledText.h"
#include "render/text/StyledTextParser.h"

// A styled, wrapped paragraph drawn with the built-in font over whatever the frame holds: three styles (white text
// with a dark drop shadow, amber and sky blue) in markup with a centred line, wrapped to a width.
class Font;
class Typeface;

class StyledParagraph
{
public:
    static constexpr uint32_t kAmber = 0xFFFFC020;
    static constexpr uint32_t kSky = 0xFF40C0FF;

    explicit StyledParagraph(float wrapWidth);
    ~StyledParagraph();
    StyledParagraph(const StyledParagraph&) = delete;
    StyledParagraph& operator=(const StyledParagraph&) = delete;

    void Draw(float x, float y);
    const TextLayout& GetLayout() { return mText.GetLayout(); }

private:
    Counted<Font> mFont;
    Counted<Typeface> mTypeface;
    StyledTextParser mParser;
    StyledText mText;
};
