/*
 * Edits a settings file as a list of text lines, so that changing one value leaves the other lines
 * as they are. After Load, SetSection picks a range of lines, and lookups and changes work inside
 * it. A lookup leaves its text in mValue and its position in mValueLine, which the typed getters
 * convert and the refusal report quotes. A change takes the matching line apart, swaps the value
 * and rebuilds the line, or adds a new one at the section's end. Changes stay in memory until
 * Save. Load does not touch the picked range, so SetSection must follow it.
 */
#include "base/files/IniFile.h"

#include "base/containers/Characters.h"
#include "base/containers/TextUtilities.h"
#include "base/system/Report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace
{

// Folds ASCII letters only: 'Q' (81) becomes 'q' (113), while the bytes of UTF-8 characters pass
// unchanged.
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Index of the comment's ';' in text (the part of a line after '=' and, when taking a line apart, after the blanks
// that follow it), or -1. A leading quoted part protects the ';' inside it; without a closing quote there is no
// comment at all.
int FindComment(const String& text)
{
    const char* characters = text.GetText();
    int length = text.GetLength();
    int from = 0;
    if (length > 0 && characters[0] == '"')
    {
        int close = -1;
        // A quote after a backslash does not close the part. In "a;b" ; note the closing quote is
        // at 4, so the search starts at 5 and finds the ';' at 6.
        for (int i = 1; i < length; ++i)
        {
            if (characters[i] == '"' && characters[i - 1] != '\\')
            {
                close = i;
                break;
            }
        }
        if (close < 0)
        {
            return -1;
        }
        from = close + 1;
    }
    return text.Find(';', from);
}

// Settings files escape only what their own syntax needs, so other tools read every other byte (UTF-8 text above
// all) as it is: control characters, the double quote and '%'. A ';' would start a comment and a leading blank would
// be trimmed away when the value is read back, so both are escaped as well.
bool IsEscapedInSettings(unsigned char c, int index)
{
    return c < 32 || c == '"' || c == '%' || c == ';' || (index == 0 && c == ' ');
}

// The value as stored: escaped, and between double quotes when it ends with a blank (reading trims blanks outside
// quotes).
String EncodeValue(const String& value)
{
    String escaped;
    EscapePercentWhere(value, escaped, IsEscapedInSettings);
    // Testing for a blank is enough, because a tab at the end is below 32 and already escaped.
    // Quotes inside the value are escaped too, so the added pair cannot be closed early.
    if (escaped.GetLength() > 0 && escaped.GetText()[escaped.GetLength() - 1] == ' ')
    {
        return "\"" + escaped + "\"";
    }
    return escaped;
}

} // namespace

// Splits a line for Rebuild to join again. mValue receives the text as stored, still escaped, and
// Rebuild escapes what it finds there, so a plain value has to be put in before Rebuild. "Speed =
// 10  ; fast" gives the gap " = ", the value "10" and the comment column 12. With another key the
// result is false, but mKey has already been overwritten.
bool IniLineParts::TakeApart(const String& stored, const String& key)
{
    // Lookups see lines without their outer blanks; a line that is rewritten loses them.
    String line = stored.GetTrimmed();
    int equals = line.Find('=');
    if (equals < 0)
    {
        return false;
    }
    const char* text = line.GetText();
    int keyEnd = equals;
    while (keyEnd > 0 && IsBlank(text[keyEnd - 1]))
    {
        --keyEnd;
    }
    mKey = line.Left(keyEnd);
    if (!mKey.EqualsNoCase(key))
    {
        return false;
    }
    int valueStart = equals + 1;
    while (valueStart < line.GetLength() && IsBlank(text[valueStart]))
    {
        ++valueStart;
    }
    mGap = line.Mid(keyEnd, valueStart - keyEnd);
    String rest = line.Mid(valueStart);
    int semicolon = FindComment(rest);
    mUseTabs = false;
    if (semicolon >= 0)
    {
        int tabWidth = mFile ? mFile->GetTabWidth() : 8;
        // Measured before the blanks are cut from the value and with tabs expanded, so it is the
        // column where the ';' is displayed.
        mCommentColumn = DisplayWidth(mKey + mGap + rest.Left(semicolon), tabWidth);
        mComment = rest.Mid(semicolon);
        mValue = rest.Left(semicolon);
        const char* value = mValue.GetText();
        int end = mValue.GetLength();
        while (end > 0 && IsBlank(value[end - 1]))
        {
            // One tab among the blanks before the comment is enough to make Rebuild pad with tabs.
            mUseTabs = mUseTabs || value[end - 1] == '\t';
            --end;
        }
        mValue = mValue.Left(end);
    }
    else
    {
        mCommentColumn = -1;
        mComment.Clear();
        mValue = rest;
    }
    // With an empty value, all blanks up to the comment fell into the gap. "Key =     ; note" has
    // its gap cut to " =" and, as it starts with a blank, extended to " = "; "Key=   ; note" ends
    // with "=". The comment column was measured earlier, so the comment keeps its place.
    if (mValue.GetLength() == 0)
    {
        bool startsWithBlank = mGap.GetLength() > 0 && mGap.GetText()[0] == ' ';
        mGap.TrimRight(" ");
        if (startsWithBlank)
        {
            mGap += ' ';
        }
    }
    return true;
}

// Pads the line until the comment starts at mCommentColumn again. A value that reaches that column
// or passes it is followed by the comment directly.
String IniLineParts::Rebuild() const
{
    String line = mKey + mGap + EncodeValue(mValue);
    if (mComment.GetLength() == 0)
    {
        return line;
    }
    int tabWidth = mFile ? mFile->GetTabWidth() : 8;
    int width = DisplayWidth(line, tabWidth);
    if (width < mCommentColumn)
    {
        if (mUseTabs && tabWidth > 0)
        {
            // With a tab width of 8, a line width of 14 and a column of 20, the first stop is (14
            // / 8 + 1) * 8 = 16. One tab is added, the next stop, 24, is too far, and four blanks
            // fill the rest.
            for (int stop = (width / tabWidth + 1) * tabWidth; stop <= mCommentColumn; stop += tabWidth)
            {
                line += '\t';
                width = stop;
            }
        }
        if (width < mCommentColumn)
        {
            line += String(' ', mCommentColumn - width);
        }
    }
    return line + mComment;
}

// The old lines are dropped before reading, so a failed Load does not bring them back. The name is
// kept for the reports, which Save leaves unchanged whatever path it writes.
bool IniFile::Load(const PathString& path)
{
    mFileName = path;
    mLines.Clear();
    if (!mLines.ReadLines(path))
    {
        mLastError = mLines.GetLastError();
        return false;
    }
    return true;
}

bool IniFile::Save(const PathString& path)
{
    if (!mLines.WriteLines(path))
    {
        mLastError = mLines.GetLastError();
        return false;
    }
    return true;
}

// The first matching header wins. When mustExist is set and nothing matches, the section picked
// earlier stays picked.
bool IniFile::SetSection(const String& name, bool mustExist)
{
    String header = "[" + name + "]";
    int count = mLines.GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (!mLines[i].GetTrimmed().EqualsNoCase(header))
        {
            continue;
        }
        int end = i + 1;
        // Only a '[' as the very first character of a line ends the section.
        while (end < count && !(mLines[end].GetLength() > 0 && mLines[end].GetText()[0] == '['))
        {
            ++end;
        }
        int last = end - 1;
        // Empty lines at the end are left out, so a new key goes in above them: with "[A]", "x =
        // 1", an empty line and "[B]", last is the line of x and the gap before "[B]" remains.
        while (last > i && mLines[last].GetLength() == 0)
        {
            --last;
        }
        mSection = TextLineCursor(&mLines, i, last, true);
        mSection.AddSkipPrefix(";");
        mSection.SetCurrent(i);
        return true;
    }
    if (mustExist)
    {
        return false;
    }
    if (count > 0)
    {
        mLines.Append(String());
    }
    mLines.Append(header);
    int index = mLines.GetCount() - 1;
    mSection = TextLineCursor(&mLines, index, index, true);
    mSection.AddSkipPrefix(";");
    mSection.SetCurrent(index);
    return true;
}

// Returns a copy, so that walking it does not move mSection. The walk starts on the line after the
// header.
TextLineCursor IniFile::GetSectionBody() const
{
    TextLineCursor cursor = mSection;
    if (cursor.GetLines())
    {
        cursor.SetCurrent(cursor.GetFirst() + 1);
    }
    return cursor;
}

// The first line with the key wins. mValue and mValueLine are set just before true is returned;
// after false they still hold an earlier lookup's result.
bool IniFile::GetValue(const String& key)
{
    if (!mSection.GetLines())
    {
        return false;
    }
    const char* keyText = key.GetText();
    int keyLength = key.GetLength();
    for (TextLineCursor cursor = GetSectionBody(); cursor.IsValid(); cursor.Next())
    {
        const String& line = cursor.GetLine();
        const char* text = line.GetText();
        int length = line.GetLength();
        int i = 0;
        while (i < length && IsBlank(text[i]))
        {
            ++i;
        }
        if (length - i < keyLength)
        {
            continue;
        }
        bool same = true;
        for (int k = 0; k < keyLength && same; ++k)
        {
            same = FoldCase(text[i + k]) == FoldCase(keyText[k]);
        }
        if (!same)
        {
            continue;
        }
        // Nothing but blanks may stand between key and '='. A search for "Speed" in "SpeedMax = 3"
        // stops at the 'M' and moves on.
        int j = i + keyLength;
        while (j < length && IsBlank(text[j]))
        {
            ++j;
        }
        if (j >= length || text[j] != '=')
        {
            continue;
        }
        String rest = line.Mid(j + 1);
        int semicolon = FindComment(rest);
        if (semicolon >= 0)
        {
            rest = rest.Left(semicolon);
        }
        // Unescaping comes last, so a quote or blank restored from its escape belongs to the value
        // and is neither stripped nor trimmed.
        rest.Trim();
        rest.Unquote();
        UnescapePercent(rest, mValue);
        mValueLine = cursor.GetCurrent();
        return true;
    }
    return false;
}

// Quotes the latest lookup, so it must follow a GetValue that returned true. mValueLine counts
// from 0, the message from 1.
void IniFile::ReportRefusedValue(const String& key, const char* wanted, const String& kept) const
{
    ReportUnder("Settings", "%s, line %d: the value \"%s\" of \"%s\" is not %s; %s is kept", mFileName.GetText(),
                mValueLine + 1, PrintableText(mValue).GetText(), key.GetText(), wanted, kept.GetText());
}

// False leaves value as it was, so the caller can preset a default. A missing key is passed over
// silently, a refused one is reported.
bool IniFile::ReadSetting(const String& key, float& value, float min, float max)
{
    if (!GetValue(key))
    {
        return false;
    }
    const char* text = mValue.GetText();
    char* end = nullptr;
    errno = 0;
    // strtod would skip leading blanks, so such a text is not parsed, nor is an empty one; end
    // then stays null and the value is refused.
    const double read = mValue.GetLength() == 0 || IsBlank(text[0]) ? 0.0 : std::strtod(text, &end);
    // Hexadecimal, infinities and not-a-number are no settings a player writes: only plain decimals are taken.
    bool plain = end != nullptr && *end == 0;
    for (const char* c = text; plain && *c != 0; ++c)
    {
        plain = (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '+' || *c == 'e' || *c == 'E';
    }
    // ERANGE catches numbers such as 1e999. The range is tested in double, and as both bounds are
    // floats, rounding to float cannot leave it.
    if (!plain || errno == ERANGE || !(read >= min && read <= max))
    {
        String wanted;
        wanted.Format("a number from %g to %g", double(min), double(max));
        String kept;
        kept.Format("%g", double(value));
        ReportRefusedValue(key, wanted.GetText(), kept);
        return false;
    }
    value = float(read);
    return true;
}

bool IniFile::ReadSetting(const String& key, int& value, int min, int max)
{
    if (!GetValue(key))
    {
        return false;
    }
    const char* text = mValue.GetText();
    char* end = nullptr;
    errno = 0;
    // Base 10 reads "010" as ten. The wide type holds 3000000000 whole, so the range test can
    // refuse it before the cast to int.
    const long long read = mValue.GetLength() == 0 || IsBlank(text[0]) ? 0 : std::strtoll(text, &end, 10);
    // end marks the first unread character: "10.5" is refused at its '.', and a text without
    // digits leaves end at its start.
    if (end == nullptr || end == text || *end != 0 || errno == ERANGE || read < min || read > max)
    {
        String wanted;
        wanted.Format("a whole number from %d to %d", min, max);
        String kept;
        kept.Format("%d", value);
        ReportRefusedValue(key, wanted.GetText(), kept);
        return false;
    }
    value = int(read);
    return true;
}

bool IniFile::ReadSetting(const String& key, bool& value)
{
    if (!GetValue(key))
    {
        return false;
    }
    // The first word of a pair means true and the second false, which is why the index alone gives
    // the result. Other words, "on" among them, are refused.
    const char* const words[][2] = {{"true", "false"}, {"yes", "no"}, {"1", "0"}};
    for (const auto& pair : words)
    {
        for (int i = 0; i < 2; ++i)
        {
            if (mValue.EqualsNoCase(pair[i]))
            {
                value = i == 0;
                return true;
            }
        }
    }
    ReportRefusedValue(key, "true or false", String(value ? "true" : "false"));
    return false;
}

// Looks at the whole file, whatever section is picked, and changes nothing. The result counts the
// lines beyond the report limit too.
int IniFile::ReportMalformedLines() const
{
    int count = 0;
    for (int i = 0; i < mLines.GetCount(); ++i)
    {
        const String line = mLines[i].GetTrimmed();
        const char* text = line.GetText();
        const char* why = nullptr;
        for (int c = 0; c < line.GetLength() && why == nullptr; ++c)
        {
            const auto byte = static_cast<unsigned char>(text[c]);
            // As unsigned values, UTF-8 bytes from 0x80 up do not count as control characters.
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            {
                why = "it holds bytes that are no text";
            }
        }
        if (why == nullptr && line.GetLength() > 0 && text[0] != ';' && text[0] != '#')
        {
            if (text[0] == '[')
            {
                why = line.Find(']') < 0 ? "the section's name is not closed with ']'" : nullptr;
            }
            else if (line.Find('=') < 0)
            {
                why = "it is no section, setting (\"key = value\") or comment";
            }
        }
        if (why == nullptr)
        {
            continue;
        }
        if (++count <= kMaxLineReports)
        {
            ReportUnder("Settings", "%s, line %d: \"%s\" is passed over: %s", mFileName.GetText(), i + 1,
                        PrintableText(line).GetText(), why);
        }
    }
    if (count > kMaxLineReports)
    {
        ReportUnder("Settings", "%s: %d more lines are passed over", mFileName.GetText(), count - kMaxLineReports);
    }
    return count;
}

// Appends to keys without clearing it, in file order and with repeated keys repeated. False means
// that no section is picked; a section without settings gives true.
bool IniFile::GetKeys(Array<String>& keys)
{
    if (!mSection.GetLines())
    {
        return false;
    }
    for (TextLineCursor cursor = GetSectionBody(); cursor.IsValid(); cursor.Next())
    {
        const String& line = cursor.GetLine();
        int equals = line.Find('=');
        if (equals >= 0)
        {
            keys.Add(line.Left(equals).GetTrimmed());
        }
    }
    return true;
}

// Converts whatever text is found, without the checks and reports of ReadSetting. With writeBack a
// missing key is added with its default, so that the next Save writes it out. The other typed
// getters below follow the same pattern.
bool IniFile::GetBool(const String& key, bool defaultValue, bool writeBack)
{
    if (GetValue(key))
    {
        return mValue.ToBool();
    }
    if (writeBack)
    {
        SetBool(key, defaultValue);
    }
    return defaultValue;
}

int IniFile::GetInt(const String& key, int defaultValue, bool writeBack)
{
    if (GetValue(key))
    {
        return mValue.ToInt();
    }
    if (writeBack)
    {
        SetInt(key, defaultValue);
    }
    return defaultValue;
}

float IniFile::GetFloat(const String& key, float defaultValue, bool writeBack)
{
    if (GetValue(key))
    {
        return mValue.ToFloat();
    }
    if (writeBack)
    {
        SetFloat(key, defaultValue);
    }
    return defaultValue;
}

String IniFile::GetString(const String& key, const String& defaultValue, bool writeBack)
{
    if (GetValue(key))
    {
        return mValue;
    }
    if (writeBack)
    {
        SetString(key, defaultValue);
    }
    return defaultValue;
}

void IniFile::SetBool(const String& key, bool value, const char* comment)
{
    SetValue(key, comment, "%s", value ? "True" : "False");
}

void IniFile::SetInt(const String& key, int value, const char* comment)
{
    SetValue(key, comment, "%d", value);
}

void IniFile::SetFloat(const String& key, float value, const char* comment)
{
    // Six decimals: 0.25 is stored as 0.250000, a form that ReadSetting accepts.
    SetValue(key, comment, "%f", static_cast<double>(value));
}

void IniFile::SetString(const String& key, const String& value, const char* comment)
{
    // Not through the formatter: the value is taken whole, whatever its length.
    SetFormattedValue(key, comment, value);
}

bool IniFile::SetValue(const String& key, const char* comment, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String value;
    value.FormatV(format, args);
    va_end(args);
    return SetFormattedValue(key, comment, value);
}

// A null comment keeps the one on the line; any other text replaces it. Only the first line with
// the key is rewritten.
bool IniFile::SetFormattedValue(const String& key, const char* comment, const String& value)
{
    if (!mSection.GetLines())
    {
        return false;
    }
    String newComment;
    if (comment)
    {
        newComment = String("; ") + comment;
    }
    for (TextLineCursor cursor = GetSectionBody(); cursor.IsValid(); cursor.Next())
    {
        IniLineParts parts;
        parts.mFile = this;
        if (!parts.TakeApart(cursor.GetLine(), key))
        {
            continue;
        }
        // The caller's spelling of the key replaces the one in the file.
        parts.mKey = key;
        parts.mValue = value;
        if (comment)
        {
            parts.mComment = newComment;
        }
        cursor.GetLine() = parts.Rebuild();
        return true;
    }
    IniLineParts parts;
    parts.mFile = this;
    parts.mKey = key;
    // If mKeyColumn is 16, "Speed" gets 11 blanks before its "= ", which lines the '=' signs up. A
    // key of 16 characters or more gets "= " directly.
    int padding = mKeyColumn - key.GetLength();
    parts.mGap = padding > 0 ? String(' ', padding) + "= " : String("= ");
    parts.mValue = value;
    parts.mComment = newComment;
    parts.mCommentColumn = mCommentColumn;
    parts.mUseTabs = true;
    mSection.InsertAfterLast(parts.Rebuild());
    return true;
}
