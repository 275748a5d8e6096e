#pragma once

#include "base/containers/Counted.h"
#include "base/math/Vector.h"
#include "core/object/CoreObject.h"
#include "render/text/StyledText.h"
#include "render/text/StyledTextParser.h"

class Font;
class Typeface;

// A line of styled text over the sample scene: its markup ("Caption.Text") in the styles "plain" (white with a dark
// shadow), "amber" and "sky", drawn with the built-in font at its place on the screen ("Caption.Place", pixels from the
// top left). The font and the styles are made at the first draw, when the renderer runs. Main thread only.
class SceneCaption : public CoreObject
{
    DROVMARK_DECLARE_CLASS(SceneCaption)

public:
    static constexpr uint32_t kPlain = 0xFFFFFFFF;
    static constexpr uint32_t kAmber = 0xFFFFC020;
    static constexpr uint32_t kSky = 0xFF40C0FF;
    static constexpr uint32_t kShadow = 0xFF000000;

    SceneCaption();
    ~SceneCaption() override;

    void SetText(const String& text, int reason);
    // Draws over whatever the frame holds.
    void Draw();

private:
    String mMarkup;
    Vector2 mPlace = Vector2(0.0f, 0.0f);
    Counted<Font> mFont;
    Counted<Typeface> mTypeface;
    StyledTextParser mParser;
    StyledText mText;
};
