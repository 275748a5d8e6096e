/*
 * Implements a copy-on-write text type: a string is one pointer to a counted block, and copying it
 * only raises the count. Methods that change the text first go through MakeUnique or GrowBuffer,
 * which give the string a block of its own and forget the cached hash, and only then take a
 * character pointer and write. Most text enters through Assign, Append or the two-part
 * constructor, and formatting and number conversion feed the first two. Edits clamp their indices
 * before touching memory and keep a terminator after the last character. Searches, comparisons and
 * conversions read the block in place and leave its text unchanged.
 */
#include "base/containers/String.h"

#include "base/containers/Characters.h"
#include "base/containers/HashBytes.h"
#include "base/system/Assert.h"
#include "base/system/Heap.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// One permanent reference, plus those of String::Empty and PathString::Empty, which are constant-initialised too and
// so cannot count themselves in.
constinit StringRep String::EmptyRep = {3, -1, 0, 0, {0, 0, 0, 0}};
constinit const String String::Empty(&String::EmptyRep, String::Adopt{});

namespace
{
// Header, characters and terminator.
size_t BlockSize(int n)
{
    // The result never drops below the size of the struct, so the whole StringRep always fits.
    // With a 16-byte header, n = 0 needs 17 bytes and is raised to 20, while n = 10 gives 27.
    size_t size = StringRep::kHeaderSize + size_t(n) + 1;
    return size < sizeof(StringRep) ? sizeof(StringRep) : size;
}

// The capacity is what the block can really hold, so that appends use the heap's rounding.
void SetCapacityFromBlock(StringRep* rep, int requested)
{
    size_t usable = Heap::GetUsableSize(rep);
    // One byte is held back for the terminator: 32 usable bytes give a capacity of 32 - 16 - 1 =
    // 15. A block too small for header and terminator gives 0 instead of wrapping below zero.
    size_t capacity = usable > StringRep::kHeaderSize + 1 ? usable - StringRep::kHeaderSize - 1 : 0;
    if (capacity < size_t(requested))
    {
        capacity = size_t(requested);
    }
    rep->mCapacity = capacity > size_t(INT_MAX) ? INT_MAX : int(capacity);
}

// The new block is a valid empty text with one reference, owned by the caller. The caller stores
// the length and the terminator after filling it.
StringRep* NewRep(int n)
{
    StringRep* rep = static_cast<StringRep*>(Heap::Allocate(BlockSize(n)));
    rep->mRefCount = 1;
    rep->mHash = -1;
    rep->mLength = 0;
    SetCapacityFromBlock(rep, n);
    rep->GetCharacters()[0] = 0;
    return rep;
}

// Drops one reference and frees the block with the last one. The caller has to repoint mRep
// afterwards, since the old pointer may be dangling.
void Release(StringRep* rep)
{
    // A release without a reference would free a block other strings still read.
    DROVMARK_ASSERT(rep->mRefCount > 0);
    if (--rep->mRefCount < 1 && rep != &String::EmptyRep)
    {
        Heap::Free(rep);
    }
}

// The growth margin of assignments and appends.
int WithMargin(int needed)
{
    // A quarter more plus 8, computed in 64 bits: 100 needed characters ask for 133. Repeated
    // appends therefore reallocate only now and then. Close to the int limit the margin is dropped
    // and the exact need is returned.
    int64_t wanted = int64_t(needed) * 5 / 4 + 8;
    return wanted > INT_MAX - 64 ? needed : int(wanted);
}

// index + skip without overflow, for starts that are clamped afterwards.
int SumIndex(int index, int skip)
{
    int64_t sum = int64_t(index) + skip;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : int(sum));
}

// The low bound is tested first, so a value below it gives low even when high is smaller still.
int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

bool InSet(char c, const char* set)
{
    // strchr also finds the terminator of the set, so without the test for NUL a zero character
    // would count as a member of every set.
    return c != 0 && std::strchr(set, c) != nullptr;
}

// Parses with the base taken from the prefix, keeping the 32-bit pattern of anything that fits in 32 bits, signed or
// unsigned, and saturating beyond.
int64_t ParseWord(const char* text)
{
    // Base 0 reads "0x10" as 16 and "010" as 8. Text without a leading number gives 0, and strtoll
    // itself saturates at the 64-bit limits, so the range checks below still hold for very long
    // digit runs.
    long long value = std::strtoll(text, nullptr, 0);
    if (value > int64_t(UINT32_MAX))
    {
        return UINT32_MAX;
    }
    if (value < int64_t(INT32_MIN))
    {
        return INT32_MIN;
    }
    return value;
}
} // namespace

// Construction, assignment and release.

String::String(const String& other) noexcept : mRep(other.mRep)
{
    // The count is a plain integer, so strings that share a block must not be copied or dropped on
    // several threads at once without outside locking.
    ++mRep->mRefCount;
}

String::String(String&& other) noexcept : mRep(other.mRep)
{
    // The reference moves over without a change of count. The source still runs its destructor,
    // which drops a reference, so it needs a counted one of its own on the empty block.
    other.mRep = &EmptyRep;
    ++EmptyRep.mRefCount;
}

// A null mRep tells Assign that there is no earlier block to release. The constructors below that
// end in Assign rely on the same signal.
String::String(const char* text) : mRep(nullptr)
{
    Assign(text, text ? int(std::strlen(text)) : 0);
}

String::String(const char* text, int length) : mRep(nullptr)
{
    Assign(text, length);
}

String::String(char c) : mRep(nullptr)
{
    Assign(&c, c ? 1 : 0);
}

String::String(char c, int count) : mRep(nullptr)
{
    // A run of NUL characters is treated as no text at all, like a count of zero or less.
    if (c == 0 || count <= 0)
    {
        ShareEmpty();
        return;
    }
    AllocBuffer(count);
    std::memset(mRep->GetCharacters(), c, size_t(count));
    mRep->GetCharacters()[count] = 0;
    mRep->mLength = count;
}

String::String(const char* a, int lengthA, const char* b, int lengthB) : mRep(nullptr)
{
    if (!a || lengthA < 0)
    {
        lengthA = 0;
    }
    if (!b || lengthB < 0)
    {
        lengthB = 0;
    }
    // Beyond any text the engine makes; kept from overflowing all the same.
    lengthA = Clamp(lengthA, 0, INT_MAX - 64);
    // The second part gets only the room the first one left, so the sum stays within INT_MAX - 64
    // and the int additions below cannot overflow. An oversized second part is cut, not refused.
    lengthB = Clamp(lengthB, 0, INT_MAX - 64 - lengthA);
    if (lengthA + lengthB == 0)
    {
        ShareEmpty();
        return;
    }
    // Both parts go into one allocation, and the margin lets a following append often fit in the
    // same block.
    mRep = NewRep(WithMargin(lengthA + lengthB));
    char* text = mRep->GetCharacters();
    std::memcpy(text, a, size_t(lengthA));
    std::memcpy(text + lengthA, b, size_t(lengthB));
    text[lengthA + lengthB] = 0;
    mRep->mLength = lengthA + lengthB;
}

String::String(int value) : mRep(nullptr)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%i", value);
    Assign(text, n);
}

String::String(unsigned int value) : mRep(nullptr)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%u", value);
    Assign(text, n);
}

String::String(float value) : mRep(nullptr)
{
    char text[64];
    // 32 significant digits are more than a float needs to read back as the same value. %g drops
    // trailing zeros, so 0.5 stays "0.5", while 0.1f shows its stored value,
    // 0.100000001490116119384765625.
    int n = std::snprintf(text, sizeof text, "%.32g", double(value));
    Assign(text, n);
}

// The inline destructor has already lowered the count when it calls this, so 0 is expected here,
// whereas Release tests the count before lowering it.
void String::FreeLast(StringRep* rep)
{
    // A count below 0: a release without a reference, which would have freed a block other strings still read.
    DROVMARK_ASSERT(rep->mRefCount == 0);
    if (rep != &EmptyRep)
    {
        Heap::Free(rep);
    }
}

String& String::operator=(const String& other) noexcept
{
    // Strings already on the same block need no change of count, which also covers
    // self-assignment.
    if (mRep != other.mRep)
    {
        ++other.mRep->mRefCount;
        Release(mRep);
        mRep = other.mRep;
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Only the same object has to be skipped. Two different strings on one block work: Release
    // lowers the count from 2 to 1, and the reference taken over from the source is the one that
    // remains.
    if (this != &other)
    {
        Release(mRep);
        mRep = other.mRep;
        other.mRep = &EmptyRep;
        ++EmptyRep.mRefCount;
    }
    return *this;
}

String& String::operator=(const char* text)
{
    if (!text || !text[0])
    {
        Clear();
    }
    else
    {
        Assign(text, int(std::strlen(text)));
    }
    return *this;
}

String& String::operator=(char c)
{
    if (c == 0)
    {
        Clear();
    }
    else
    {
        Assign(&c, 1);
    }
    return *this;
}

// Replaces the whole text with length characters. The caller vouches that many are readable; a
// text that begins with NUL is taken as empty whatever its length.
void String::Assign(const char* text, int length)
{
    if (!text || length <= 0 || text[0] == 0)
    {
        if (mRep)
        {
            Release(mRep);
        }
        ShareEmpty();
        return;
    }
    // A text taken from this string's own block stays readable in the old block while the new one is filled.
    String hold;
    if (!mRep)
    {
        AllocBuffer(length);
    }
    else
    {
        if (PointsInside(text))
        {
            // The extra reference makes the block shared, so GrowBuffer has to allocate a new one
            // instead of reallocating in place. The source characters then live until hold goes
            // out of scope.
            hold = *this;
        }
        GrowBuffer(length, WithMargin(length));
    }
    std::memcpy(mRep->GetCharacters(), text, size_t(length));
    mRep->mLength = length;
    mRep->mHash = -1;
    mRep->GetCharacters()[length] = 0;
}

// Gives up the block and its capacity as well, so text added later starts with a new allocation.
void String::Clear()
{
    Release(mRep);
    ShareEmpty();
}

String String::Repeat(const char* text, int count, int length)
{
    String result;
    if (!text || count <= 0)
    {
        return result;
    }
    if (length < 0)
    {
        length = int(std::strlen(text));
    }
    // Multiplied in 64 bits, because two ordinary int values can overflow an int. A total beyond
    // the limit gives the empty string, not a shortened one.
    int64_t total = int64_t(length) * count;
    if (length == 0 || total > INT_MAX - 64)
    {
        return result;
    }
    // With the full size reserved first, none of the appends in the loop has to reallocate.
    result.Reserve(int(total));
    for (int i = 0; i < count; ++i)
    {
        result.Append(text, length);
    }
    return result;
}

// Appending.

void String::Append(const char* text, int length)
{
    if (!text || length < 0)
    {
        length = 0;
    }
    if (int64_t(mRep->mLength) + length > INT_MAX - 64)
    {
        return;
    }
    String hold;
    if (length > 0 && PointsInside(text))
    {
        // Covers appending a string to itself: the second reference keeps the source block in
        // place while GrowBuffer fills a new one.
        hold = *this;
    }
    int needed = mRep->mLength + length;
    // For example, 10 characters plus 5 need 15 and ask for 26. The larger size matters only if a
    // new block has to be made.
    GrowBuffer(needed, WithMargin(needed));
    char* characters = mRep->GetCharacters();
    std::memcpy(characters + mRep->mLength, text, size_t(length));
    mRep->mLength = needed;
    characters[needed] = 0;
}

String& String::operator+=(char c)
{
    Append(&c, c ? 1 : 0);
    return *this;
}

String& String::operator+=(const char* text)
{
    Append(text, text ? int(std::strlen(text)) : 0);
    return *this;
}

String& String::operator+=(const String& other)
{
    Append(other.GetText(), other.GetLength());
    return *this;
}

void String::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatArgs(false, format, args);
    va_end(args);
}

void String::AppendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatArgs(true, format, args);
    va_end(args);
}

void String::FormatV(const char* format, va_list args)
{
    FormatArgs(false, format, args);
}

void String::AppendFormatV(const char* format, va_list args)
{
    FormatArgs(true, format, args);
}

// The text is built completely in a separate buffer before this string changes, so an argument may
// point at the string's own characters, as in s.Format("%s!", s.GetText()).
void String::FormatArgs(bool append, const char* format, va_list args)
{
    if (!format)
    {
        if (!append)
        {
            Clear();
        }
        return;
    }
    // The formatter returns the length the whole text needs; a text that did not fit is formatted again into a
    // buffer of exactly that size. A negative result is a formatting error, not a short buffer: the result is empty.
    char local[2048];
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken beforehand.
    va_copy(again, args);
    int length = std::vsnprintf(local, sizeof local, format, args);
    const char* text = local;
    char* large = nullptr;
    // A length of 2047 still fits with its terminator. From 2048 on the local text is cut and the
    // second pass is needed.
    if (length >= int(sizeof local))
    {
        large = static_cast<char*>(Heap::Allocate(size_t(length) + 1));
        int second = std::vsnprintf(large, size_t(length) + 1, format, again);
        length = second < 0 ? -1 : (second < length ? second : length);
        text = large;
    }
    va_end(again);
    if (length < 0)
    {
        length = 0;
    }
    if (append)
    {
        Append(text, length);
    }
    else
    {
        Assign(text, length);
    }
    Heap::Free(large);
}

// Access and buffer control.

int String::GetHash() const
{
    // Masking to 31 bits keeps a real hash from ever equalling -1, the mark for "not computed".
    // The result is stored in the block, so all strings sharing it benefit, and any code that
    // changes characters must set it back to -1.
    if (mRep->mHash == -1)
    {
        mRep->mHash = int32_t(HashBytes(mRep->GetCharacters(), mRep->mLength, 0) & 0x7fffffffu);
    }
    return mRep->mHash;
}

void String::SetAt(int index, char c)
{
    if (index < 0 || index >= mRep->mLength)
    {
        return;
    }
    MakeUnique();
    mRep->GetCharacters()[index] = c;
}

// Cuts the text or pads it with spaces: "abc" set to 5 becomes "abc" and two spaces. The padding
// starts at the old terminator, and a new terminator is written at the end.
void String::SetLength(int n)
{
    if (n < 0)
    {
        n = 0;
    }
    int length = mRep->mLength;
    if (n == length)
    {
        return;
    }
    if (n < length)
    {
        MakeUnique();
    }
    else
    {
        GrowBuffer(n, -1);
        std::memset(mRep->GetCharacters() + length, ' ', size_t(n - length));
    }
    mRep->mLength = n;
    mRep->GetCharacters()[n] = 0;
}

// Even when there is room already, the string ends up with an unshared block and no cached hash,
// which GetBuffer depends on.
void String::Reserve(int n)
{
    // Room for fewer characters than the text holds would cut the text.
    GrowBuffer(n > mRep->mLength ? n : mRep->mLength, -1);
}

// Hands out the characters for direct writing; ReleaseBuffer must follow to record the new length.
// The string should not be copied in between: ReleaseBuffer would then unshare it, and MakeUnique
// copies only up to the old length.
char* String::GetBuffer(int n)
{
    Reserve(n);
    return mRep->GetCharacters();
}

void String::ReleaseBuffer(int n)
{
    MakeUnique();
    // Limited by the capacity, not the old length, since the caller may have written anywhere in
    // the reserved room.
    n = Clamp(n, 0, mRep->mCapacity);
    mRep->mLength = n;
    mRep->mHash = -1;
    mRep->GetCharacters()[n] = 0;
}

bool String::IsQuoted() const
{
    int length = mRep->mLength;
    const char* text = mRep->GetCharacters();
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    return length >= 2 && text[0] == '"' && text[length - 1] == '"';
}

// Searching.

int String::Find(char c, int start) const
{
    if (start < 0)
    {
        start = 0;
    }
    if (start >= mRep->mLength)
    {
        return -1;
    }
    const char* text = mRep->GetCharacters();
    const void* hit = std::memchr(text + start, c, size_t(mRep->mLength - start));
    return hit ? int(static_cast<const char*>(hit) - text) : -1;
}

int String::Find(const char* text, int start) const
{
    // A start equal to the length is allowed, unlike in the search for a character: an empty text
    // is found there.
    if (!text || start > mRep->mLength)
    {
        return -1;
    }
    if (start < 0)
    {
        start = 0;
    }
    size_t hit = std::string_view(GetText(), size_t(GetLength())).find(text, size_t(start));
    return hit == std::string_view::npos ? -1 : int(hit);
}

int String::Find(const String& text, int start) const
{
    if (start > mRep->mLength)
    {
        return -1;
    }
    if (start < 0)
    {
        start = 0;
    }
    // Views with explicit lengths let NUL characters inside either text take part in the match.
    std::string_view what(text.GetText(), size_t(text.GetLength()));
    size_t hit = std::string_view(GetText(), size_t(GetLength())).find(what, size_t(start));
    return hit == std::string_view::npos ? -1 : int(hit);
}

int String::FindNoCase(const char* text, int start) const
{
    if (!text || start > mRep->mLength)
    {
        return -1;
    }
    if (start < 0)
    {
        start = 0;
    }
    int n = int(std::strlen(text));
    const char* characters = GetText();
    // The bound keeps the comparison inside the text: with 5 characters and n = 3 the last
    // position tried is 2. An empty text matches at start straight away.
    for (int i = start; i + n <= mRep->mLength; ++i)
    {
        int j = 0;
        while (j < n && ToLowerAscii(characters[i + j]) == ToLowerAscii(text[j]))
        {
            ++j;
        }
        if (j == n)
        {
            return i;
        }
    }
    return -1;
}

int String::FindN(const char* text, int n, int start) const
{
    int hit = Find(text, start);
    // n limits where a match may begin, not where it ends: with start 2 and n 3, hits at 2, 3 and
    // 4 count. A negative n sets no limit.
    return (hit >= 0 && n >= 0 && hit - (start < 0 ? 0 : start) >= n) ? -1 : hit;
}

int String::FindN(const String& text, int n, int start) const
{
    int hit = Find(text, start);
    return (hit >= 0 && n >= 0 && hit - (start < 0 ? 0 : start) >= n) ? -1 : hit;
}

int String::FindInRange(char c, int end, int start) const
{
    int length = mRep->mLength;
    // end is exclusive, and a negative or too large value means the end of the text.
    if (end < 0 || end > length)
    {
        end = length;
    }
    if (start < 0)
    {
        start = 0;
    }
    const char* text = GetText();
    for (int i = start; i < end; ++i)
    {
        if (text[i] == c)
        {
            return i;
        }
    }
    return -1;
}

int String::ReverseFind(char c) const
{
    // For an empty string this passes -1, the loop does not run, and the result is -1.
    return ReverseFindFrom(c, mRep->mLength - 1);
}

int String::ReverseFindFrom(char c, int index) const
{
    if (index >= mRep->mLength)
    {
        index = mRep->mLength - 1;
    }
    const char* text = GetText();
    for (int i = index; i >= 0; --i)
    {
        if (text[i] == c)
        {
            return i;
        }
    }
    return -1;
}

// Editing.

void String::Replace(int start, int count, const String& with)
{
    int length = mRep->mLength;
    // start is clamped first because the limit for count depends on it; together they keep the
    // replaced range inside the text.
    start = Clamp(start, 0, length);
    count = Clamp(count, 0, length - start);
    if (int64_t(length) - count + with.GetLength() > INT_MAX - 64)
    {
        return;
    }
    // Keeps the inserted text alive and unchanged, even when it is this very string.
    String keep(with);
    int insert = keep.GetLength();
    int growth = insert - count;
    if (growth < 0)
    {
        MakeUnique();
    }
    else
    {
        int64_t wanted = int64_t(length) + 3 * int64_t(growth);
        // Growing asks for three times the added length as headroom, so a run of replacements
        // reallocates less often.
        GrowBuffer(length + growth, wanted > INT_MAX - 64 ? -1 : int(wanted));
    }
    char* text = mRep->GetCharacters();
    if (growth != 0)
    {
        // The tail moves before the new text is copied, which could otherwise overwrite it, and
        // the extra byte carries the terminator along. Replacing 2 characters at 1 in "abcdef"
        // with "WXYZ" moves "def" from 3 to 5 and gives "aWXYZdef".
        std::memmove(text + start + insert, text + start + count, size_t(length - start - count) + 1);
    }
    std::memcpy(text + start, keep.GetText(), size_t(insert));
    mRep->mLength = length + growth;
    mRep->mHash = -1;
}

int String::ReplaceAll(const String& what, const String& with, int start)
{
    // Both arguments are held as copies because either may be this string, which changes on the
    // first replacement.
    String find(what);
    String insert(with);
    // An empty text would match at every position, so it is turned away before the loop.
    if (find.GetLength() == 0)
    {
        return 0;
    }
    int replaced = 0;
    // The search resumes behind the inserted text, so replacing "a" with "aa" does not match its
    // own output and run on.
    for (int i = Find(find, start); i >= 0; i = Find(find, i + insert.GetLength()))
    {
        Replace(i, find.GetLength(), insert);
        ++replaced;
    }
    return replaced;
}

int String::ReplaceAll(char what, const String& with, int start)
{
    String insert(with);
    int replaced = 0;
    for (int i = Find(what, start); i >= 0; i = Find(what, i + insert.GetLength()))
    {
        Replace(i, 1, insert);
        ++replaced;
    }
    return replaced;
}

int String::ReplaceAll(const String& what, char with, int start)
{
    String find(what);
    String insert(with);
    if (find.GetLength() == 0)
    {
        return 0;
    }
    int replaced = 0;
    for (int i = Find(find, start); i >= 0; i = Find(find, i + 1))
    {
        Replace(i, find.GetLength(), insert);
        ++replaced;
    }
    return replaced;
}

int String::ReplaceChar(char what, char with, int start)
{
    // Looking first means that a string without a match keeps its shared block and cached hash.
    int first = Find(what, start);
    if (first < 0)
    {
        return 0;
    }
    MakeUnique();
    char* text = mRep->GetCharacters();
    int replaced = 0;
    for (int i = first; i < mRep->mLength; ++i)
    {
        if (text[i] == what)
        {
            text[i] = with;
            ++replaced;
        }
    }
    return replaced;
}

void String::Delete(int start, int count)
{
    int length = mRep->mLength;
    start = Clamp(start, 0, length);
    count = Clamp(count, 0, length - start);
    // Removing everything returns to the shared empty block instead of keeping an allocation for
    // no text.
    if (start == 0 && count == length)
    {
        *this = Empty;
        return;
    }
    MakeUnique();
    char* text = mRep->GetCharacters();
    std::memmove(text + start, text + start + count, size_t(length - start - count));
    mRep->mLength = length - count;
    text[mRep->mLength] = 0;
}

void String::MakeUpper()
{
    MakeUnique();
    char* text = mRep->GetCharacters();
    for (int i = 0; i < mRep->mLength; ++i)
    {
        text[i] = ToUpperAscii(text[i]);
    }
}

void String::MakeLower()
{
    MakeUnique();
    char* text = mRep->GetCharacters();
    for (int i = 0; i < mRep->mLength; ++i)
    {
        text[i] = ToLowerAscii(text[i]);
    }
}

void String::TrimLeft()
{
    TrimLeft(" \t");
}

void String::TrimRight()
{
    TrimRight(" \t");
}

void String::Trim()
{
    // Trimming the right end first leaves fewer characters for TrimLeft to move. With no set
    // given, only spaces and tabs go; line ends stay.
    TrimRight();
    TrimLeft();
}

void String::TrimLeft(const char* set)
{
    MakeUnique();
    if (!set)
    {
        return;
    }
    char* text = mRep->GetCharacters();
    int skip = 0;
    while (skip < mRep->mLength && InSet(text[skip], set))
    {
        ++skip;
    }
    if (skip > 0)
    {
        // The extra byte moves the terminator together with the remaining text.
        std::memmove(text, text + skip, size_t(mRep->mLength - skip) + 1);
        mRep->mLength -= skip;
    }
}

void String::TrimRight(const char* set)
{
    MakeUnique();
    if (!set)
    {
        return;
    }
    char* text = mRep->GetCharacters();
    int length = mRep->mLength;
    while (length > 0 && InSet(text[length - 1], set))
    {
        --length;
    }
    mRep->mLength = length;
    text[length] = 0;
}

void String::Trim(const char* set)
{
    TrimRight(set);
    TrimLeft(set);
}

void String::Unquote()
{
    if (IsQuoted())
    {
        // The closing quote goes first, while the length still points at it. Only one pair is
        // removed, and a text of just two quotes becomes empty.
        Delete(mRep->mLength - 1, 1);
        Delete(0, 1);
    }
}

String String::GetUpper() const
{
    // The copy shares the block at first; the edit then gives result its own, so the receiver
    // stays unchanged. The getters below work the same way.
    String result(*this);
    result.MakeUpper();
    return result;
}

String String::GetLower() const
{
    String result(*this);
    result.MakeLower();
    return result;
}

String String::GetTrimmed() const
{
    String result(*this);
    result.Trim();
    return result;
}

String String::GetTrimmedRight() const
{
    String result(*this);
    result.TrimRight();
    return result;
}

String String::GetUnquoted() const
{
    String result(*this);
    result.Unquote();
    return result;
}

// Sub-strings.

String String::Left(int n) const
{
    return Mid(0, n);
}

String String::Right(int n) const
{
    n = Clamp(n, 0, mRep->mLength);
    return Mid(mRep->mLength - n, n);
}

String String::Mid(int start, int n) const
{
    int length = mRep->mLength;
    // Out-of-range requests shrink to what exists: Mid(4, 10) of "abcdef" gives "ef". If the range
    // is the whole text, the result shares the block and copies nothing.
    start = Clamp(start, 0, length);
    n = Clamp(n, 0, length - start);
    if (n == length)
    {
        return *this;
    }
    return String(GetText() + start, n);
}

void String::SplitAt(int index, int skip, String& left, String& right) const
{
    // Both halves are built before either output is assigned, since left or right may be this very
    // string. Splitting "key=value" at 3 with skip 1 gives "key" and "value".
    String head = Left(index);
    String tail = Mid(SumIndex(index, skip));
    left = static_cast<String&&>(head);
    right = static_cast<String&&>(tail);
}

void String::CutAt(int index, int skip, String& rest)
{
    String head = Left(index);
    String tail = Mid(SumIndex(index, skip));
    *this = static_cast<String&&>(head);
    rest = static_cast<String&&>(tail);
}

bool String::SplitAtChar(char c, String& left, String& right) const
{
    int index = Find(c);
    // Without the character the outputs keep their old contents, so callers have to look at the
    // result. CutAtChar behaves alike.
    if (index < 0)
    {
        return false;
    }
    SplitAt(index, 1, left, right);
    return true;
}

bool String::CutAtChar(char c, String& rest)
{
    int index = Find(c);
    if (index < 0)
    {
        return false;
    }
    CutAt(index, 1, rest);
    return true;
}

// Comparison.

int String::Compare(const String& other) const
{
    int a = GetLength();
    int b = other.GetLength();
    int common = a < b ? a : b;
    // memcmp orders by unsigned byte value, and if the common part is equal the shorter text comes
    // first. Only the sign of the result has meaning.
    int order = std::memcmp(GetText(), other.GetText(), size_t(common));
    if (order != 0)
    {
        return order;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

int String::CompareNoCase(const String& other, int n) const
{
    const char* a = GetText();
    const char* b = other.GetText();
    int lengthA = GetLength();
    int lengthB = other.GetLength();
    for (int i = 0; n < 0 || i < n; ++i)
    {
        // A text that has ended reads as 0, so a prefix sorts first: "ab" against "abc" gives 0 -
        // 99 = -99 at index 2. A negative n compares without a limit.
        unsigned char ca = i < lengthA ? static_cast<unsigned char>(ToLowerAscii(a[i])) : 0;
        unsigned char cb = i < lengthB ? static_cast<unsigned char>(ToLowerAscii(b[i])) : 0;
        if (ca != cb)
        {
            return int(ca) - int(cb);
        }
        if (ca == 0)
        {
            break;
        }
    }
    return 0;
}

bool String::EqualsNoCase(const String& other, int n) const
{
    if (n < 0)
    {
        n = GetLength();
    }
    // n is the exact length other must have, matched against the start of this string:
    // "Content-Type" equals "content" for n = 7 but not for n = 5.
    if (other.GetLength() != n || n > GetLength())
    {
        return false;
    }
    if (other.mRep == mRep)
    {
        return true;
    }
    const char* a = GetText();
    const char* b = other.GetText();
    for (int i = 0; i < n; ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
        {
            return false;
        }
    }
    return true;
}

bool String::EqualsNoCase(const char* text) const
{
    if (!text)
    {
        text = "";
    }
    const char* a = GetText();
    int length = GetLength();
    // The loop includes the terminator and leaves at the first difference, so it never reads past
    // the end of a shorter text: "abc" against "ab" stops at index 2.
    for (int i = 0; i <= length; ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(text[i]))
        {
            return false;
        }
        if (text[i] == 0)
        {
            return i == length;
        }
    }
    return true;
}

bool operator==(const String& a, const String& b)
{
    const StringRep* ra = a.mRep;
    const StringRep* rb = b.mRep;
    if (ra == rb)
    {
        return true;
    }
    if (ra->mLength != rb->mLength)
    {
        return false;
    }
    // Only hashes that are already known reject; none is computed here.
    if (ra->mHash != -1 && rb->mHash != -1 && ra->mHash != rb->mHash)
    {
        return false;
    }
    return std::memcmp(ra->GetCharacters(), rb->GetCharacters(), size_t(ra->mLength)) == 0;
}

bool operator==(const String& a, const char* text)
{
    if (!text)
    {
        return a.GetLength() == 0;
    }
    // strlen stops at the first NUL, so a string with a NUL among its characters equals no C text.
    size_t length = std::strlen(text);
    return length == size_t(a.GetLength()) && std::memcmp(a.GetText(), text, length) == 0;
}

bool operator==(const String& a, char c)
{
    return a.GetLength() == 1 && a.GetText()[0] == c;
}

bool operator<(const String& a, const String& b)
{
    return a.Compare(b) < 0;
}

bool operator>(const String& a, const String& b)
{
    return a.Compare(b) > 0;
}

String operator+(const String& a, const String& b)
{
    return String(a.GetText(), a.GetLength(), b.GetText(), b.GetLength());
}

String operator+(const String& a, char c)
{
    // A NUL character contributes nothing, the same rule as in the constructor and operator+= that
    // take a character.
    return String(a.GetText(), a.GetLength(), &c, c ? 1 : 0);
}

String operator+(char c, const String& b)
{
    return String(&c, c ? 1 : 0, b.GetText(), b.GetLength());
}

String operator+(const String& a, const char* text)
{
    return String(a.GetText(), a.GetLength(), text, text ? int(std::strlen(text)) : 0);
}

String operator+(const char* text, const String& b)
{
    return String(text, text ? int(std::strlen(text)) : 0, b.GetText(), b.GetLength());
}

// Conversions.

int String::ToInt() const
{
    // Going through 32 unsigned bits keeps the bit pattern: "0xFFFFFFFF" parses as 4294967295 and
    // comes out as -1. In ToUInt, "-1" becomes 4294967295 in the same way.
    return int(uint32_t(ParseWord(GetText())));
}

unsigned int String::ToUInt() const
{
    return uint32_t(ParseWord(GetText()));
}

float String::ToFloat() const
{
    return std::strtof(GetText(), nullptr);
}

bool String::ToBool() const
{
    if (EqualsNoCase("true") || EqualsNoCase("yes"))
    {
        return true;
    }
    if (EqualsNoCase("false") || EqualsNoCase("no"))
    {
        return false;
    }
    // Whatever is not one of the words above counts as true unless it is exactly "0", so "2", "00"
    // and the empty text are all true.
    return !(GetLength() == 1 && GetText()[0] == '0');
}

bool String::IsNumber() const
{
    const char* text = GetText();
    int length = GetLength();
    // Hexadecimal needs at least one digit after the prefix; "0x" alone falls through to the
    // decimal test and fails at the x. Only whole numbers pass, so "1.5" is rejected.
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        for (int i = 2; i < length; ++i)
        {
            if (!IsHexDigit(text[i]))
            {
                return false;
            }
        }
        return true;
    }
    int i = (length > 0 && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    for (; i < length; ++i)
    {
        if (!IsDigit(text[i]))
        {
            return false;
        }
    }
    return true;
}

// Command-line options.

int String::FindOption(const char* name) const
{
    if (!name || (name[0] != '-' && name[0] != '/'))
    {
        return -1;
    }
    int nameLength = int(std::strlen(name));
    const char* text = GetText();
    int length = GetLength();
    int hit = Find(name, 0);
    while (hit >= 0)
    {
        int after = hit + nameLength;
        if (after >= length || text[after] == ' ')
        {
            break;
        }
        hit = Find(name, hit + 1);
    }
    if (hit < 0)
    {
        return -1;
    }
    while (hit > 0 && IsBlank(text[hit - 1]))
    {
        --hit;
    }
    return hit;
}

bool String::HasOption(const char* name, bool remove)
{
    int index = FindOption(name);
    if (index < 0)
    {
        return false;
    }
    // FindOption steps back over blanks, so a non-blank here means the name sits inside another
    // word, as in "a-win".
    if (index > 0 && GetText()[index] != ' ')
    {
        return false;
    }
    if (remove)
    {
        const char* text = GetText();
        int blanks = 0;
        while (IsBlank(text[index + blanks]))
        {
            ++blanks;
        }
        // The count covers the blanks before the name and the name itself: for "-win" in "-window
        // -win" it is 1 + 4 from index 7, leaving "-window".
        Delete(index, blanks + int(std::strlen(name)));
    }
    return true;
}

// Reads the value after the first "name=" up to the next blank, or up to the closing quote if it
// begins with one. A missing or empty value gives the empty string and removes nothing.
String String::GetOptionValue(const char* name, bool remove)
{
    if (!name)
    {
        return Empty;
    }
    String key(name);
    key += '=';
    int hit = Find(key, 0);
    if (hit < 0)
    {
        return Empty;
    }
    const char* text = GetText();
    int length = GetLength();
    int start = hit + key.GetLength();
    if (start >= length || IsBlank(text[start]))
    {
        return Empty;
    }
    bool quoted = text[start] == '"';
    if (quoted)
    {
        ++start;
    }
    int end = start;
    while (end < length && (quoted ? text[end] != '"' : !IsBlank(text[end])))
    {
        ++end;
    }
    if (end == start)
    {
        return Empty;
    }
    // Copied out before Delete, because text points into the block that Delete changes.
    String value(text + start, end - start);
    if (remove)
    {
        bool closed = quoted && end < length;
        // Takes the closing quote too, if there is one. For -path="a b" -x, hit is 0 and end is
        // 10, so 11 characters go and " -x" remains.
        Delete(hit, end - hit + (closed ? 1 : 0));
    }
    return value;
}

// The representation.

void String::ShareEmpty()
{
    mRep = &EmptyRep;
    ++EmptyRep.mRefCount;
}

// The empty representation counts as shared even if its count were ever miscounted: it is never written.
bool String::IsShared() const
{
    return mRep->mRefCount > 1 || mRep == &EmptyRep;
}

bool String::PointsInside(const char* text) const
{
    // Compared as integers, because ordering pointers into unrelated blocks has no specified
    // result. The range spans the whole capacity, not just the current text.
    uintptr_t begin = reinterpret_cast<uintptr_t>(mRep->GetCharacters());
    uintptr_t at = reinterpret_cast<uintptr_t>(text);
    return at >= begin && at <= begin + uintptr_t(mRep->mCapacity);
}

// Makes sure of an unshared block with room for n characters, but does not promise to keep the
// text: a shared block shorter than n is swapped for a new, empty one. Use GrowBuffer where the
// text must survive.
void String::AllocBuffer(int n)
{
    if (!mRep)
    {
        mRep = NewRep(n);
    }
    else if (!IsShared())
    {
        if (mRep->mCapacity < n)
        {
            mRep = static_cast<StringRep*>(Heap::Reallocate(mRep, BlockSize(n)));
            SetCapacityFromBlock(mRep, n);
        }
    }
    else if (mRep->mLength >= n)
    {
        MakeUnique();
    }
    else
    {
        Release(mRep);
        mRep = NewRep(n);
    }
}

// Leaves the string with its own block, room for needed characters and no cached hash. wanted is
// the size to ask for if a block must be allocated; -1 asks for exactly needed. Callers set the
// new length and terminator themselves, and must fetch character pointers afterwards, because the
// block may have moved.
void String::GrowBuffer(int needed, int wanted)
{
    int size = wanted < needed ? needed : wanted;
    if (!IsShared())
    {
        if (mRep->mCapacity < needed)
        {
            mRep = static_cast<StringRep*>(Heap::Reallocate(mRep, BlockSize(size)));
            SetCapacityFromBlock(mRep, size);
        }
    }
    else
    {
        StringRep* old = mRep;
        // A shared text longer than needed is cut to fit the new block: with 10 characters and
        // needed = 4, only 4 are copied.
        int keep = old->mLength < needed ? old->mLength : needed;
        mRep = NewRep(size);
        mRep->mLength = keep;
        std::memcpy(mRep->GetCharacters(), old->GetCharacters(), size_t(keep));
        mRep->GetCharacters()[keep] = 0;
        Release(old);
    }
    DROVMARK_ASSERT(mRep != &EmptyRep && mRep->mRefCount == 1 && mRep->mCapacity >= needed);
    mRep->mHash = -1;
}

void String::MakeUnique()
{
    if (IsShared())
    {
        StringRep* old = mRep;
        mRep = NewRep(old->mLength);
        mRep->mLength = old->mLength;
        // The extra byte copies the terminator. The new block is sized for the current text only,
        // so callers must not write past the old length.
        std::memcpy(mRep->GetCharacters(), old->GetCharacters(), size_t(old->mLength) + 1);
        Release(old);
    }
    // Every caller writes next: a write into a shared block would change every string that shares it.
    DROVMARK_ASSERT(mRep != &EmptyRep && mRep->mRefCount == 1);
    // Cleared even when the block was not shared, because the caller's write makes the cached hash
    // stale.
    mRep->mHash = -1;
}
