/*
 * Reads a text file into a list of strings in chunks of fixed size, writes the list back, and
 * walks ranges of it with a cursor. ReadLines cuts lines out of each chunk and carries an
 * unfinished line over to the next; once that line reaches a chunk's length, ReadLongLine finds
 * its end and reads it whole from its start. A break that closes a chunk is remembered between
 * reads, so that a split pair counts once. The cursor holds a pointer to lines it does not own and
 * an index, which is -1 once its range is used up.
 */
#include "base/containers/TextLines.h"

#include "base/containers/Characters.h"
#include "base/files/File.h"
#include "base/system/ConsoleSystem.h"

#include <cstring>

namespace
{

// Bytes asked of the file at a time.
constexpr uint32_t kChunkSize = 16383;
// The longest line a String holds.
constexpr uint64_t kLongestLine = 0x7fffffff - 64;

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Index of the first line break in text[from, count), or count.
int FindBreak(const char* text, int from, int count)
{
    while (from < count && !IsBreak(text[from]))
    {
        ++from;
    }
    return from;
}

// Index after the break at text[i] and its partner, a '\r' after a '\n' or the reverse. When the break is the last
// byte read, its partner may still follow: openBreak keeps it for the next read.
int SkipBreak(const char* text, int i, int count, char& openBreak)
{
    const char c = text[i++];
    if (i == count)
    {
        openBreak = c;
    }
    else if (IsBreak(text[i]) && text[i] != c)
    {
        // Two equal characters are two breaks: "\n\n" ends a line and then an empty one, and so
        // does "\r\n\r\n", which is two pairs.
        ++i;
    }
    return i;
}

// Bytes to read at the position: one chunk, or what remains of the file.
int ChunkAt(uint64_t position, uint64_t length)
{
    // Callers keep position below length, so the unsigned difference cannot wrap and the count is
    // at least 1.
    return int(length - position < kChunkSize ? length - position : kChunkSize);
}

} // namespace

void TextLines::Refuse(const PathString& path, const char* error, const char* report)
{
    mLastError = error;
    ReportUnder("TextLines", "%s: %s", path.GetText(), report);
}

bool TextLines::ReadChunk(File& file, const PathString& path, char* text, int count)
{
    if (!file.Read(text, uint32_t(count)))
    {
        mLastError = file.GetLastError();
        return false;
    }
    // This covers long lines too: the second read in ReadLongLine fetches bytes that have already
    // passed through here.
    if (std::memchr(text, 0, size_t(count)))
    {
        Refuse(path, "File contains a NUL byte", "not a text file, it contains a NUL byte");
        return false;
    }
    return true;
}

bool TextLines::ReadLongLine(File& file, const PathString& path, char* text, uint64_t begin, uint64_t& position,
                             uint64_t length, char& openBreak)
{
    // First the line's end, then the line itself, read straight into a string of its size: a line carried along in a
    // growing buffer would be copied at every growth, and would need room for the old and the new buffer at once.
    uint64_t end = length;
    // If no break turns up, the line ends with the file and nothing follows it.
    uint64_t next = length;
    while (position < length)
    {
        const int count = ChunkAt(position, length);
        if (!ReadChunk(file, path, text, count))
        {
            return false;
        }
        const int i = FindBreak(text, 0, count);
        if (i < count)
        {
            end = position + uint64_t(i);
            next = position + uint64_t(SkipBreak(text, i, count, openBreak));
            // Bytes behind the break are read again later and counted then. A break at i = 100
            // without a partner counts 101 bytes of this chunk.
            mReadWork.mScannedBytes += next - position;
            break;
        }
        mReadWork.mScannedBytes += uint64_t(count);
        position += uint64_t(count);
    }
    const uint64_t size = end - begin;
    // Tested in 64 bits, before size is narrowed to int for the buffer.
    if (size > kLongestLine)
    {
        Refuse(path, "Line too long", "a line is too long to be read");
        return false;
    }
    // The scan has moved the file past the line's start and may have overwritten text, so the line
    // is fetched again from its first byte.
    file.Seek(begin);
    String line;
    if (file.HasError() || !file.Read(line.GetBuffer(int(size)), uint32_t(size)))
    {
        mLastError = file.GetLastError();
        return false;
    }
    line.ReleaseBuffer(int(size));
    mReadWork.mCopiedBytes += size;
    mLines.Add(line);
    // position and the file must move together: ReadLines derives its offsets from the one and
    // reads from the other.
    position = next;
    file.Seek(next);
    if (file.HasError())
    {
        mLastError = file.GetLastError();
        return false;
    }
    return true;
}

bool TextLines::ReadLines(const PathString& path)
{
    // Cleared before the open, so a failed open leaves an empty list; a failure further on leaves
    // the lines read until then.
    mLines.Clear(true);
    mReadWork = TextReadWork();
    File file;
    if (!file.Open(path, FileModeRead))
    {
        mLastError = file.GetLastError();
        return false;
    }
    const uint64_t length = file.GetLength();
    uint64_t position = file.GetPos();
    if (file.HasError())
    {
        mLastError = file.GetLastError();
        return false;
    }

    Array<char> buffer;
    buffer.SetCount(int(kChunkSize));
    char* text = buffer.GetData();
    // The start of the unfinished line, shorter than one read.
    String carried;
    // The break that ended the last read: its partner, when it comes first in the next read, belongs to it.
    char openBreak = '\0';
    while (position < length)
    {
        const int count = ChunkAt(position, length);
        if (!ReadChunk(file, path, text, count))
        {
            return false;
        }
        position += uint64_t(count);
        mReadWork.mScannedBytes += uint64_t(count);

        // If '\r' was the last byte of the previous read and this one starts with '\n', the scan
        // starts at 1; starting at 0 would add an empty line that the file does not have.
        int i = openBreak != '\0' && IsBreak(text[0]) && text[0] != openBreak ? 1 : 0;
        openBreak = '\0';
        int lineStart = i;
        while ((i = FindBreak(text, i, count)) < count)
        {
            mReadWork.mCopiedBytes += uint64_t(i - lineStart);
            if (carried.GetLength() == 0)
            {
                mLines.Add(String(text + lineStart, i - lineStart));
            }
            else
            {
                carried.Append(text + lineStart, i - lineStart);
                mLines.Add(carried);
                carried.Clear();
            }
            i = SkipBreak(text, i, count, openBreak);
            lineStart = i;
        }

        const int tail = count - lineStart;
        // With 10000 bytes carried and a last chunk of 9000 without a break, the sum is 19000, not
        // below 16383: the line goes to ReadLongLine, with begin 19000 bytes before position.
        if (carried.GetLength() + tail < int(kChunkSize))
        {
            carried.Append(text + lineStart, tail);
            mReadWork.mCopiedBytes += uint64_t(tail);
            continue;
        }
        const uint64_t begin = position - uint64_t(tail) - uint64_t(carried.GetLength());
        carried.Clear();
        if (!ReadLongLine(file, path, text, begin, position, length, openBreak))
        {
            return false;
        }
    }
    // The last line need not end in a break. When it does, nothing is carried and no extra line is
    // added.
    if (carried.GetLength() > 0)
    {
        mLines.Add(carried);
    }
    return true;
}

bool TextLines::WriteLines(const PathString& path)
{
    File file;
    bool ok = file.Open(path, FileModeCreate);
    // The loop stops at the first failed write, so the error fetched below belongs to that call.
    for (int i = 0; ok && i < mLines.GetCount(); ++i)
    {
        const String& line = mLines[i];
        ok = (line.GetLength() == 0 || file.Write(line.GetText(), static_cast<uint32_t>(line.GetLength()))) &&
             file.Write("\r\n", 2);
    }
    // Closing writes the last buffered bytes out: it can fail too.
    if (ok)
    {
        ok = file.Close();
    }
    if (!ok)
    {
        mLastError = file.GetLastError();
    }
    return ok;
}

int TextLines::InsertLines(const String& text)
{
    const char* characters = text.GetText();
    int length = text.GetLength();
    int added = 0;
    int start = 0;
    for (int i = 0; i < length; ++i)
    {
        if (characters[i] != '\n')
        {
            continue;
        }
        mLines.Add(String(characters + start, i - start));
        ++added;
        // In "a\n\rb" the cut is at 1, i moves on to the '\r' at 2 and start becomes 3, which
        // gives "a" and "b".
        if (i + 1 < length && characters[i + 1] == '\r')
        {
            ++i;
        }
        start = i + 1;
    }
    if (start < length)
    {
        mLines.Add(String(characters + start, length - start));
        ++added;
    }
    return added;
}

void TextLines::Append(const String& line)
{
    mLines.Add(line);
}

// An index outside the list moves to the nearest end: -5 inserts at the front, one beyond the
// count appends.
void TextLines::InsertAt(int index, const String& line)
{
    if (index < 0)
    {
        index = 0;
    }
    if (index > mLines.GetCount())
    {
        index = mLines.GetCount();
    }
    mLines.Insert(index, line);
}

// The lines must outlive the cursor and its copies. The start is not settled here: that waits for
// the first use, so skip prefixes can still be added.
TextLineCursor::TextLineCursor(TextLines* lines, int first, int last, bool skipEmpty)
    : mLines(lines), mFirst(first), mLast(last), mCurrent(first < 0 ? 0 : first), mSkipEmpty(skipEmpty)
{
}

bool TextLineCursor::InRange(int index) const
{
    // The null test comes first, which lets Settle run on a cursor without lines. The count is
    // asked for anew each time because the list may have changed since the last call.
    return mLines && index >= 0 && index >= mFirst && (mLast < 0 || index <= mLast) && index < mLines->GetCount();
}

bool TextLineCursor::IsSkipped(const String& line) const
{
    const char* text = line.GetText();
    int begin = 0;
    int end = line.GetLength();
    while (begin < end && IsBlank(text[begin]))
    {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1]))
    {
        --end;
    }
    if (mSkipEmpty && begin == end)
    {
        return true;
    }
    for (const String& prefix : mSkipPrefixes)
    {
        int n = prefix.GetLength() < end - begin ? prefix.GetLength() : end - begin;
        if (std::memcmp(text + begin, prefix.GetText(), static_cast<size_t>(n)) == 0)
        {
            return true;
        }
    }
    return false;
}

void TextLineCursor::Settle()
{
    while (InRange(mCurrent))
    {
        if (!IsSkipped((*mLines)[mCurrent]))
        {
            return;
        }
        ++mCurrent;
    }
    // Marks the cursor as used up. Next and IsValid leave it so; SetRange and SetCurrent can put
    // it back to work.
    mCurrent = -1;
}

void TextLineCursor::SetRange(int first, int last)
{
    mFirst = first;
    mLast = last;
    int start = first < 0 ? 0 : first;
    // A position inside the new range is kept: 5 stays for 3 to 9 but becomes 0 for 0 to 3. A
    // used-up cursor, at -1, lies below any start and so begins again.
    if (mCurrent < start || (last >= 0 && mCurrent > last))
    {
        mCurrent = start;
    }
    Settle();
}

void TextLineCursor::AddSkipPrefix(const String& prefix)
{
    mSkipPrefixes.Add(prefix);
    if (mCurrent >= 0)
    {
        Settle();
    }
}

bool TextLineCursor::IsValid()
{
    if (mCurrent < 0)
    {
        return false;
    }
    Settle();
    return mCurrent >= 0;
}

String& TextLineCursor::GetLine()
{
    // Shared by all cursors and emptied on each invalid call, so text written into it by one
    // caller does not reach the next.
    static String none;
    if (!IsValid())
    {
        none.Clear();
        return none;
    }
    return (*mLines)[mCurrent];
}

void TextLineCursor::Next()
{
    if (mCurrent < 0)
    {
        return;
    }
    ++mCurrent;
    Settle();
}

TextLineCursor TextLineCursor::Advanced(int n) const
{
    TextLineCursor copy(*this);
    copy.Settle();
    for (int i = 0; i < n; ++i)
    {
        copy.Next();
    }
    return copy;
}

void TextLineCursor::InsertAfterLast(const String& line)
{
    if (!mLines)
    {
        return;
    }
    if (mLast < 0)
    {
        mLines->Append(line);
        return;
    }
    // With mLast at 4 the line goes in at 5 and mLast becomes 5, so a further call inserts behind
    // it and keeps the order.
    mLines->InsertAt(mLast + 1, line);
    ++mLast;
}
