#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"

// Splitting and layout.

// Appends the tokens of text to out. Separators are the characters of `separators`; `collapse` treats a run of them as
// one, `keepSeparators` appends each skipped run as a token of its own, and `quotes` keeps separators between double
// quotes inside the token and strips the quotes around a whole token.
void Split(const String& text, Array<String>& out, const char* separators, bool keepSeparators, bool quotes,
           bool collapse);
// Builds in `line` as many words from words[index] on as fit in `width` columns and advances index past them. A
// separator, unless NUL, follows every word while room remains. The first word is always taken.
void WrapWords(String& line, const Array<String>& words, int& index, int width, char separator);
// Tabs become blanks up to the next multiple of tabWidth; the column restarts after '\n' and '\r'.
void ExpandTabs(String& out, const String& text, int tabWidth);
// Columns the text occupies once its tabs are expanded; a line break counts as one column.
int DisplayWidth(const String& text, int tabWidth);
String RemoveBlanks(const String& text);
// True when text begins with prefix, compared without regard to ASCII case.
bool StartsWithNoCase(const String& text, const String& prefix);

// Escapes.

char HexDigit(int n);
// 0 for a character that is no hexadecimal digit.
int HexValue(char c);
// Control characters, bytes above 127, the double quote and '%' become '%' and two upper-case hexadecimal digits.
void EscapePercent(const String& text, String& out);
// The same escape for the bytes that mustEscape picks (it sees each byte and its index), for formats that escape a
// set of their own.
void EscapePercentWhere(const String& text, String& out, bool (*mustEscape)(unsigned char c, int index));
void UnescapePercent(const String& text, String& out);
// Entities for '&', '<', '>' and the double quote; every line break becomes "<br>\r\n".
void EscapeMarkup(const String& text, String& out);
// Two-byte full-width codes of the characters, then two zero bytes: out holds 2 * (length + 1) bytes.
void ToShiftJis(const String& text, String& out);

// Attribute values as text. Each parse returns true when it wrote the value; each conversion to text returns true.

[[nodiscard]] bool ParseBool(const String& text, bool& value);
bool BoolToText(bool value, String& text);
[[nodiscard]] bool ParseChar(const String& text, char& value);
bool CharToText(char value, String& text);
[[nodiscard]] bool ParseFloat(const String& text, float& value);
[[nodiscard]] bool ParseInt(const String& text, int& value);
[[nodiscard]] bool ParseUInt(const String& text, unsigned int& value);
bool FloatToText(float value, String& text);
bool IntToText(int value, String& text);
bool UIntToText(unsigned int value, String& text);
// "#RRGGBB", "#RRGGBBAA", "r g b [a]" with floats 0..1, or "h° s% v% [a%]"; parentheses may surround the numbers.
[[nodiscard]] bool ParseColour(const String& text, Colour& colour);
bool ColourToText(Colour colour, String& text);

// Text from outside the program (the command line, a file's contents or names) made safe to print in a report: cut
// after kPrintableTextLength characters, with "..." to show the cut, and escaped as EscapePercent does, so that no
// control byte reaches the console and no quote ends the quoted value early.
constexpr int kPrintableTextLength = 160;
String PrintableText(const String& text);
