/*
 * Turns five game tags into text runs. HandleTag picks a handler by the tag's name; the handler
 * reads its attributes, asks the installed player source for the profile or statistics where it
 * needs them, and hands one string to EmitTagRun. That string is either plain text or characters
 * of the style's image-map font. A handler answers false when the attributes or the player data it
 * needs are missing.
 */
#include "ui/text/GameStyledTextParser.h"

#include "base/system/ApplicationVersion.h"
#include "game/description/ActorStatistics.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileStatistics.h"
#include "game/text/QJLocalizer.h"
#include "render/text/Font.h"
#include "render/text/Typeface.h"

namespace
{

// The position of a name in this list is its Picture value, so the order has to match the enum:
// cross is 0, trc-confirm 15 and trc-cancel 16.
constexpr const char* kNameSpec =
    "name=cross|triangle|square|circle|left|right|up|down|L1|L2|L3|R1|R2|R3|updown|trc-confirm|trc-cancel";
// The position of a name is the function number given to the profile's GetBinding; kFunctionCount
// has to follow the list's length.
constexpr const char* kFunctionSpec = "function=walk|strafe|pitch|turn|allowlook|sprint|primaryfire|secondaryfire|"
                                      "action|selectweapon|grenadethrow|specialitem|reload|stancechange|zoommode|zoom";
constexpr int kFunctionCount = 16;
constexpr int kStatisticCount = 23;
constexpr int kTableCount = 2;
// The first glyph of an image-map font is picture 0.
constexpr int kFirstPictureCode = 32;

GameStyledTextParser::PlayerSource gPlayerSource;

// "attribute=" and the table's names joined with '|'.
template <typename NameOf>
String ChoiceSpec(const char* attribute, int count, NameOf nameOf)
{
    String spec(attribute);
    spec += "=";
    for (int i = 0; i < count; ++i)
    {
        // Names are added in index order, so the choice found by the attribute parser is the
        // table's own index.
        String name;
        (void)nameOf(i, name);
        if (i > 0)
        {
            spec += "|";
        }
        spec += name;
    }
    return spec;
}

const String& TypeSpec()
{
    // Built on the first call and kept for the rest of the program, so the pointer from GetText
    // stays valid for the callers.
    static const String spec = ChoiceSpec("type", kTableCount, StatisticsTableToString);
    return spec;
}

const String& StatisticSpec()
{
    static const String spec = ChoiceSpec("name", kStatisticCount, StatisticToString);
    return spec;
}

String Expanded(const String& text)
{
    return text.GetLength() != 0 ? ExpandLocalizedText(text) : text;
}

PlayerProfile* CurrentProfile()
{
    // Null either when no source is installed or when the source has no profile at the moment;
    // callers test the result only.
    return gPlayerSource.mProfile != nullptr ? gPlayerSource.mProfile() : nullptr;
}

ActorStatistics* CurrentStatistics()
{
    return gPlayerSource.mStatistics != nullptr ? gPlayerSource.mStatistics() : nullptr;
}

} // namespace

GameStyledTextParser::PlayerSource GameStyledTextParser::SetPlayerSource(const PlayerSource& source)
{
    // Handing back the old source lets a caller install its own for a while and restore the former
    // one afterwards.
    PlayerSource previous = gPlayerSource;
    gPlayerSource = source;
    return previous;
}

int GameStyledTextParser::PictureOfKey(int32_t keyCode)
{
    switch (keyCode)
    {
        case 6:
            return kCross;
        case 4:
            return kTriangle;
        case 7:
            return kSquare;
        case 5:
            return kCircle;
        case 1:
            return kLeft;
        case 0:
            return kRight;
        case 2:
            return kUp;
        case 3:
            return kDown;
        case 8:
            return kL1;
        case 10:
            return kL2;
        case 14:
            return kL3;
        case 9:
            return kR1;
        case 11:
            return kR2;
        case 15:
            return kR3;
        // Codes 100 to 103 count with either sign: 100 and 101 share the L3 picture, 102 and 103
        // the R3 picture.
        case 100:
        case -100:
        case 101:
        case -101:
            return kL3;
        case 102:
        case -102:
        case 103:
        case -103:
            return kR3;
        default:
            return -1;
    }
}

int GameStyledTextParser::ResolveRegion(int picture, int32_t region)
{
    // For example, kConfirm becomes kCross in region 1 and kCircle in region 0.
    const bool crossConfirms = region == 1 || region == 2;
    if (picture == kConfirm)
    {
        return crossConfirms ? kCross : kCircle;
    }
    if (picture == kCancel)
    {
        return crossConfirms ? kTriangle : kCross;
    }
    return picture;
}

bool GameStyledTextParser::HandleTag(const Array<AttributePair>& attributes, const String& name, bool closing)
{
    if (name == String("buttonimage"))
    {
        return HandleButtonImage(attributes);
    }
    if (name == String("buttonfunction"))
    {
        return HandleButtonFunction(attributes);
    }
    if (name == String("profile"))
    {
        return HandleProfile(attributes);
    }
    if (name == String("stat"))
    {
        return HandleStat(attributes);
    }
    if (name == String("visspace"))
    {
        return HandleVisSpace();
    }
    // Only the base learns whether the tag was a closing one; the game tags above ignore it.
    return StyledTextParser::HandleTag(attributes, name, closing);
}

bool GameStyledTextParser::HandleButtonImage(const Array<AttributePair>& attributes)
{
    int picture = -1;
    // A name not in the list is recorded and the tag falls back to the function form.
    if (!ParseAttributeValue(attributes, kNameSpec, picture, true))
    {
        picture = -1;
    }
    if (picture < 0)
    {
        // The profile is needed only from here on, so a tag with a known button name works without
        // a player.
        PlayerProfile* profile = CurrentProfile();
        if (profile == nullptr)
        {
            return false;
        }
        int function = -1;
        if (!ParseAttributeValue(attributes, kFunctionSpec, function, false) || function < 0 ||
            function >= kFunctionCount)
        {
            return false;
        }
        picture = PictureOfKey(profile->GetBinding(function));
        if (picture < 0)
        {
            // A function bound to a key without a picture shows nothing, yet the tag counts as
            // handled and the text goes on.
            return true;
        }
    }
    picture = ResolveRegion(picture, gApplicationVersion.mRegion);
    // Circle is picture 3 and so becomes character 35. The region has to be resolved first, as
    // kConfirm and kCancel stand for other buttons.
    EmitTagRun(String(char(kFirstPictureCode + picture)), true);
    return true;
}

bool GameStyledTextParser::HandleButtonFunction(const Array<AttributePair>& attributes)
{
    PlayerProfile* profile = CurrentProfile();
    String key;
    if (profile == nullptr || !FindAttribute(attributes, String("name"), key, false))
    {
        return false;
    }
    EmitTagRun(Expanded(profile->GetActionOfKey(key)), false);
    return true;
}

bool GameStyledTextParser::HandleProfile(const Array<AttributePair>& attributes)
{
    PlayerProfile* profile = CurrentProfile();
    int table = -1;
    int statistic = -1;
    // Both attributes are required: type selects the table and name the statistic in it.
    if (profile == nullptr || !ParseAttributeValue(attributes, TypeSpec().GetText(), table, false) ||
        !ParseAttributeValue(attributes, StatisticSpec().GetText(), statistic, false))
    {
        return false;
    }
    EmitTagRun(Expanded(profile->GetStatisticText(table, statistic)), false);
    return true;
}

bool GameStyledTextParser::HandleStat(const Array<AttributePair>& attributes)
{
    ActorStatistics* statistics = CurrentStatistics();
    int statistic = -1;
    if (statistics == nullptr || !ParseAttributeValue(attributes, StatisticSpec().GetText(), statistic, false))
    {
        return false;
    }
    EmitTagRun(Expanded(statistics->GetStatisticText(statistic)), false);
    return true;
}

bool GameStyledTextParser::HandleVisSpace()
{
    // The two characters are glyphs of the image-map font, and the run is as wide as those glyphs,
    // not 52 units.
    EmitTagRun(String("52"), true);
    return true;
}

void GameStyledTextParser::EmitTagRun(const String& text, bool imageMap)
{
    // Text read before the tag has to become its own run first, or it would end up behind the
    // tag's run.
    FlushText();
    TypefaceStyle* style = GetCurrentStyle();
    if (style == nullptr)
    {
        // Without a style no run is added, but the handlers still answer true.
        return;
    }
    Font* font = imageMap ? style->GetImageMap() : style->GetFont();
    // A style without the wanted font still gets its run, with width 0.
    const float width = font != nullptr ? Font::GetTextWidth(font->GetGlyphs(), text, true) : 0.0f;
    EmitRun(Colour(0xFFFFFFFFu), imageMap ? style->mImageMapOffset : Vector2(0.0f, 0.0f), text, font,
            style->mShadowColour, style->mShadowOffset, width);
}

GameStyledTextParser& GetGameStyledTextParser()
{
    // Created on the first call, so objects built during static initialization can already use it.
    static GameStyledTextParser parser;
    return parser;
}
