#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"

#include <cstdint>
#include <functional>
#include <memory>

class GamePlayInfo;
class GameSystem;
class MemoryCardInterface;
class PlayerProfile;

// The player's profile of a level played from the command line (--profile=NAME), kept on the memory card in port 0
// through the memory-card interface as the menus keep it: before the level the card is listed and the profile of the
// name is taken from the listing; one the card does not have is made there as the level starts, so that a level that
// cannot be played leaves the card as it was. While the level runs the first player's pad controller reads the
// profile's bindings and options; at the level's end the level is recorded into it and it is saved. Every card
// command is stepped once per frame of the card, and nothing else runs meanwhile.
//
// A save of the name that cannot be read (damaged or incomplete, or another name's with the same id) is left as it
// is: the level is played without a profile. A card that cannot be used, a profile that cannot be made and a save
// that fails end the run; each is reported with what the card answered.
class ProfileSession
{
public:
    // One frame of the card: what passes between two steps of its command.
    using CardFrame = std::function<void()>;

    enum class Opened
    {
        kReady,          // the profile is loaded from the card, or new and made there by BeginLevel
        kWithoutProfile, // its save on the card cannot be read: the level is played without a profile
        kFailed,         // reported: the run cannot keep the profile
    };

    ProfileSession(MemoryCardInterface& cards, CardFrame frame);
    ~ProfileSession();
    ProfileSession(const ProfileSession&) = delete;
    ProfileSession& operator=(const ProfileSession&) = delete;

    // Lists the card, then takes the profile of the name from the listing or makes it on the card.
    Opened Open(const String& name);
    // Null unless Open answered kReady.
    PlayerProfile* GetProfile() const { return mProfile.Get(); }

    // Makes a new profile's save on the card, then lends the profile to the first player of the game description,
    // whose pad controller reads it. False when the save could not be made (reported).
    [[nodiscard]] bool BeginLevel(GamePlayInfo& game);
    // BeginLevel in the running game, on the application's game description. The card's frames are the front end's,
    // not the level's: the game clock's first step is taken from where the level began, as it is without a profile,
    // so that the same pad plays the same with and without one.
    [[nodiscard]] bool BeginLevelInGame(GameSystem& application);
    // Records the level just played unless the game description did as the level finished (a level whose frames ran
    // out is recorded here, not won), then saves. False when the save failed (reported).
    [[nodiscard]] bool EndLevel(GamePlayInfo& game, bool finished);
    // Saves the profile over its save on the card; false when it failed (reported), or when a new profile was never
    // made on the card. True without a profile.
    [[nodiscard]] bool Save();

    // The session of --profile=NAME in the running game, on the application's memory-card interface (its card
    // devices mounted, which the menus mount otherwise), with the profile opened. Null without a name, and when the
    // level is played without a profile; failed is set when the run cannot go on (reported).
    static std::unique_ptr<ProfileSession> OpenForGame(GameSystem& application, const char* name, bool& failed);
    // One frame of the card in the running game: the wait for the game clock's next tick, as the game's frame waits.
    static void WaitForTheNextTick();

private:
    // Steps the command started until it ends; its result (GetProfileCmdResult), or -1 when it never ended.
    int32_t RunCommand();
    // The profile's save as the card device names it.
    String SavePath() const;
    // The host folder of the card in port 0, as reports name it.
    static String CardFolder();

    MemoryCardInterface& mCards;
    CardFrame mFrame;
    String mName;
    Counted<PlayerProfile> mProfile;
    // The profile has its save on the card (loaded from it, or made by BeginLevel).
    bool mOnCard = false;
    // The levels the profile had played when the level began: a level the game description recorded adds one.
    int32_t mLevelsPlayedBefore = 0;
};
