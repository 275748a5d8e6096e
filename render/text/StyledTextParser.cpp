/*
 * Turns markup into lines of styled runs in one pass over the characters. Text gathers in mPending
 * until a style change, a wrap or the end of a line makes FlushText emit it as a run in the style
 * on top of the stack. FlushLine then settles the width and height of the last line, so it has to
 * run before the next AppendLine makes another line the last. A failing step records its error
 * through ReportError and returns false, which Parse passes on at once.
 */
#include "render/text/StyledTextParser.h"

#include "render/text/Font.h"
#include "render/text/Typeface.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
const char kLineTag[] = "line";
// The choices must stay in the order of TextAlignment, because the index of the matching one
// becomes the alignment: center is at index 1, which is kAlignCentre. A spec without '=' is read
// as a number instead.
const char kAlignSpec[] = "align=left|center|right";
const char kSpacingSpec[] = "vspacing";
const char kBlanks[] = " \t";

struct Entity
{
    const char* mName;
    char mCharacter;
};
constexpr Entity kEntities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}};

String Quoted(const String& text)
{
    String out("\"");
    out += text;
    out += "\"";
    return out;
}

float LineHeightOf(const Font* font)
{
    return font != nullptr ? font->GetGlyphs().mLineHeight : 0.0f;
}

const FontGlyphs& NoGlyphs()
{
    static const FontGlyphs empty = []
    {
        FontGlyphs glyphs;
        // A highest code one below the first leaves the range of codes empty.
        glyphs.mMaxChar = kFontFirstCode - 1;
        return glyphs;
    }();
    return empty;
}
} // namespace

bool StyledTextParser::Parse(const String& text, Typeface* typeface, const String& defaultStyle, float maxWidth)
{
    mTypeface = typeface;
    mSource = text;
    // The cursor and line pointers run through mSource, so it must not change until the parse is
    // over.
    mStart = mSource.GetText();
    mPosition = mStart;
    mEnd = mStart + mSource.GetLength();
    mMaxWidth = maxWidth;
    mPenX = 0.0f;
    mLine = 1;
    mColumn = 1;
    mLineStart = mStart;
    mPending = String();
    mBreak = String();
    mStyleStack.Clear(true);
    mError = MarkupError();
    if (Typeface::GetStyle(typeface, defaultStyle) == nullptr)
    {
        String message("Can't find default style ");
        message += Quoted(defaultStyle);
        return ReportError(message);
    }
    // Puts the default style at the bottom of the stack. mPending was emptied above, so the flush
    // inside adds nothing to the previous result.
    if (!HandleTag(Array<AttributePair>(), defaultStyle, false))
    {
        return false;
    }
    // From here on a failure leaves mResult partly built, so it is to be used only when Parse
    // returns true.
    mResult.mLines.Clear(true);
    AppendLine(kAlignLeft, 0.0f);
    while (!AtEnd())
    {
        char c = 0;
        (void)ReadChar(c);
        switch (c)
        {
            case '\r':
            case '\n':
                // A source line break only moves the position for error messages. It adds no text;
                // new output lines come from the line tag or from wrapping.
                NewSourceLine(c);
                break;
            case '<':
                if (!ParseTag())
                {
                    return false;
                }
                break;
            case '&':
                if (!ParseEntity())
                {
                    return false;
                }
                break;
            case ' ':
                mPending += ' ';
                // The break point lies after the space, so a wrapped line keeps that space at its
                // end. Spaces skip the width test and cannot cause a wrap themselves.
                mBreak = mPending;
                break;
            default:
                AddChar(c);
                break;
        }
    }
    // The last line has no width or height until it is closed, so this must come before the sums.
    // Empty text ends with no lines and a size of zero.
    FlushLine();
    mResult.mWidth = 0.0f;
    mResult.mHeight = 0.0f;
    for (const TextLine& line : mResult.mLines)
    {
        mResult.mWidth = std::max(mResult.mWidth, line.mWidth);
        mResult.mHeight += line.mHeight;
    }
    return true;
}

void StyledTextParser::NewSourceLine(char c)
{
    ++mLine;
    if (!AtEnd())
    {
        char next = *mPosition;
        // A mixed pair counts as one line break, while two equal characters count as two: "\r\n"
        // adds one line, "\n\n" adds two.
        if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))
        {
            ++mPosition;
        }
    }
    mColumn = 1;
    mLineStart = mPosition;
}

bool StyledTextParser::ParseTag()
{
    char c = 0;
    // The opening '<' has been consumed already; text that ends inside a tag fails here or in one
    // of the reads below.
    if (!Peek(c))
    {
        return false;
    }
    bool closing = c == '/';
    if (closing)
    {
        Advance();
    }
    String name;
    if (!ReadUntil(" >", name) || !SkipSpaces())
    {
        return false;
    }
    Array<AttributePair> attributes;
    for (;;)
    {
        if (!Peek(c))
        {
            return false;
        }
        if (c == '>')
        {
            Advance();
            break;
        }
        AttributePair pair;
        // Every pass consumes at least the delimiter after the name, so a stray byte cannot stall the loop.
        if (!ReadUntil("=", pair.mName) || !ReadChar(c) || !SkipSpaces() || !ReadUntil(" >", pair.mValue) ||
            !SkipSpaces())
        {
            return false;
        }
        // For "align = center" the name is read up to '=' with its trailing blank, which is cut
        // here. The value ends at the first space or '>', so it can hold neither.
        pair.mName.Trim(kBlanks);
        pair.mValue.Trim(kBlanks);
        attributes.Add(pair);
    }
    // Styles and <line> go without regard to case; derived parsers see the name as written, as their tags do not.
    if (name.GetLength() == String(kLineTag).GetLength() && name.EqualsNoCase(String(kLineTag)))
    {
        return HandleLineTag(attributes, closing);
    }
    return HandleTag(attributes, name, closing);
}

bool StyledTextParser::ParseEntity()
{
    String name;
    char c = 0;
    if (!ReadUntil(";", name) || !ReadChar(c))
    {
        return false;
    }
    for (const Entity& entity : kEntities)
    {
        if (name == String(entity.mName))
        {
            // The character goes straight into the pending text, so an escaped '<' is never taken
            // for the start of a tag.
            mPending += entity.mCharacter;
            return true;
        }
    }
    String message("Unknown character ");
    message += Quoted(name);
    return ReportError(message);
}

bool StyledTextParser::HandleLineTag(const Array<AttributePair>& attributes, bool closing)
{
    // A closing line tag is accepted and has no effect; the opening one alone starts a line.
    if (closing)
    {
        return true;
    }
    // Closes the line in progress before the new one is appended. The defaults below stand for
    // attributes that are absent.
    FlushLine();
    int alignment = kAlignLeft;
    int spacing = 0;
    if (!ParseAttributeValue(attributes, kAlignSpec, alignment, true) ||
        !ParseAttributeValue(attributes, kSpacingSpec, spacing, true))
    {
        return false;
    }
    AppendLine(uint8_t(alignment), float(spacing));
    return true;
}

bool StyledTextParser::HandleTag(const Array<AttributePair>&, const String& name, bool closing)
{
    TypefaceStyle* style = Typeface::GetStyle(mTypeface, name);
    if (style == nullptr)
    {
        String message("Unknown tag <");
        message += name;
        message += ">, not a built-in tag or style";
        return ReportError(message);
    }
    if (!closing)
    {
        // Text gathered so far belongs to the outer style, so it must be emitted before the new
        // style covers it.
        FlushText();
        mStyleStack.Add(style);
        return true;
    }
    TypefaceStyle* top = GetCurrentStyle();
    String topName = top != nullptr ? top->GetName() : String();
    // Tags must nest: only the innermost open style can be closed.
    if (!topName.EqualsNoCase(name) || topName.GetLength() != name.GetLength())
    {
        String message("Unexpected tag </");
        message += name;
        message += ">, currently in tag <";
        message += topName;
        message += ">";
        return ReportError(message);
    }
    // The bottom entry is the default style and is never popped, so text after the last closing
    // tag still has a style.
    if (mStyleStack.GetCount() > 1)
    {
        // Flush before the pop, as FlushText takes its colours and font from the top of the stack.
        FlushText();
        mStyleStack.SetCount(mStyleStack.GetCount() - 1);
        return true;
    }
    String message("Unexpected tag </");
    message += name;
    message += ">, tag stack is empty";
    return ReportError(message);
}

bool StyledTextParser::FindAttribute(const Array<AttributePair>& attributes, const String& name, String& value,
                                     bool optional)
{
    for (const AttributePair& pair : attributes)
    {
        if (pair.mName.GetLength() == name.GetLength() && pair.mName.EqualsNoCase(name))
        {
            // The first match wins when an attribute is repeated.
            value = pair.mValue;
            return true;
        }
    }
    // Success with value left untouched; ParseAttributeValue then sees an empty value and keeps
    // the caller's default.
    if (optional)
    {
        return true;
    }
    String message("Expecting attribute ");
    message += Quoted(name);
    return ReportError(message);
}

bool StyledTextParser::ParseAttributeValue(const Array<AttributePair>& attributes, const char* spec, int& result,
                                           bool optional)
{
    String name(spec);
    String choices;
    bool hasChoices = name.CutAtChar('=', choices);
    String value;
    if (!FindAttribute(attributes, name, value, optional))
    {
        return false;
    }
    if (value.GetLength() == 0)
    {
        return true;
    }
    if (!hasChoices)
    {
        // Base 0 accepts prefixes: "12" gives 12, "0x10" gives 16 and "010" gives 8. Text without
        // a leading number gives 0. The clamp matters where long is wider than int.
        long number = std::strtol(value.GetText(), nullptr, 0);
        result = int(std::clamp<long>(number, INT_MIN, INT_MAX));
        return true;
    }
    String rest = choices;
    for (int index = 0;; ++index)
    {
        String choice = rest;
        // Cuts the first choice off and leaves the others in rest. The last choice has no '|'
        // after it, which ends the loop once it fails to match.
        bool more = choice.CutAtChar('|', rest);
        if (choice.GetLength() == value.GetLength() && choice.EqualsNoCase(value))
        {
            result = index;
            return true;
        }
        if (!more)
        {
            break;
        }
    }
    String message("Unknown value ");
    message += Quoted(value);
    message += " for attribute ";
    message += Quoted(name);
    return ReportError(message);
}

void StyledTextParser::AddChar(char c)
{
    mPending += c;
    // Unlimited width skips the measuring, which otherwise covers the whole pending text for each
    // added character.
    if (mMaxWidth == kNoWrapWidth)
    {
        return;
    }
    float width = Font::GetTextWidth(CurrentGlyphs(), mPending, true);
    if (!(mMaxWidth < mPenX + width))
    {
        return;
    }
    TextLine& last = LastLine();
    // Extra spacing moves on to the continuation line, so a wrapped line gets it once, below its
    // last part. Both values are read before FlushLine changes the lines.
    float height = last.mHeight;
    uint8_t alignment = last.mAlignment;
    last.mHeight = 0.0f;
    if (mBreak.GetLength() != 0)
    {
        // Wrapping "one two" at its last letter closes the line with "one " and carries "two"
        // over. The tail is saved first because the flush empties both mPending and mBreak.
        String tail = mPending.Mid(mBreak.GetLength());
        mPending = mBreak;
        FlushLine();
        mPending = tail;
    }
    else
    {
        FlushLine();
    }
    AppendLine(alignment, height);
}

void StyledTextParser::FlushText()
{
    if (mPending.GetLength() == 0)
    {
        return;
    }
    TypefaceStyle* style = GetCurrentStyle();
    float width = Font::GetTextWidth(CurrentGlyphs(), mPending, true);
    if (style != nullptr)
    {
        EmitRun(style->mColour, Vector2(0.0f, 0.0f), mPending, style->GetFont(), style->mShadowColour,
                style->mShadowOffset, width);
    }
    mPending = String();
    // The break point is a prefix of the pending text and is void without it, so a wrap can only
    // split the run being gathered.
    mBreak = String();
}

void StyledTextParser::EmitRun(Colour colour, const Vector2& offset, const String& text, Font* font,
                               Colour shadowColour, const Vector2& shadowOffset, float width)
{
    // The pen holds the width already emitted on this line; AddChar adds the pending width to it
    // for the wrap test.
    mPenX += width;
    TextRun run;
    run.mColour = colour;
    run.mWidth = width;
    run.mOffset = offset;
    run.mText = text;
    run.mFont = font;
    run.mShadowColour = shadowColour;
    run.mShadowOffset = shadowOffset;
    LastLine().mRuns.Add(run);
}

void StyledTextParser::FlushLine()
{
    FlushText();
    // Drops a first line that is still empty, so markup that opens with a line tag does not begin
    // with a blank line. Later empty lines are kept.
    if (mResult.mLines.GetCount() == 1 && mResult.mLines[0].mRuns.IsEmpty())
    {
        mResult.mLines.Clear(true);
        return;
    }
    if (mResult.mLines.IsEmpty())
    {
        return;
    }
    TextLine& line = LastLine();
    float width = 0.0f;
    TypefaceStyle* style = GetCurrentStyle();
    // The current style's font counts even without a run, which gives an empty line its height.
    float tallest = LineHeightOf(style != nullptr ? style->GetFont() : nullptr);
    for (const TextRun& run : line.mRuns)
    {
        width += run.mWidth;
        tallest = std::max(tallest, LineHeightOf(run.mFont));
    }
    line.mWidth = width;
    // mHeight held only the extra spacing until now: spacing 4 and a tallest font of 20 make 24.
    // Closing the same line twice would add the font height again.
    line.mHeight += tallest;
    mPenX = 0.0f;
}

TextLine& StyledTextParser::LastLine()
{
    // FlushLine can leave no lines at all, so one is made on demand.
    if (mResult.mLines.IsEmpty())
    {
        AppendLine(kAlignLeft, 0.0f);
    }
    return mResult.mLines[mResult.mLines.GetCount() - 1];
}

void StyledTextParser::AppendLine(uint8_t alignment, float height)
{
    TextLine line;
    line.mAlignment = alignment;
    line.mHeight = height;
    mResult.mLines.Add(line);
}

bool StyledTextParser::ReportError(const String& message)
{
    mError.mLine = mLine;
    // The column is that of the next unread character: an unknown tag "<x>" at the start of a line
    // is reported at column 4.
    mError.mColumn = mColumn;
    mError.mMessage = message;
    const char* end = mLineStart;
    while (end < mEnd && *end != '\0' && *end != '\r' && *end != '\n')
    {
        ++end;
    }
    mError.mSourceLine = String(mLineStart, int(end - mLineStart));
    return false;
}

bool StyledTextParser::Peek(char& c)
{
    if (AtEnd())
    {
        // Running out of input is an error here, which is why the main loop tests AtEnd before it
        // reads.
        c = 0;
        return ReportError(String("Unexpected end of input"));
    }
    c = *mPosition;
    return true;
}

void StyledTextParser::Advance()
{
    if (!AtEnd())
    {
        ++mPosition;
        ++mColumn;
    }
}

bool StyledTextParser::ReadChar(char& c)
{
    if (!Peek(c))
    {
        return false;
    }
    Advance();
    return true;
}

bool StyledTextParser::ReadUntil(const char* delimiters, String& out)
{
    for (;;)
    {
        char c = 0;
        if (!Peek(c))
        {
            return false;
        }
        // The delimiter is left unread for the caller. Text is appended to out, so callers pass an
        // empty string.
        if (c == '\0' || std::strchr(delimiters, c) != nullptr)
        {
            return true;
        }
        Advance();
        out += c;
    }
}

bool StyledTextParser::SkipSpaces()
{
    for (;;)
    {
        char c = 0;
        if (!Peek(c))
        {
            return false;
        }
        if (c != ' ')
        {
            return true;
        }
        Advance();
    }
}

TypefaceStyle* StyledTextParser::GetCurrentStyle() const
{
    // Null only before Parse has pushed the default style.
    return mStyleStack.IsEmpty() ? nullptr : mStyleStack[mStyleStack.GetCount() - 1];
}

const FontGlyphs& StyledTextParser::CurrentGlyphs() const
{
    TypefaceStyle* style = GetCurrentStyle();
    return style != nullptr && style->mFont != nullptr ? style->mFont->GetGlyphs() : NoGlyphs();
}
