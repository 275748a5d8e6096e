#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The shared block behind one or more strings: a 16-byte header followed by the characters and their terminator.
// Heap blocks are allocated with room for `mCapacity` characters plus the terminator; `mText` only names where the
// characters begin (the static empty block holds just the terminator).
struct StringRep
{
    int32_t mRefCount;
    int32_t mHash; // -1 until computed, then the low 31 bits of HashBytes over the characters
    int32_t mLength;
    int32_t mCapacity;
    char mText[4];

    char* GetCharacters() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    const char* GetCharacters() const { return reinterpret_cast<const char*>(this) + kHeaderSize; }

    static constexpr size_t kHeaderSize = 16;
};

// The engine's text type: one pointer to a shared, reference-counted representation. Copies share; the first change
// to a shared representation copies it. All empty strings share `EmptyRep`, which is never freed.
//
// Indices and counts out of the text's range are clamped (or the search gives -1), never followed outside it.
class String
{
public:
    // The representation of every empty string. It is constant-initialised, so strings may be made and copied during
    // the static initialisation of any translation unit. Its count holds one permanent reference besides those of
    // its holders, and so never falls to 0.
    static StringRep EmptyRep;
    static const String Empty;

    // Construction, assignment and release. Making and dropping an empty string are inline: strings made in passing
    // (the text value of every script method call) then cost only their count.
    String() noexcept : mRep(&EmptyRep) { ++EmptyRep.mRefCount; }
    String(const String& other) noexcept;
    String(String&& other) noexcept; // leaves `other` sharing the empty representation
    String(const char* text);        // null or empty text: the empty string
    String(const char* text, int length);
    explicit String(char c); // NUL: the empty string
    String(char c, int count);
    String(const char* a, int lengthA, const char* b, int lengthB); // concatenation with a growth margin
    explicit String(int value);
    explicit String(unsigned int value);
    explicit String(float value);
    ~String()
    {
        if (--mRep->mRefCount < 1)
        {
            FreeLast(mRep);
        }
    }

    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text);
    String& operator=(char c);
    void Assign(const char* text, int length);
    void Clear();
    static String Repeat(const char* text, int count, int length = -1);

    // Appending.
    void Append(const char* text, int length);
    String& operator+=(char c);
    String& operator+=(const char* text);
    String& operator+=(const String& other);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void AppendFormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Access and buffer control.
    const char* GetText() const { return mRep->GetCharacters(); }
    int GetLength() const { return mRep->mLength; }
    // The characters the representation has room for, and the strings sharing it (memory accounting).
    int GetCapacity() const { return mRep->mCapacity; }
    int GetShareCount() const { return mRep->mRefCount; }
    int GetHash() const;
    void SetAt(int index, char c);
    void SetLength(int n);
    void Reserve(int n);
    char* GetBuffer(int n);
    void ReleaseBuffer(int n);
    bool IsQuoted() const;

    // Searching: indices or -1.
    int Find(char c, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int Find(const String& text, int start = 0) const;
    int FindNoCase(const char* text, int start = 0) const;
    int FindN(const char* text, int n, int start) const;
    int FindN(const String& text, int n, int start) const;
    int FindInRange(char c, int end, int start) const;
    int ReverseFind(char c) const;
    int ReverseFindFrom(char c, int index) const;

    // Editing.
    void Replace(int start, int count, const String& with);
    int ReplaceAll(const String& what, const String& with, int start = 0);
    int ReplaceAll(char what, const String& with, int start = 0);
    int ReplaceAll(const String& what, char with, int start = 0);
    int ReplaceChar(char what, char with, int start = 0);
    void Delete(int start, int count);
    void MakeUpper();
    void MakeLower();
    void TrimLeft();
    void TrimRight();
    void Trim();
    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    void Trim(const char* set);
    void Unquote();
    String GetUpper() const;
    String GetLower() const;
    String GetTrimmed() const;
    String GetTrimmedRight() const;
    String GetUnquoted() const;

    // Sub-strings.
    String Left(int n) const;
    String Right(int n) const;
    String Mid(int start, int n = 0x7fffffff) const;
    void SplitAt(int index, int skip, String& left, String& right) const;
    void CutAt(int index, int skip, String& rest);
    bool SplitAtChar(char c, String& left, String& right) const;
    bool CutAtChar(char c, String& rest);

    // Comparison (operator== and friends are below the class).
    int Compare(const String& other) const;
    int CompareNoCase(const String& other, int n) const;
    bool EqualsNoCase(const String& other, int n = -1) const;
    bool EqualsNoCase(const char* text) const;
    bool NotEqualsNoCase(const char* text) const { return !EqualsNoCase(text); }

    // Conversions.
    int ToInt() const;
    unsigned int ToUInt() const;
    float ToFloat() const;
    bool ToBool() const;
    bool IsNumber() const;

    // Path editing in place (defined with PathString).
    void NormalisePath();
    void AppendSlash();
    void RemoveDeviceSlash();

    // Command-line options; the receiver is the program's command line.
    int FindOption(const char* name) const;
    bool HasOption(const char* name, bool remove);
    String GetOptionValue(const char* name, bool remove);

    friend bool operator==(const String& a, const String& b);

protected:
    struct Adopt
    {
    };
    // Takes a reference without counting it; only for the constant-initialised globals, whose references are part of
    // the empty representation's initial count.
    constexpr String(StringRep* rep, Adopt) : mRep(rep) {}

private:
    // After the count of a block fell below 1: frees it, unless it is the empty block.
    static void FreeLast(StringRep* rep);
    void AllocBuffer(int n);
    void GrowBuffer(int needed, int wanted);
    void MakeUnique();
    void ShareEmpty();
    bool IsShared() const;
    void FormatArgs(bool append, const char* format, va_list args);
    bool PointsInside(const char* text) const;

    StringRep* mRep;
};

// Equality compares lengths, then hashes already cached on both sides, then the bytes. C++ derives != and the
// mirrored forms from these.
bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* text); // byte for byte, terminator included; null is the empty text
bool operator==(const String& a, char c);
bool operator<(const String& a, const String& b);
bool operator>(const String& a, const String& b);

String operator+(const String& a, const String& b);
String operator+(const String& a, char c);
String operator+(char c, const String& b);
String operator+(const String& a, const char* text);
String operator+(const char* text, const String& b);
