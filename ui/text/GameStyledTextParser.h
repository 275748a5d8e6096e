#pragma once

#include "render/text/StyledTextParser.h"

class ActorStatistics;
class PlayerProfile;

// The markup parser of every menu, dialog and HUD text: the base's styles, lines and entities plus five game tags.
// <buttonimage name=...> shows a pad button's picture and <buttonimage function=...> the picture of the button bound
// to a controller function in the current player's profile; <buttonfunction name=KEY> names the function bound to a
// key; <profile type=... name=...> and <stat name=...> insert a statistic of the current player's profile or game;
// <visspace> is a fixed spacer. A tag's picture is the glyph 32 + picture index in the style's image-map font. The
// closing form of a game tag acts as the opening one. Which player is current comes from the installed player source
// (none: no profile and no statistics, so the tags that need them stop the layout). Main thread only.
class GameStyledTextParser : public StyledTextParser
{
public:
    struct PlayerSource
    {
        PlayerProfile* (*mProfile)() = nullptr;
        ActorStatistics* (*mStatistics)() = nullptr;
    };

    // The picture indexes of the button names, in the attribute's order.
    enum Picture : int
    {
        kCross,
        kTriangle,
        kSquare,
        kCircle,
        kLeft,
        kRight,
        kUp,
        kDown,
        kL1,
        kL2,
        kL3,
        kR1,
        kR2,
        kR3,
        kUpDown,
        kConfirm,
        kCancel,
    };

    // Answers the source installed before.
    static PlayerSource SetPlayerSource(const PlayerSource& source);
    // A key code's picture, or -1 when the key has none.
    static int PictureOfKey(int32_t keyCode);
    // The confirm and cancel pictures resolved by the region: cross and triangle in regions 1 and 2, circle and cross
    // elsewhere; other pictures stay.
    static int ResolveRegion(int picture, int32_t region);

protected:
    bool HandleTag(const Array<AttributePair>& attributes, const String& name, bool closing) override;

private:
    bool HandleButtonImage(const Array<AttributePair>& attributes);
    bool HandleButtonFunction(const Array<AttributePair>& attributes);
    bool HandleProfile(const Array<AttributePair>& attributes);
    bool HandleStat(const Array<AttributePair>& attributes);
    bool HandleVisSpace();
    // Closes the pending text and appends the tag's one run, opaque white, in the style's shadow.
    void EmitTagRun(const String& text, bool imageMap);
};

// The one parser of the program's texts.
GameStyledTextParser& GetGameStyledTextParser();
