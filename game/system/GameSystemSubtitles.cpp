// The application object's subtitles: the queue of timed lines a subtitle text makes, its update and its drawing.

#include "base/containers/String.h"
#include "game/system/GameSystem.h"
#include "render/RenderPass.h"
#include "render/core/RenderTarget.h"
#include "render/text/StyledText.h"
#include "render/text/StyledTextParser.h"
#include "render/text/Typeface.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// Text with '@' time marks becomes a queue whose times are relative: a line waits out the gap
// after the one before it, then shows for its span. The update counts down the first line alone
// and drops it once its time is spent. Drawing works from a copy of that line's text and refreshes
// the copy when the dirty flag is set, so a step that changes what is on screen has to raise the
// flag. The styled text object is made at the first refresh that finds a typeface.
constexpr float kSecondsPerWord = 0.5f;
constexpr float kMinimumDisplayTime = 2.0f;
constexpr float kSubtitleWidth = 300.0f;
constexpr float kSubtitleTop = 25.0f;
constexpr uint32_t kShadowColour = 0xFF000000u;
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

bool IsWordSeparator(char c)
{
    // Line breaks, hyphens and apostrophes are not in the set, so "don't" counts as one word.
    return c == ' ' || c == '\t' || c == ',' || c == '.' || c == ';' || c == '!' || c == '?';
}

// A number at the start of the text (leading blanks, an optional sign, digits and '.'): its value, and the count of
// characters it takes; 0 characters when the text does not begin with one.
int ReadLeadingNumber(const char* text, int length, float& value)
{
    int i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t'))
    {
        ++i;
    }
    const int start = i;
    if (i < length && (text[i] == '+' || text[i] == '-'))
    {
        ++i;
    }
    bool digits = false;
    while (i < length && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
    {
        // A sign or dots without a digit are no number, so a piece that begins with "..." stays
        // text.
        digits = digits || text[i] != '.';
        ++i;
    }
    if (!digits)
    {
        return 0;
    }
    // Only the characters scanned reach the conversion, so exponents and other forms stay text; a second '.' ends the
    // number where the conversion stops.
    const std::string number(text + start, static_cast<size_t>(i - start));
    char* end = nullptr;
    value = std::strtof(number.c_str(), &end);
    const int used = static_cast<int>(end - number.c_str());
    // The count includes the skipped blanks: "  2.5x" has start 2 and used 3, which gives 5. Input
    // such as "..5" passes the digit test but converts nothing, hence the 0.
    return used > 0 ? start + used : 0;
}
} // namespace

float GameSystem::GetTextDisplayTime(const String& text)
{
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        const bool separator = IsWordSeparator(text.GetText()[i]);
        words += !separator && !inWord ? 1 : 0;
        inWord = !separator;
    }
    return std::max(kMinimumDisplayTime, kSecondsPerWord * static_cast<float>(words));
}

// Traced for "@1,2Hello@5Bye now": Hello gets wait 1 and show 2, so it ends at 3. "Bye now" starts
// at 5, waits 2, and shows for the minimum of 2 because no duration is given.
void GameSystem::ParseSubtitleText(const String& text, Array<SubtitleLine>& queue)
{
    queue.Clear(true);
    float previousEnd = 0.0f;
    float previousStart = 0.0f;
    bool markerSeen = false;
    int position = 0;
    const int length = text.GetLength();
    while (position < length)
    {
        // The pieces: a lone '@', or the text up to the next one.
        int pieceEnd = text.Find('@', position);
        if (pieceEnd == position)
        {
            // Repeated marks such as "@@" act as one.
            markerSeen = true;
            ++position;
            continue;
        }
        if (pieceEnd < 0)
        {
            pieceEnd = length;
        }
        const char* piece = text.GetText() + position;
        int pieceLength = pieceEnd - position;
        position = pieceEnd;

        float time = previousEnd;
        float end = 0.0f;
        // Text before the first '@' has no mark, so digits that open it are shown as text.
        if (markerSeen)
        {
            float start = 0.0f;
            if (const int used = ReadLeadingNumber(piece, pieceLength, start); used > 0)
            {
                // Lines never overlap: a start of 2 after a line that ends at 3 becomes 3, with no
                // wait.
                time = std::max(start, previousEnd);
                piece += used;
                pieceLength -= used;
                float duration = 0.0f;
                if (pieceLength > 0 && piece[0] == ',')
                {
                    // A comma with no number after it is left in the piece and shown as part of
                    // the text.
                    if (const int durationUsed = ReadLeadingNumber(piece + 1, pieceLength - 1, duration);
                        durationUsed > 0)
                    {
                        end = time + std::max(duration, 0.0f);
                        piece += durationUsed + 1;
                        pieceLength -= durationUsed + 1;
                    }
                }
            }
        }
        if (queue.GetCount() != 0)
        {
            SubtitleLine& last = queue[queue.GetCount() - 1];
            last.mShow = std::min(last.mShow, time - previousStart);
        }
        // A mark with a time but no text adds no line and leaves the previous end where it was.
        if (pieceLength > 0)
        {
            SubtitleLine line;
            line.mText = String(piece, pieceLength);
            if (end == 0.0f)
            {
                end = time + GetTextDisplayTime(line.mText);
            }
            line.mWait = time - previousEnd;
            line.mShow = end - time;
            queue.Add(line);
            previousEnd = end;
            previousStart = time;
        }
        markerSeen = false;
    }
}

void GameSystem::SetSubtitleText(const String& text)
{
    ParseSubtitleText(text, mSubtitleQueue);
    mSubtitleDirty = true;
}

void GameSystem::UpdateSubtitles(float dt)
{
    // The last line's removal has already set the dirty flag, so the next draw blanks the screen
    // without help from here.
    if (mSubtitleQueue.GetCount() == 0)
    {
        return;
    }
    if (!mSubtitlesOn)
    {
        // Lines are dropped, not paused, so switching subtitles on again does not bring them back.
        mSubtitleQueue.Clear(true);
        mSubtitleShown = String();
        if (mSubtitleText != nullptr)
        {
            (void)mSubtitleText->SetText(mSubtitleShown);
        }
        mSubtitleDirty = true;
        return;
    }
    SubtitleLine& first = mSubtitleQueue[0];
    if (first.mWait > 0.0f)
    {
        first.mWait -= dt;
        if (first.mWait <= 0.0f)
        {
            // Control goes on to the show time below in this same update.
            mSubtitleDirty = true;
        }
        if (first.mWait > 0.0f)
        {
            return;
        }
    }
    if (first.mShow > 0.0f)
    {
        // Removal is left to a later update: a show time of 0.5 with steps of 0.25 reaches 0 on
        // the second and is removed on the third.
        first.mShow -= dt;
        return;
    }
    mSubtitleQueue.RemoveAt(0);
    if (mSubtitleQueue.GetCount() == 0)
    {
        mSubtitleQueue.Clear(true);
    }
    mSubtitleDirty = true;
}

void GameSystem::DrawSubtitles(const IntRect& viewport)
{
    if (mSubtitleDirty)
    {
        // A first line that is still waiting yields an empty text, which keeps the gap between
        // lines blank.
        const bool showFirst = mSubtitleQueue.GetCount() != 0 && mSubtitleQueue[0].mWait <= 0.0f;
        mSubtitleShown = showFirst ? mSubtitleQueue[0].mText : String();
        if (mSubtitleText == nullptr && mSubtitleTypeface)
        {
            // The parser has its own owning member because the text object is handed a plain
            // pointer to it.
            mSubtitleParser = std::make_unique<StyledTextParser>();
            mSubtitleText = std::make_unique<StyledText>();
            mSubtitleText->SetParser(mSubtitleParser.get());
            mSubtitleText->SetTypeface(mSubtitleTypeface.Get());
            (void)mSubtitleText->SetStyle(String("normal"));
            (void)mSubtitleText->SetMaxWidth(kSubtitleWidth);
        }
        if (mSubtitleText != nullptr)
        {
            (void)mSubtitleText->SetText(mSubtitleShown);
        }
        mSubtitleDirty = false;
    }
    // Without the system lump's subtitle typeface there is nothing to draw with.
    if (mSubtitleText == nullptr || mSubtitleShown.GetLength() == 0)
    {
        return;
    }
    // The caller's camera is put back after the last draw.
    const int32_t savedCamera = RenderPass::GetCamera();
    RenderPass::SetCamera(kCameraScreen);
    // Left edge of a centred column: a viewport 640 wide gives 320 - 150 = 170.
    const float x = static_cast<float>((viewport.mX1 - viewport.mX0) / 2) - kSubtitleWidth * 0.5f;
    const float y = kSubtitleTop;
    const float scale = GetMenuTextScaleX();
    // Four copies, one unit off along each diagonal, form a dark outline; the light text must come
    // after them to lie on top.
    for (const float dx : {-1.0f, 1.0f})
    {
        for (const float dy : {-1.0f, 1.0f})
        {
            mSubtitleText->Draw(Colour(kShadowColour), x + dx, y + dy, 1.0f, scale);
        }
    }
    mSubtitleText->Draw(Colour(kTextColour), x, y, 1.0f, scale);
    RenderPass::SetCamera(savedCamera);
}
