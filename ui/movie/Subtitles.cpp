/*
 * Turns a timing file into a list of timed, marked-up lines and draws the one that is due. The
 * constructor sets up the styled text and loads the timings; LoadTimings reads the file and
 * ParseTimings checks, localizes and stores its lines. Draw asks GetLineAt for the text at a movie
 * time, so playback keeps no position and any time may be asked for in any order.
 */
#include "ui/movie/Subtitles.h"

#include "base/containers/TextLines.h"
#include "base/system/Report.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr const char* kTopic = "Cutscenes";
constexpr const char* kKeyMark = "NTP ";
constexpr int kKeyMarkLength = 4;
constexpr const char* kLineOpen = "<line align=center>";
constexpr const char* kLineClose = "</line>";

// h:m:s as seconds; false unless every part is finite and not negative, and the sum too.
bool ToSeconds(float hours, float minutes, float seconds, float& out)
{
    // The parts are checked one by one because a negative part could hide in a positive sum.
    // Minutes and seconds have no upper limit: 0:90:0 gives 5400.
    for (const float part : {hours, minutes, seconds})
    {
        if (!std::isfinite(part) || part < 0.0f)
        {
            return false;
        }
    }
    out = hours * 3600.0f + minutes * 60.0f + seconds;
    // Finite parts can still overflow: 1e36 hours times 3600 is beyond the range of a float.
    return std::isfinite(out);
}
} // namespace

Subtitles::Subtitles(const QJLocalizer* localizer, const String& subtitleName, Typeface* typeface)
    : mLocalizer(localizer)
{
    if (typeface == nullptr)
    {
        if (const GameSystem* application = GetApplication())
        {
            typeface = application->GetSubtitleTypeface();
        }
    }
    mTypeface.Reset(typeface);
    mText.SetParser(&mParser);
    if (mTypeface)
    {
        mText.SetTypeface(mTypeface.Get());
    }
    (void)mText.SetStyle(String("normal"));
    if (subtitleName.GetLength() != 0)
    {
        LoadTimings(subtitleName);
    }
}

void Subtitles::LoadTimings(const String& name)
{
    // Cleared before the checks, so a load that fails leaves no lines of an earlier movie.
    mLines.Clear(true);
    if (name.GetLength() == 0 || mLocalizer == nullptr)
    {
        return;
    }
    TextLines lines;
    PathString path("source:");
    path += name;
    path += ".tts";
    if (!lines.ReadLines(path))
    {
        return;
    }
    ParseTimings(lines);
}

void Subtitles::ParseTimings(const TextLines& lines)
{
    mLines.Clear(true);
    if (mLocalizer == nullptr)
    {
        return;
    }
    for (int i = 0; i < lines.GetCount(); ++i)
    {
        const String& line = lines[i];
        if (line.GetLength() == 0)
        {
            continue;
        }
        float t[6] = {};
        Line entry;
        // The order of the tests matters: the times are converted only when all six were read, and
        // compared only when both conversions succeeded. Text after the sixth number is ignored
        // here.
        if (std::sscanf(line.GetText(), "%f:%f:%f,%f:%f:%f", &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]) != 6 ||
            !ToSeconds(t[0], t[1], t[2], entry.mStart) || !ToSeconds(t[3], t[4], t[5], entry.mEnd) ||
            entry.mEnd < entry.mStart)
        {
            ReportUnder("Subtitles", "Timing line %d has no valid start and end times: skipped", i + 1);
            continue;
        }
        // The key is everything after the first mark to the end of the line, spaces included. A
        // mark at the very end leaves no key and is refused.
        const int mark = line.Find(kKeyMark);
        const int keyStart = mark + kKeyMarkLength;
        if (mark < 0 || keyStart >= line.GetLength())
        {
            ReportUnder("Subtitles", "Timing line %d names no text after \"NTP \": skipped", i + 1);
            continue;
        }
        const String key = line.Mid(keyStart, line.GetLength() - keyStart);
        const String text = mLocalizer->GetStringByInGameID(String(kTopic), key);
        if (text.GetLength() == 0)
        {
            ReportUnder("Subtitles", "Timing line %d: the key \"%.64s\" has an empty text: skipped", i + 1,
                        key.GetText());
            continue;
        }
        // Each '|' becomes a closing tag followed by an opening one. As the whole text is wrapped
        // first, "One|Two" ends up as two complete centred lines.
        String breakMarkup(kLineClose);
        breakMarkup += kLineOpen;
        entry.mText = String(kLineOpen);
        entry.mText += text;
        entry.mText += kLineClose;
        (void)entry.mText.ReplaceAll('|', breakMarkup);
        // Lines are stored in file order and not sorted; the binary search in GetLineAt needs end
        // times that never decrease.
        mLines.Add(entry);
    }
}

String Subtitles::GetLineAt(float seconds) const
{
    // The first line, in file order, whose end is not before t (the file keeps its lines in time order).
    int low = 0;
    int high = mLines.GetCount();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (mLines[middle].mEnd < seconds)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    // With lines at 1 to 3 and 5 to 7 seconds, time 4 finds the second line, which has not begun,
    // so nothing is shown. Both ends are inclusive: time 3 still shows the first.
    if (low < mLines.GetCount() && !(mLines[low].mStart > seconds))
    {
        return mLines[low].mText;
    }
    return String();
}

void Subtitles::Draw(const Area& area, float seconds, float xScale)
{
    if (!mTypeface)
    {
        return;
    }
    (void)mText.SetMaxWidth(area.mX1 - area.mX0);
    const String line = GetLineAt(seconds);
    (void)mText.SetText(line);
    if (line.GetLength() == 0)
    {
        return;
    }
    const TextLayout& layout = mText.GetLayout();
    // The layout is read after the width and text are set, since the position depends on its size.
    // In an area from 16 to 496, a layout 200 wide starts at 256 - 100 = 156.
    const float x = (area.mX0 + area.mX1) * 0.5f - layout.mWidth * 0.5f;
    const float y = area.mY1 - layout.mHeight;
    mText.Draw(Colour(255, 255, 255, 255), x, y, 1.0f, xScale);
}
