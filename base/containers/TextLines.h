#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"

#include <cstdint>

class File;

// What one ReadLines did, so that tests can check that reading stays linear in the file's size without timing it.
struct TextReadWork
{
    // Bytes looked at for line breaks.
    uint64_t mScannedBytes = 0;
    // Bytes copied on their way into the lines.
    uint64_t mCopiedBytes = 0;
};

// A text file as a list of lines without their line breaks. A break is '\n', '\r', "\r\n" or "\n\r"; written files
// end every line, the last one included, with "\r\n".
class TextLines
{
public:
    // Lines of any length are read whole, each byte of the file looked at once and copied at most twice; a line
    // longer than one read is read a second time, straight into its string. A file holding a NUL byte is not text:
    // it is refused and reported.
    [[nodiscard]] bool ReadLines(const PathString& path);
    // Creates or truncates the file.
    [[nodiscard]] bool WriteLines(const PathString& path);
    // Appends the pieces of text cut at '\n' (a '\r' right after a '\n' is skipped); a final piece without '\n' is
    // appended when not empty. Returns the number of lines added.
    int InsertLines(const String& text);
    void Append(const String& line);
    void InsertAt(int index, const String& line);
    void Clear() { mLines.Clear(true); }

    int GetCount() const { return mLines.GetCount(); }
    String& operator[](int index) { return mLines[index]; }
    const String& operator[](int index) const { return mLines[index]; }
    Array<String>& GetLines() { return mLines; }
    const Array<String>& GetLines() const { return mLines; }
    const String& GetLastError() const { return mLastError; }
    const TextReadWork& GetReadWork() const { return mReadWork; }

private:
    // Fails a read on bad input with an error text and a report.
    void Refuse(const PathString& path, const char* error, const char* report);
    // Reads count bytes into text; false (with the error text) on a read failure or a NUL byte.
    bool ReadChunk(File& file, const PathString& path, char* text, int count);
    // Reads the line that begins at `begin` and goes on past `position`, where the reading stands, and moves the
    // reading to the start of the next line. openBreak is set when the line's break is the last byte read, so that
    // its partner may still follow.
    bool ReadLongLine(File& file, const PathString& path, char* text, uint64_t begin, uint64_t& position,
                      uint64_t length, char& openBreak);

    String mLastError;
    Array<String> mLines;
    TextReadWork mReadWork;
};

// A position in a TextLines restricted to a range of lines, passing over the lines that do not interest its user:
// empty lines (lines of blanks and tabs count as empty) and lines that begin with one of the skip prefixes after
// their leading blanks and tabs. Looking at a line never changes it.
class TextLineCursor
{
public:
    TextLineCursor() = default;
    TextLineCursor(TextLines* lines, int first, int last, bool skipEmpty);

    // The range is inclusive; -1 leaves that side unlimited.
    void SetRange(int first, int last);
    void AddSkipPrefix(const String& prefix);
    // Moves to the next line that is not passed over; false when the range holds none.
    bool IsValid();
    String& GetLine();
    void Next();
    TextLineCursor Advanced(int n) const;
    // Appends to the file when the range is open at its end; else inserts after the last line of the range, which
    // grows by one.
    void InsertAfterLast(const String& line);

    TextLines* GetLines() const { return mLines; }
    int GetFirst() const { return mFirst; }
    int GetLast() const { return mLast; }
    int GetCurrent() const { return mCurrent; }
    void SetCurrent(int current) { mCurrent = current; }

private:
    bool InRange(int index) const;
    bool IsSkipped(const String& line) const;
    void Settle();

    TextLines* mLines = nullptr;
    int mFirst = -1;
    int mLast = -1;
    int mCurrent = -1;
    bool mSkipEmpty = false;
    Array<String> mSkipPrefixes;
};
