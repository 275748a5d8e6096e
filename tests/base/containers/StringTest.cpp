/*
 * Checks a reference-counted, copy-on-write string: a String is one pointer to a representation
 * holding the count, length, capacity, cached hash and characters. Many tests look behind the
 * public methods at that representation, because sharing, reallocation and hash caching do not
 * show in the text alone. Three rules recur: a change must never reach another String that shares
 * the block, the cached hash must be dropped when the text changes, and indices outside the text
 * are clamped or ignored. Where behaviour matches std::string, a model string runs alongside;
 * elsewhere tables of cases give the expected result.
 */
#include "base/containers/String.h"

#include "base/containers/Array.h"
#include "base/containers/HashBytes.h"
#include "base/system/Heap.h"

#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace
{
// A String is one pointer to its representation; tests look at the representation through it.
StringRep* RepOf(const String& s)
{
    // RepOf copies the object's bytes into a pointer, so an extra member in String has to stop the
    // build here.
    static_assert(sizeof(String) == sizeof(StringRep*));
    StringRep* rep;
    std::memcpy(&rep, &s, sizeof rep);
    return rep;
}

// Made during this file's static initialisation, whatever the order of the translation units.
String gEarlyEmpty;
String gEarlyCopy = String::Empty;
String gEarlyText = String::Empty + "early";

std::string Text(const String& s)
{
    // Uses the stored length instead of stopping at the terminator, so a length that disagrees
    // with the characters is noticed.
    return std::string(s.GetText(), size_t(s.GetLength()));
}
} // namespace

TEST(String, StaticInitialisationUsesTheEmptyRepresentation)
{
    EXPECT_EQ(RepOf(gEarlyEmpty), &String::EmptyRep);
    EXPECT_EQ(RepOf(gEarlyCopy), &String::EmptyRep);
    EXPECT_EQ(RepOf(String::Empty), &String::EmptyRep);
    EXPECT_EQ(Text(gEarlyText), "early");
}

TEST(String, EmptyStringsShareOneRepresentationWhoseCountNeverReachesZero)
{
    // Other empty Strings in the program, such as the file-level ones above, hold references too,
    // so counts are compared with this starting value and not with a fixed number.
    const int before = String::EmptyRep.mRefCount;
    ASSERT_GE(before, 1);
    {
        String made;
        String assigned("abc");
        assigned = "";
        String cleared("abc");
        cleared.Clear();
        // A NUL ends the text even though the count says 4, so the result is empty.
        String nulText("\0abc", 4);
        String deleted("abc");
        deleted.Delete(0, 3);
        String moved("abc");
        // Moving hands the block to the target and leaves the source on the empty representation,
        // which therefore gains a reference.
        String target(static_cast<String&&>(moved));
        for (const String* s : {&made, &assigned, &cleared, &nulText, &deleted, &moved})
        {
            EXPECT_EQ(RepOf(*s), &String::EmptyRep);
            EXPECT_EQ(s->GetLength(), 0);
            EXPECT_STREQ(s->GetText(), "");
        }
        // One reference for each of the six empty strings listed above; target holds "abc" and
        // adds none.
        EXPECT_EQ(String::EmptyRep.mRefCount, before + 6);
        EXPECT_EQ(Text(target), "abc");
    }
    // The destructors must give back exactly what was taken: a count drifting down would one day
    // reach zero for an object that has to live as long as the program.
    EXPECT_EQ(String::EmptyRep.mRefCount, before);
    EXPECT_EQ(String::EmptyRep.mLength, 0);
    EXPECT_EQ(String::EmptyRep.GetCharacters()[0], 0);
}

TEST(String, ChangesNeverShowInAStringThatSharedTheRepresentation)
{
    struct Case
    {
        const char* name;
        std::function<void(String&)> change;
    };
    // The entries include calls that leave the text as it is, such as AppendNothing and Reserve:
    // they too must end up with a block of their own.
    const Case cases[] = {
        {"Append", [](String& s) { s.Append("!", 1); }},
        {"AppendNothing", [](String& s) { s.Append("", 0); }},
        {"+=", [](String& s) { s += "more"; }},
        {"SetAt", [](String& s) { s.SetAt(1, 'X'); }},
        {"SetLength", [](String& s) { s.SetLength(3); }},
        {"SetLongerLength", [](String& s) { s.SetLength(40); }},
        {"Reserve", [](String& s) { s.Reserve(100); }},
        {"GetBuffer",
         [](String& s)
         {
             // Seven characters and the terminator, within the room for 8 characters that was
             // asked for.
             std::strcpy(s.GetBuffer(8), "written");
             s.ReleaseBuffer(7);
         }},
        {"Replace", [](String& s) { s.Replace(2, 3, String("longer text")); }},
        {"ReplaceAll", [](String& s) { s.ReplaceAll(String("e"), String("EE")); }},
        {"ReplaceChar", [](String& s) { s.ReplaceChar('e', 'E'); }},
        {"Delete", [](String& s) { s.Delete(1, 2); }},
        {"MakeUpper", [](String& s) { s.MakeUpper(); }},
        {"MakeLower", [](String& s) { s.MakeLower(); }},
        {"Trim", [](String& s) { s.Trim("\" "); }},
        {"Unquote", [](String& s) { s.Unquote(); }},
        {"Format", [](String& s) { s.Format("%d", 7); }},
        {"AppendFormat", [](String& s) { s.AppendFormat("%d", 7); }},
        {"Assign", [](String& s) { s.Assign("other", 5); }},
        {"CutAtChar",
         [](String& s)
         {
             String rest;
             s.CutAtChar('/', rest);
         }},
        {"NormalisePath", [](String& s) { s.NormalisePath(); }},
        {"HasOption", [](String& s) { s.HasOption("-x", true); }},
    };
    for (const Case& c : cases)
    {
        // Quotes, outer blanks, upper and lower case, both kinds of slash and an option are all
        // present, so that each entry in the table finds something to work on.
        String original("\" Some text/with\\ -x \"");
        const std::string before = Text(original);
        String copy(original);
        ASSERT_EQ(RepOf(copy), RepOf(original));
        c.change(copy);
        EXPECT_EQ(Text(original), before) << c.name;
        // The copy must also let go of the old block; a count still at 2 would mean a leaked
        // reference.
        EXPECT_EQ(RepOf(original)->mRefCount, 1) << c.name;
        EXPECT_NE(RepOf(copy), RepOf(original)) << c.name;
    }
}

TEST(String, OwnTextAsArgumentIsReadBeforeTheBlockChanges)
{
    // Each change starts from a private block filled to its capacity, so that it must reallocate.
    String s("abcdefgh");
    std::string model("abcdefgh");
    // Leaves the length equal to the capacity and the block unshared, so a following append cannot
    // fit in place and has to copy from a block it is about to give up.
    auto fill = [&]()
    {
        while (s.GetLength() < RepOf(s)->mCapacity)
        {
            s += 'z';
            model += 'z';
        }
        ASSERT_EQ(RepOf(s)->mRefCount, 1);
    };
    fill();
    // Source and target are the same object: both the length and the characters of the source must
    // be taken before either changes.
    s += s;
    model += model;
    EXPECT_EQ(Text(s), model);
    fill();
    // The pointer leads into the middle of the string's own block, so the old block must stay
    // alive until the three characters are copied.
    s.Append(s.GetText() + 1, 3);
    model.append(model, 1, 3);
    EXPECT_EQ(Text(s), model);
    s.Assign(s.GetText() + 2, 4); // the source overlaps the target
    model = model.substr(2, 4);
    EXPECT_EQ(Text(s), model);
    fill();
    // Replaces the second character with the whole old text; the inserted part has to be the text
    // as it was before the change.
    s.Replace(1, 1, s);
    model.replace(1, 1, model);
    EXPECT_EQ(Text(s), model);
    // The pattern is the string itself, so it matches once at 0 and must stay readable while the
    // text is replaced.
    EXPECT_EQ(s.ReplaceAll(s, String("x")), 1);
    EXPECT_EQ(Text(s), "x");
    // Both arguments point into the text being overwritten, so formatting has to finish before the
    // old block is released or written to.
    s.Format("%s-%s", s.GetText(), s.GetText());
    EXPECT_EQ(Text(s), "x-x");
}

TEST(String, CapacityIsWhatTheBlockHoldsWithTheGrowthMargins)
{
    String exact("abc");
    StringRep* rep = RepOf(exact);
    // The capacity comes from what the heap really handed out, not from the size requested: a
    // block with 64 usable bytes holds 47 characters.
    EXPECT_EQ(size_t(rep->mCapacity), Heap::GetUsableSize(rep) - 17);
    EXPECT_GE(rep->mCapacity, 3);

    String assigned;
    assigned = "0123456789abcdefghij"; // 20 characters: 20 * 5 / 4 + 8 = 33
    // The heap may round the request up, so 33 is a lower bound.
    EXPECT_GE(RepOf(assigned)->mCapacity, 33);
    EXPECT_EQ(size_t(RepOf(assigned)->mCapacity), Heap::GetUsableSize(RepOf(assigned)) - 17);

    // Appends within the capacity keep the block.
    String grown("x");
    grown.Append("y", 1);
    // Taken after the first append, which may itself have moved the text to a roomier block.
    StringRep* block = RepOf(grown);
    while (grown.GetLength() < block->mCapacity)
    {
        grown += 'z';
    }
    EXPECT_EQ(RepOf(grown), block);
}

TEST(String, HashIsTheCachedLow31BitsOfHashBytes)
{
    // A text whose full hash has the top bit set shows the masking.
    std::string highBit;
    // Searches for a suitable text instead of naming one, so the test keeps working if HashBytes
    // changes.
    for (int i = 0; i < 1000 && highBit.empty(); ++i)
    {
        std::string t = "text" + std::to_string(i);
        if (HashBytes(t.data(), int(t.size()), 0) & 0x80000000u)
        {
            highBit = t;
        }
    }
    ASSERT_FALSE(highBit.empty());
    for (const char* text : {"", "a", "CoreObject", "a text longer than twelve bytes", highBit.c_str()})
    {
        String s(text);
        String shared(s);
        // With the top bit cleared a real hash is never negative, which leaves -1 free to mean
        // "not computed yet".
        int expected = int(HashBytes(text, int(std::strlen(text)), 0) & 0x7fffffffu);
        // The empty representation serves many strings, so its hash may have been computed
        // already; only a fresh private block is sure to start at -1.
        if (s.GetLength() > 0)
        {
            EXPECT_EQ(RepOf(s)->mHash, -1) << text;
        }
        EXPECT_EQ(s.GetHash(), expected) << text;
        EXPECT_GE(s.GetHash(), 0) << text;
        // The cache sits in the shared block, so a hash asked for through one string is there for
        // the other.
        EXPECT_EQ(RepOf(shared)->mHash, expected) << text;
    }
    String changed("abc");
    changed.GetHash();
    // The new text needs a new hash; a stale one would make comparisons with equal texts fail.
    changed.SetAt(0, 'x');
    EXPECT_EQ(RepOf(changed)->mHash, -1);
    EXPECT_EQ(changed.GetHash(), int(HashBytes("xbc", 3, 0) & 0x7fffffffu));
}

TEST(String, EqualityUsesCachedHashesButNeverComputesThem)
{
    String a("same text");
    // Built in two steps so that equal texts live in separate blocks and pointer equality cannot
    // settle the comparison.
    String b("same ");
    b += "text";
    ASSERT_NE(RepOf(a), RepOf(b));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(RepOf(a)->mHash, -1);
    EXPECT_EQ(RepOf(b)->mHash, -1);
    a.GetHash();
    // Only one side has a cached hash now, so the characters still decide.
    EXPECT_TRUE(a == b);
    b.GetHash();
    EXPECT_TRUE(a == b);

    // Cached hashes that differ decide without looking at the characters.
    RepOf(b)->mHash = a.GetHash() ^ 1;
    EXPECT_FALSE(a == b);
    // Equal cached hashes still compare the characters.
    String c("samE text");
    // Plants the hash of "same text" on a text that differs in one letter, imitating a collision.
    RepOf(c)->mHash = a.GetHash();
    EXPECT_FALSE(a == c);
    // Nine characters against eight: a common beginning is not enough.
    EXPECT_FALSE(a == String("same tex"));
}

TEST(String, ComparisonsWithTextsCharactersAndCase)
{
    String s("Abc");
    EXPECT_TRUE(s == "Abc");
    EXPECT_TRUE("Abc" == s);
    EXPECT_FALSE(s == "Ab");
    EXPECT_FALSE(s == "Abcd");
    EXPECT_TRUE(s != "abc");
    EXPECT_TRUE(String("x") == 'x');
    EXPECT_FALSE(String("xx") == 'x');
    // A null pointer compares like an empty text.
    EXPECT_TRUE(String::Empty == static_cast<const char*>(nullptr));

    struct Case
    {
        const char* a;
        const char* b;
        int compare;
        int compareNoCase3;
        bool equalsNoCase;
    };
    // compareNoCase3 looks at the first three characters only, so "abcX" and "ABCy" tie there
    // while the full comparison does not. "\xe9" sorts after "a", so bytes are compared as
    // unsigned values.
    const Case cases[] = {
        {"abc", "abc", 0, 0, true},  {"abc", "abd", -1, -1, false}, {"abc", "ab", 1, 1, false},
        {"ABC", "abc", -1, 0, true}, {"abcX", "ABCy", 1, 0, false}, {"", "", 0, 0, true},
        {"\xe9", "a", 1, 1, false},
    };
    for (const Case& c : cases)
    {
        String a(c.a);
        String b(c.b);
        int order = a.Compare(b);
        // Only the sign of a comparison carries meaning, so the result is reduced to -1, 0 or 1:
        // for -5 this gives 0 - 1 = -1.
        EXPECT_EQ((order > 0) - (order < 0), c.compare) << c.a << " " << c.b;
        EXPECT_EQ(a < b, c.compare < 0);
        EXPECT_EQ(a > b, c.compare > 0);
        int noCase = a.CompareNoCase(b, 3);
        EXPECT_EQ((noCase > 0) - (noCase < 0), c.compareNoCase3) << c.a << " " << c.b;
        EXPECT_EQ(a.EqualsNoCase(b), c.equalsNoCase) << c.a << " " << c.b;
        EXPECT_EQ(a.EqualsNoCase(c.b), c.equalsNoCase) << c.a << " " << c.b;
        EXPECT_EQ(a.NotEqualsNoCase(c.b), !c.equalsNoCase) << c.a << " " << c.b;
    }
    // With a count, the other string must have exactly that length.
    EXPECT_TRUE(String("ABCdef").EqualsNoCase(String("abc"), 3));
    EXPECT_FALSE(String("ABCdef").EqualsNoCase(String("abcd"), 3));
    EXPECT_FALSE(String("ab").EqualsNoCase(String("abc"), 3));
}

TEST(String, Conversions)
{
    struct BoolCase
    {
        const char* text;
        bool value;
    };
    // Of these texts only "false", "no" and "0" count as false, in any letter case; "00", the
    // empty text and arbitrary words are true.
    for (const BoolCase& c :
         {BoolCase{"TRUE", true}, BoolCase{"Yes", true}, BoolCase{"False", false}, BoolCase{"NO", false},
          BoolCase{"0", false}, BoolCase{"", true}, BoolCase{"abc", true}, BoolCase{"00", true}, BoolCase{"1", true}})
    {
        EXPECT_EQ(String(c.text).ToBool(), c.value) << c.text;
    }

    struct NumberCase
    {
        const char* text;
        bool number;
    };
    // A lone sign and the empty text pass, but "0x" needs at least one hex digit after it.
    // Fractions, blanks and a second sign are refused.
    for (const NumberCase& c :
         {NumberCase{"0x1F", true}, NumberCase{"0XaB", true}, NumberCase{"0x", false}, NumberCase{"0xG1", false},
          NumberCase{"-12", true}, NumberCase{"+", true}, NumberCase{"1.5", false}, NumberCase{"", true},
          NumberCase{"12a", false}, NumberCase{" 1", false}, NumberCase{"--1", false}})
    {
        EXPECT_EQ(String(c.text).IsNumber(), c.number) << c.text;
    }

    struct IntCase
    {
        const char* text;
        int value;
        unsigned int unsignedValue;
    };
    // The prefix picks the base: "0x1F" is 16 + 15 = 31 and "017" is octal, 8 + 7 = 15. Values out
    // of range are clamped, not cut to their low bits: too large gives 0xffffffff, which reads as
    // -1 when signed, and too small gives INT_MIN.
    for (const IntCase& c : {IntCase{"42", 42, 42u}, IntCase{"-42", -42, 0xffffffd6u}, IntCase{"0x1F", 31, 31u},
                             IntCase{"0X1f", 31, 31u}, IntCase{"017", 15, 15u}, IntCase{"0", 0, 0u},
                             IntCase{"abc", 0, 0u}, IntCase{" 12", 12, 12u}, IntCase{"0xFFFFFFFF", -1, 0xffffffffu},
                             IntCase{"99999999999", -1, 0xffffffffu}, IntCase{"-99999999999", INT_MIN, 0x80000000u}})
    {
        EXPECT_EQ(String(c.text).ToInt(), c.value) << c.text;
        EXPECT_EQ(String(c.text).ToUInt(), c.unsignedValue) << c.text;
    }

    EXPECT_EQ(String("1.5").ToFloat(), 1.5f);
    EXPECT_EQ(String("-0.25e1").ToFloat(), -2.5f);
    EXPECT_EQ(String("x").ToFloat(), 0.0f);

    EXPECT_EQ(Text(String(-12)), "-12");
    EXPECT_EQ(Text(String(4000000000u)), "4000000000");
    EXPECT_EQ(Text(String(0.5f)), "0.5");
    // Prints the exact value of the float nearest to 0.1, with no rounding and no trailing zeros.
    EXPECT_EQ(Text(String(0.1f)), "0.100000001490116119384765625");
    EXPECT_EQ(Text(String('c')), "c");
    EXPECT_EQ(Text(String('c', 3)), "ccc");
    // A count of zero returns to the shared empty representation instead of allocating an empty
    // block.
    EXPECT_EQ(RepOf(String('c', 0)), &String::EmptyRep);
    EXPECT_EQ(Text(String::Repeat("ab", 3)), "ababab");
    // The third argument limits how much of the text is repeated: one character of "abc", twice.
    EXPECT_EQ(Text(String::Repeat("abc", 2, 1)), "aa");
    EXPECT_EQ(Text(String::Repeat("ab", 0)), "");
}

TEST(String, FormatProducesTheWholeTextAtAnyLength)
{
    // 2047, 2048 and 2049 sit on either side of one size, where a miscounted terminator would cut
    // or lengthen the text; 70000 is far beyond it.
    for (int length : {0, 1, 2047, 2048, 2049, 5000, 70000})
    {
        std::string expected(size_t(length), 'q');
        String s("old");
        s.Format("%s", expected.c_str());
        EXPECT_EQ(Text(s), expected) << length;
        String appended("head:");
        // The number after the long part shows that arguments following it are still read
        // correctly when the result is large.
        appended.AppendFormat("%s|%d", expected.c_str(), length);
        EXPECT_EQ(Text(appended), "head:" + expected + "|" + std::to_string(length)) << length;
    }
    String s;
    s.Format("%d-%s-%.2f", 12, "ab", 0.5);
    EXPECT_EQ(Text(s), "12-ab-0.50");
    s.Format("%s", "");
    // A result without characters goes back to the shared empty representation, even though the
    // string had a block before.
    EXPECT_EQ(RepOf(s), &String::EmptyRep);
}

TEST(String, ReplaceAllNeverSearchesInsertedText)
{
    struct Case
    {
        const char* text;
        const char* what;
        const char* with;
        int start;
        int count;
        const char* result;
    };
    // The search goes on behind the inserted text: "aaa" with "a" to "aa" stops after 3
    // replacements at six characters instead of growing without end. With start 2 in "abcabc" the
    // match at 1 is passed over and only the one at 4 is replaced.
    const Case cases[] = {
        {"aaa", "a", "aa", 0, 3, "aaaaaa"}, {"abcabc", "bc", "X", 0, 2, "aXaX"},
        {"abcabc", "bc", "", 0, 2, "aa"},   {"abcabc", "bc", "X", 2, 1, "abcaX"},
        {"abc", "x", "y", 0, 0, "abc"},     {"abc", "", "y", 0, 0, "abc"}, // an empty pattern would match forever
        {"abc", "bc", "X", 99, 0, "abc"},
    };
    for (const Case& c : cases)
    {
        String s(c.text);
        EXPECT_EQ(s.ReplaceAll(String(c.what), String(c.with), c.start), c.count) << c.text << " " << c.what;
        EXPECT_EQ(Text(s), c.result) << c.text << " " << c.what;
    }

    String chars("a.b.c");
    EXPECT_EQ(chars.ReplaceAll('.', String("..")), 2);
    EXPECT_EQ(Text(chars), "a..b..c");
    String toChar("a////b");
    // "a////b" holds two separate pairs, each becoming one '/'. The new "//" is not searched
    // again, so the result is "a//b" and not "a/b".
    EXPECT_EQ(toChar.ReplaceAll(String("//"), '/'), 2);
    EXPECT_EQ(Text(toChar), "a//b");
    String same("abc");
    EXPECT_EQ(same.ReplaceChar('x', 'y'), 0);
    EXPECT_EQ(same.ReplaceChar('b', 'B'), 1);
    EXPECT_EQ(Text(same), "aBc");
}

TEST(String, SearchesAndEditsWithinTheText)
{
    String s("Hello, hello");
    EXPECT_EQ(s.Find('l'), 2);
    // The start index is included in the search; the next 'l' from 4 on is at 9.
    EXPECT_EQ(s.Find('l', 4), 9);
    EXPECT_EQ(s.Find("hello"), 7);
    EXPECT_EQ(s.Find(String("lo")), 3);
    // Starting at 1 skips the match at 0 that ignoring case would otherwise allow.
    EXPECT_EQ(s.FindNoCase("HELLO", 1), 7);
    EXPECT_EQ(s.FindN("hello", 5, 0), -1);
    // The count bounds where a match may begin, not where it ends: 8 admits the match at 7
    // although it runs on to index 11, while 5 above does not reach it.
    EXPECT_EQ(s.FindN("hello", 8, 0), 7);
    EXPECT_EQ(s.FindN(String("hello"), -1, 0), 7);
    // The end is exclusive, so the 'o' at 4 lies just outside; an end of -1 means the whole text.
    EXPECT_EQ(s.FindInRange('o', 4, 0), -1);
    EXPECT_EQ(s.FindInRange('o', -1, 5), 11);
    EXPECT_EQ(s.ReverseFind('l'), 10);
    EXPECT_EQ(s.ReverseFindFrom('l', 8), 3);
    EXPECT_EQ(String().ReverseFind('a'), -1);
    // The terminator is not part of the text and cannot be found.
    EXPECT_EQ(s.Find('\0'), -1);

    String t(" \t a b \t");
    EXPECT_EQ(Text(t.GetTrimmed()), "a b");
    EXPECT_EQ(Text(t.GetTrimmedRight()), " \t a b");
    // The Get variants return a new string and leave the original as it was, unlike TrimLeft
    // below.
    EXPECT_EQ(Text(t), " \t a b \t");
    t.TrimLeft();
    EXPECT_EQ(Text(t), "a b \t");
    String set("xxabyx");
    // The argument is a set of characters to strip from both ends, not a prefix or suffix.
    set.Trim("xy");
    EXPECT_EQ(Text(set), "ab");
    EXPECT_EQ(Text(String("aBc1").GetUpper()), "ABC1");
    // Only ASCII letters change case; the byte 0xc9 passes through untouched.
    EXPECT_EQ(Text(String("AbC\xc9").GetLower()), "abc\xc9");

    struct QuoteCase
    {
        const char* text;
        bool quoted;
        const char* unquoted;
    };
    // A single quote character would have to serve as both the opening and the closing one, so at
    // least two characters are needed.
    for (const QuoteCase& c : {QuoteCase{"\"", false, "\""}, QuoteCase{"\"a\"", true, "a"}, QuoteCase{"\"\"", true, ""},
                               QuoteCase{"a\"", false, "a\""}})
    {
        EXPECT_EQ(String(c.text).IsQuoted(), c.quoted) << c.text;
        EXPECT_EQ(Text(String(c.text).GetUnquoted()), c.unquoted) << c.text;
    }

    String grow("ab");
    // Growing fills the new room with spaces, so the text never exposes uninitialised characters.
    grow.SetLength(5);
    EXPECT_EQ(Text(grow), "ab   ");
    grow.SetLength(1);
    EXPECT_EQ(Text(grow), "a");

    String buffer;
    // strcpy writes 11 bytes here, so the buffer must have room for the terminator on top of the
    // 10 characters asked for.
    std::strcpy(buffer.GetBuffer(10), "0123456789");
    // Writing through the raw pointer does not update the length; ReleaseBuffer has to be told it.
    buffer.ReleaseBuffer(10);
    EXPECT_EQ(Text(buffer), "0123456789");
    EXPECT_EQ(RepOf(buffer)->mHash, -1);
    // Asking for less room than the text holds keeps the text.
    String shared(buffer);
    // The block is shared with the copy, so a new one is needed, and it must be sized for the text
    // and not for the 2 requested.
    buffer.Reserve(2);
    EXPECT_EQ(Text(buffer), "0123456789");

    String left;
    String right;
    EXPECT_TRUE(String("key=value").SplitAtChar('=', left, right));
    EXPECT_EQ(Text(left), "key");
    EXPECT_EQ(Text(right), "value");
    // Without the separator both outputs keep their earlier contents, as the next line shows for
    // left.
    EXPECT_FALSE(String("novalue").SplitAtChar('=', left, right));
    EXPECT_EQ(Text(left), "key");
    String cut("a|b|c");
    String rest;
    // Cuts at the first separator only: the string keeps what stands before it, and later
    // separators stay in the rest.
    EXPECT_TRUE(cut.CutAtChar('|', rest));
    EXPECT_EQ(Text(cut), "a");
    EXPECT_EQ(Text(rest), "b|c");
    EXPECT_EQ(Text(String("ab") + 'c' + "d" + String("e")), "abcde");
    EXPECT_EQ(Text('x' + String("y")), "xy");
    EXPECT_EQ(Text("x" + String("y")), "xy");
}

TEST(String, OutOfRangeIndicesStayInsideTheText)
{
    const String s("hello");
    struct FindCase
    {
        const char* name;
        int result;
        int expected;
    };
    // A negative start counts as 0 and a start past the end finds nothing. An end or a reverse
    // start beyond the text is pulled back to it, so FindInRange with end 99 still finds the 'o'
    // at 4.
    const FindCase finds[] = {
        {"Find char past end", s.Find('l', 10), -1},
        {"Find char negative start", s.Find('h', -5), 0},
        {"Find char huge start", s.Find('o', INT_MAX), -1},
        {"Find text past end", s.Find("lo", 99), -1},
        {"Find text negative start", s.Find("he", -3), 0},
        {"Find String past end", s.Find(String("o"), 6), -1},
        {"FindNoCase past end", s.FindNoCase("LO", 10), -1},
        {"FindNoCase longer than text", s.FindNoCase("HELLO!"), -1},
        {"FindN past end", s.FindN("o", 3, 50), -1},
        {"FindInRange past end", s.FindInRange('o', 99, -2), 4},
        {"FindInRange start past end", s.FindInRange('o', -1, 9), -1},
        {"ReverseFindFrom past end", s.ReverseFindFrom('h', 99), 0},
        {"ReverseFindFrom negative", s.ReverseFindFrom('h', -1), -1},
    };
    for (const FindCase& c : finds)
    {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }

    struct SubCase
    {
        const char* name;
        String result;
        const char* expected;
    };
    // Start and count are clamped to the text, and a negative count gives an empty result. Mid(-3,
    // 2) starts at 0 and still takes the full 2 characters.
    const SubCase subs[] = {
        {"Mid(3) of ab", String("ab").Mid(3), ""},  {"Left(5) of ab", String("ab").Left(5), "ab"},
        {"Mid negative start", s.Mid(-3, 2), "he"}, {"Mid past end", s.Mid(10), ""},
        {"Mid negative count", s.Mid(2, -1), ""},   {"Mid to the end", s.Mid(1), "ello"},
        {"Left negative", s.Left(-1), ""},          {"Right long", s.Right(99), "hello"},
        {"Right negative", s.Right(-2), ""},        {"Right", s.Right(2), "lo"},
    };
    for (const SubCase& c : subs)
    {
        EXPECT_EQ(Text(c.result), c.expected) << c.name;
    }

    struct EditCase
    {
        const char* name;
        std::function<void(String&)> edit;
        const char* expected;
    };
    // SetAt at index 5 is ignored, since it would overwrite the terminator. Delete(-2, 1) moves
    // the start to 0 and still removes one character. Replace(99, 1, ...) turns into an append,
    // and Replace(-4, -1, ...) into an insertion at 0.
    const EditCase edits[] = {
        {"SetAt at length", [](String& t) { t.SetAt(5, 'x'); }, "hello"},
        {"SetAt negative", [](String& t) { t.SetAt(-1, 'x'); }, "hello"},
        {"SetAt", [](String& t) { t.SetAt(4, 'O'); }, "hellO"},
        {"Delete past end", [](String& t) { t.Delete(3, 99); }, "hel"},
        {"Delete negative start", [](String& t) { t.Delete(-2, 1); }, "ello"},
        {"Delete start past end", [](String& t) { t.Delete(99, 1); }, "hello"},
        {"Replace count past end", [](String& t) { t.Replace(3, 99, String("X")); }, "helX"},
        {"Replace start past end", [](String& t) { t.Replace(99, 1, String("X")); }, "helloX"},
        {"Replace negative", [](String& t) { t.Replace(-4, -1, String("X")); }, "Xhello"},
        {"SetLength negative", [](String& t) { t.SetLength(-1); }, ""},
        {"ReleaseBuffer beyond capacity",
         [](String& t)
         {
             t.GetBuffer(5);
             // No particular text is expected afterwards, so the entry has a null result and only
             // the checks on length, terminator and capacity apply.
             t.ReleaseBuffer(1 << 20);
         },
         nullptr},
        {"ReplaceAll start past end", [](String& t) { t.ReplaceAll(String("l"), String("L"), 40); }, "hello"},
        {"ReplaceChar negative start", [](String& t) { t.ReplaceChar('l', 'L', -9); }, "heLLo"},
        {"CutAt with huge skip",
         [](String& t)
         {
             String rest;
             // Position plus skip would overflow an int, so the remaining length has to be worked
             // out without forming that sum.
             t.CutAt(2, INT_MAX, rest);
             EXPECT_EQ(Text(rest), "");
         },
         "he"},
    };
    for (const EditCase& c : edits)
    {
        String t(s);
        c.edit(t);
        if (c.expected)
        {
            EXPECT_EQ(Text(t), c.expected) << c.name;
        }
        // These rules hold for any String after any edit, including edits that were ignored.
        EXPECT_LE(t.GetLength(), RepOf(t)->mCapacity) << c.name;
        EXPECT_EQ(t.GetText()[t.GetLength()], 0) << c.name;
        EXPECT_EQ(RepOf(t)->mHash, -1) << c.name;
        // The empty representation is a static object and not a heap block, so it has no usable
        // size to ask for.
        if (RepOf(t) != &String::EmptyRep)
        {
            EXPECT_EQ(size_t(RepOf(t)->mCapacity), Heap::GetUsableSize(RepOf(t)) - 17) << c.name;
        }
        // Each edit worked on a copy that started out sharing this text, so the constant must read
        // the same after every round.
        EXPECT_EQ(Text(s), "hello") << c.name;
    }

    String left;
    String right;
    // A position past the end puts the whole text on the left and nothing on the right.
    s.SplitAt(99, 1, left, right);
    EXPECT_EQ(Text(left), "hello");
    EXPECT_EQ(Text(right), "");
}

TEST(String, ArrayElementsKeepTheirReferences)
{
    String first("first");
    {
        Array<String> array;
        for (int i = 0; i < 50; ++i)
        {
            array.Add(i % 2 ? first : String(i));
        }
        // The 25 odd indices hold references, plus the variable itself. Growing the array must
        // move its elements without gaining or losing any.
        EXPECT_EQ(RepOf(first)->mRefCount, 26);
        Array<String> copy(array);
        // Copying the array adds 25 more references: 26 + 25 = 51.
        EXPECT_EQ(RepOf(first)->mRefCount, 51);
        // Changing one element gives it its own block, so the same element of the source array
        // keeps its text.
        copy[1] += "!";
        EXPECT_EQ(Text(array[1]), "first");
        EXPECT_EQ(copy.Find(String("48")), 48);
        EXPECT_EQ(copy.Find(String("first!")), 1);
        // Removes the elements "0" to "9" of the sequence, so the one that was at 10 becomes the
        // first, and after the insertion the second.
        array.RemoveRange(0, 10);
        array.Insert(0, String("zero"));
        EXPECT_EQ(Text(array[0]), "zero");
        EXPECT_EQ(Text(array[1]), "10");
    }
    // Both arrays are gone, so each reference taken by adding, copying, removing and inserting has
    // been returned.
    EXPECT_EQ(RepOf(first)->mRefCount, 1);
}

TEST(String, CommandLineOptions)
{
    String line("prog -x -y=12 -z=\"a b\"");
    EXPECT_TRUE(line.HasOption("-x", false));
    // The option is there but carries a value, so it does not count as a plain switch.
    EXPECT_FALSE(line.HasOption("-y", false));
    EXPECT_FALSE(line.HasOption("-w", false));
    EXPECT_EQ(Text(line.GetOptionValue("-y", false)), "12");
    EXPECT_EQ(Text(line.GetOptionValue("-z", true)), "a b");
    // Taking out a value removes only the option with its value; the blank in front of it stays.
    EXPECT_EQ(Text(line), "prog -x -y=12 ");
    EXPECT_TRUE(line.HasOption("-x", true));
    // Taking out a switch also removes the blanks in front of it, so " -x" disappears as a whole.
    EXPECT_EQ(Text(line), "prog -y=12 ");
    EXPECT_EQ(Text(line.GetOptionValue("-y", true)), "12");
    EXPECT_EQ(Text(line), "prog  ");

    struct Case
    {
        const char* line;
        const char* name;
        int find;
        bool has;
        const char* value;
    };
    // The position found is that of the first blank before the option, not of its dash: 4 for
    // "prog  -x" and 8 for "prog -xx -x", where the longer "-xx" is passed over. Options written
    // with '=' are not found this way. An opening quote without a closing one takes the rest of
    // the line as the value.
    const Case cases[] = {
        {"prog -y=", "-y", -1, false, ""},     {"prog -y= 5", "-y", -1, false, ""},
        {"prog -y=\"\"", "-y", -1, false, ""}, {"prog -y=\"open", "-y", -1, false, "open"},
        {"prog\t-x", "-x", 4, false, ""}, // a tab alone does not separate an option
        {"prog  -x", "-x", 4, true, ""},       {"-x prog", "-x", 0, true, ""},
        {"prog -xx -x", "-x", 8, true, ""},    {"prog /x", "/x", 4, true, ""},
        {"prog -x", "x", -1, false, ""},       {"prog -x", nullptr, -1, false, ""},
    };
    for (const Case& c : cases)
    {
        String l(c.line);
        // Used only in failure messages, since streaming a null character pointer is undefined.
        const char* name = c.name ? c.name : "(null)";
        EXPECT_EQ(l.FindOption(c.name), c.find) << c.line << " " << name;
        EXPECT_EQ(l.HasOption(c.name, false), c.has) << c.line << " " << name;
        EXPECT_EQ(Text(l.GetOptionValue(c.name, false)), c.value) << c.line << " " << name;
    }
    String removed("prog  -x -y");
    EXPECT_TRUE(removed.HasOption("-x", true));
    // The match begins at 4 and covers both blanks and "-x", leaving the single blank before "-y".
    EXPECT_EQ(Text(removed), "prog -y");
    String keep("prog -y=\"\"");
    EXPECT_EQ(Text(keep.GetOptionValue("-y", true)), "");
    // An empty value counts as no value, so nothing is removed even though removal was asked for.
    EXPECT_EQ(Text(keep), "prog -y=\"\"");
}
