#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "render/text/StyledText.h"
#include "render/text/Typeface.h"
#include "ui/text/GameStyledTextParser.h"

class QJLocalizer;
class TextLines;

// The subtitles of one movie: the lines of its ".tts" timing file, each a time span and a localized text of the
// "Cutscenes" topic, and the one styled text that shows the line due at a movie time. A timing line reads
// "h:m:s,h:m:s ... NTP key"; a line whose six times do not all read, are not finite, are negative or end before they
// start, that has no "NTP " or whose key's text is empty, is skipped with a report. A '|' in a text breaks it into two
// centred lines. Main thread only.
class Subtitles
{
public:
    struct Line
    {
        float mStart = 0.0f;
        float mEnd = 0.0f;
        String mText; // markup
    };
    struct Area
    {
        float mX0 = 0.0f;
        float mY0 = 0.0f;
        float mX1 = 0.0f;
        float mY1 = 0.0f;
    };

    // Without a localizer nothing loads; without a typeface the application's "SubTitle" one is taken. An empty
    // name loads nothing.
    Subtitles(const QJLocalizer* localizer, const String& subtitleName, Typeface* typeface);

    // Reads "source:" + name + ".tts"; the lines loaded before go. A missing file leaves no lines.
    void LoadTimings(const String& name);
    // The lines of a timing file already read (what LoadTimings does with the file's lines).
    void ParseTimings(const TextLines& lines);
    // The text of the line due at t seconds: the first line whose end is not before t, when it has begun by then.
    String GetLineAt(float seconds) const;
    // Draws the line due at t in white, centred in the area with its bottom on the area's bottom edge.
    void Draw(const Area& area, float seconds, float xScale);

    const Array<Line>& GetLines() const { return mLines; }
    Typeface* GetTypeface() const { return mTypeface.Get(); }

private:
    const QJLocalizer* mLocalizer = nullptr;
    Counted<Typeface> mTypeface;
    GameStyledTextParser mParser;
    StyledText mText;
    Array<Line> mLines;
};
