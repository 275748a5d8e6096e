#include "base/containers/TextLines.h"

#include "base/containers/Characters.h"
#include "base/files/File.h"
#include "base/system/ConsoleSystem.h"

#include <cstring>

namespace
{

// Bytes asked of the file at a time.
constexpr uint32_t kChunkSize = 16383;

bool IsBreak(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

void TextLines::Refuse(const PathString& path, const char* error, const char* report)
{
    mLastError = error;
    ReportUnder("TextLines", "%s: %s", path.GetText(), report);
}

bool TextLines::ReadLines(const PathString& path)
{
    mLines.Clear(true);
    File file;
    if (!file.Open(path, FileModeRead))
    {
        mLastError = file.GetLastError();
        return false;
    }
    uint64_t length = file.GetLength();
    uint64_t position = file.GetPos();
    uint64_t remaining = length > position ? length - position : 0;
    if (file.HasError())
    {
        mLastError = file.GetLastError();
        return false;
    }

    // The text not yet cut into lines: the unfinished line carried over from the chunks before, then the new chunk.
    // It grows as far as a line needs, so a long line is never cut or dropped.
    Array<char> pending;
    while (remaining > 0)
    {
        uint32_t chunk = remaining < kChunkSize ? static_cast<uint32_t>(remaining) : kChunkSize;
        int start = pending.GetCount();
        if (start > 0x7fffffff - static_cast<int>(chunk))
        {
            Refuse(path, "Line too long", "a line is too long to be read");
            return false;
        }
        pending.SetCount(start + static_cast<int>(chunk));
        if (!file.Read(pending.GetData() + start, chunk))
        {
            mLastError = file.GetLastError();
            return false;
        }
        remaining -= chunk;
        if (std::memchr(pending.GetData() + start, 0, chunk))
        {
            Refuse(path, "File contains a NUL byte", "not a text file, it contains a NUL byte");
            return false;
        }

        const char* text = pending.GetData();
        int count = pending.GetCount();
        int lineStart = 0;
        for (int i = 0; i < count; ++i)
        {
            char c = text[i];
            if (!IsBreak(c))
            {
                continue;
            }
            // The second half of a pair may still be in the file: cut here with the next chunk.
            if (i == count - 1 && remaining > 0)
            {
                break;
            }
            mLines.Add(String(text + lineStart, i - lineStart));
            if (i + 1 < count && IsBreak(text[i + 1]) && text[i + 1] != c)
            {
                ++i;
            }
            lineStart = i + 1;
        }
        if (lineStart > 0)
        {
            pending.RemoveRange(0, lineStart);
        }
    }
    if (pending.GetCount() > 0)
    {
        mLines.Add(String(pending.GetData(), pending.GetCount()));
    }
    return true;
}

bool TextLines::WriteLines(const PathString& path)
{
    File file;
    bool ok = file.Open(path, FileModeCreate);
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

TextLineCursor::TextLineCursor(TextLines* lines, int first, int last, bool skipEmpty)
    : mLines(lines), mFirst(first), mLast(last), mCurrent(first < 0 ? 0 : first), mSkipEmpty(skipEmpty)
{
}

bool TextLineCursor::InRange(int index) const
{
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
    mCurrent = -1;
}

void TextLineCursor::SetRange(int first, int last)
{
    mFirst = first;
    mLast = last;
    int start = first < 0 ? 0 : first;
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
    mLines->InsertAt(mLast + 1, line);
    ++mLast;
}
