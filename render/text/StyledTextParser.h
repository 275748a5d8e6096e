#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/math/Vector.h"
#include "render/text/StyledText.h"

#include <cstdint>

// Turns marked-up text into a TextLayout. The markup: style tags named after the typeface's styles (<bold>..</bold>,
// names without regard to case), the <line> tag (attributes align=left|center|right and vspacing=N) that starts a new
// line, and the entities &lt; &gt; &amp; &quot;. Source line breaks only count for error positions. With a maximum
// width, words wrap after the last space that still fits. Parsing stops at the first error, which records the line,
// column, message and source line. Text comes from data: every read is bounded by the text's end. Derived parsers add
// tags through HandleTag and the protected helpers. Main thread only.

class Font;
struct FontGlyphs;
class Typeface;
class TypefaceStyle;

struct AttributePair
{
    String mName;
    String mValue;
};

struct MarkupError
{
    int32_t mLine = -1;
    int32_t mColumn = -1;
    String mMessage;
    String mSourceLine;
};

class StyledTextParser
{
public:
    StyledTextParser() = default;
    StyledTextParser(const StyledTextParser&) = delete;
    StyledTextParser& operator=(const StyledTextParser&) = delete;
    virtual ~StyledTextParser() = default;

    bool Parse(const String& text, Typeface* typeface, const String& defaultStyle, float maxWidth);

    const TextLayout& GetResult() const { return mResult; }
    const MarkupError& GetError() const { return mError; }

protected:
    // Style tags: opening pushes the style, closing pops it (it must be the current one, and not the default).
    virtual bool HandleTag(const Array<AttributePair>& attributes, const String& name, bool closing);

    // The attribute's value (name without regard to case); a missing one is an error unless optional.
    bool FindAttribute(const Array<AttributePair>& attributes, const String& name, String& value, bool optional);
    // spec is a name, or "name=choice|choice|...": result is the choice's index, or the value as an integer (base
    // prefixes as in C). An empty value leaves result as it is.
    bool ParseAttributeValue(const Array<AttributePair>& attributes, const char* spec, int& result, bool optional);
    void FlushText();
    void EmitRun(Colour colour, const Vector2& offset, const String& text, Font* font, Colour shadowColour,
                 const Vector2& shadowOffset, float width);
    // Records the error at the current position; always false.
    bool ReportError(const String& message);

    bool AtEnd() const { return mPosition >= mEnd; }
    bool Peek(char& c);
    void Advance();
    bool ReadChar(char& c);
    // Reads up to (not over) one of the delimiters or a zero byte.
    bool ReadUntil(const char* delimiters, String& out);
    bool SkipSpaces();

    TypefaceStyle* GetCurrentStyle() const;
    const FontGlyphs& CurrentGlyphs() const;

private:
    void NewSourceLine(char c);
    bool ParseTag();
    bool ParseEntity();
    bool HandleLineTag(const Array<AttributePair>& attributes, bool closing);
    void AddChar(char c);
    void FlushLine();
    TextLine& LastLine();
    void AppendLine(uint8_t alignment, float height);

    Typeface* mTypeface = nullptr;
    String mSource;
    const char* mStart = nullptr;
    const char* mPosition = nullptr;
    const char* mEnd = nullptr;
    float mMaxWidth = kNoWrapWidth;
    Array<TypefaceStyle*> mStyleStack;
    int32_t mLine = 1;
    int32_t mColumn = 1;
    const char* mLineStart = nullptr;
    MarkupError mError;
    TextLayout mResult;
    float mPenX = 0.0f;
    String mPending;
    String mBreak;
};
