#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"

#include <cstdint>
#include <vector>

class Actor;
class ActorStatistics;
class CheckpointStream;
class FirstPerson;
class PlayerProfile;
struct PlayerEntry;

// The description of the game to be played next, or of the one being played: the level file and the two level
// scripts, game type and mode, difficulty, the limits of a match with the menu choices they came from, the match
// options, the lumps queued for the level and the briefing and results texts. One instance lives for the whole run,
// owned by the application object; menus, the lobby and scripts fill it before a game, the level start reads it and
// scripts reach it through the global "gGamePlayInfo". Main thread only.
//
// Indexes and values that come from scripts are checked: a player index outside the player list reads as a neutral
// value and writes nothing. Faction statistics are created by class name and stay null until that class exists; the
// queries over them then answer -1 or null.

// One lump queued for a level: {category, name, flag}. Two requests are the same when the categories are equal, the
// names equal ignoring case and the flags equal.
struct LumpRequest
{
    String mCategory;
    PathString mName;
    int32_t mFlag = 0;
};

// Game modes (the game-mode field).
enum GameMode : int32_t
{
    kGameModeInvalid = -1,
    kGameModeStory = 0,
    kGameModeDeathmatch = 1,
    kGameModeTeamDeathmatch = 2,
    kGameModeSupplyDrop = 3,
    kGameModeDomination = 4,
    kGameModeAssault = 5,
    kGameModeDefendAndDestroy = 6,
};

// Game types: only 0 (single player) is tested elsewhere.
constexpr int32_t kGameTypeSinglePlayer = 0;
constexpr int32_t kGameTypeHosted = 2;
constexpr int32_t kGameTypeJoined = 3;

// End-game options: what happens to the players' checkpoint streams.
constexpr int32_t kEndGameDropCheckpoints = 1; // both streams of every player are deleted
constexpr int32_t kEndGameKeepPending = 2;     // the second stream takes the first one's place

// Limit flags.
constexpr uint32_t kLimitTime = 1;
constexpr uint32_t kLimitKills = 2;
constexpr uint32_t kLimitPoints = 4;
constexpr uint32_t kLimitSpawns = 16;

// The names of the game modes, {-1, "Invalid"} first; attributes of game modes ("EGMD") convert through the two
// functions below, which never fail.
extern const EnumNameTable kGameModeNames;
constexpr char kGameModeTypeCode[] = "EGMD";

// The game mode's name, or the empty text for a value outside the table; always true.
bool GameModeToString(int32_t mode, String& text);
// The first mode whose name equals the text ignoring case, else 0 ("Story"); always true.
bool GameModeFromString(const String& text, int32_t& mode);

class GamePlayInfo : public CoreObject
{
    DROVMARK_DECLARE_CLASS(GamePlayInfo)

public:
    GamePlayInfo();
    ~GamePlayInfo() override;

    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override;

    // Script methods.
    void LoadLump(const String& name);
    // Changes the level file when the name differs ignoring case; the old one becomes the previous level file. The
    // results of the four setters carry no meaning.
    bool SetLevelFile(const String& name);
    String GetLevelFile() const { return mLevelFile; }
    bool SetModeScript(const String& name);
    bool SetGameScript(const String& name);
    bool SetMissionScript(const String& name);
    void SetEndGameOption(int32_t option);
    int32_t GetEndGameOption() const { return mEndGameOption; }
    void SetGameStatus(int32_t status) { mGameStatus = status; }
    int32_t GetGameStatus() const { return mGameStatus; }
    void SetGameDifficulty(int32_t difficulty) { mDifficulty = difficulty; }
    int32_t GetGameDifficulty() const { return mDifficulty; }
    bool DifficultyEqualOrAbove(int32_t difficulty) const { return mDifficulty >= difficulty; }
    void SetAbortGame(bool abort) { mAbortGame = abort; }
    void SetGameType(int32_t type) { mGameType = type; }
    int32_t GetGameType() const { return mGameType; }
    void SetGameMode(int32_t mode) { mGameMode = mode; }
    int32_t GetGameMode() const { return mGameMode; }
    String GetGameModeName();
    void SetNumberOfBots(int32_t count) { mNumberOfBots = count; }
    int32_t GetNumberOfBots() const { return mNumberOfBots; }
    void SetMaxPlayTime(float seconds) { mMaxPlayTime = seconds; }
    float GetMaxPlayTime() const { return mMaxPlayTime; }
    void SetRespawnTime(float seconds) { mRespawnTime = seconds; }
    float GetRespawnTime() const { return mRespawnTime; }
    void SetMaxSpawnCount(int32_t count) { mMaxSpawnCount = count; }
    int32_t GetMaxSpawnCount() const { return mMaxSpawnCount; }
    void SetMaxKillCount(int32_t count) { mMaxKillCount = count; }
    int32_t GetMaxKillCount() const { return mMaxKillCount; }
    void SetMaxPointCount(int32_t count) { mMaxPointCount = count; }
    int32_t GetMaxPointCount() const { return mMaxPointCount; }
    // The statistics of the faction whose bits (masked with 0x7F00) are 0x100 or 0x200; null otherwise.
    CoreObject* GetFactionStatistics(int32_t factionBits) const;
    bool GetAutoSave() const { return mAutoSave; }
    void SetAutoSave(bool autoSave) { mAutoSave = autoSave; }
    // -1 when the text is no relation word or names neither faction.
    int32_t GetFactionPoints(const String& faction) const;
    int32_t GetFactionObjectives(const String& faction) const;
    bool IsEndOfGameCondition(int32_t limits) const { return (mLimitFlags & static_cast<uint32_t>(limits)) != 0; }
    void SetGameMap(const String& text) { mGameMap = text; }
    void SetGameObjectives(const String& text) { mGameObjectives = text; }
    void SetBriefing(const String& text) { mBriefing = text; }
    void SetResults(const String& text) { mResults = text; }
    String GetBriefingText();
    String GetResultsText();
    void SetFriendlyFire(int32_t choice) { mFriendlyFire = choice; }
    int32_t GetFriendlyFire() const { return mFriendlyFire; }

    // Queues a lump unless the same request is queued.
    void AddLump(const String& category, const String& name, int32_t flag);
    // Sorts the requests by category, then by name (byte order), with the stirred quicksort; returns the list.
    const Array<LumpRequest>& SortLumps();
    void ClearLumps();
    const Array<LumpRequest>& GetLumps() const { return mLumps; }

    // Menu choices of the limits (the values of the option names): store the choice, set the limit's flag and map the
    // choice to the limit; the last choice of each removes the limit and clears the flag.
    void SetTimeLimitIndex(int32_t choice);
    void SetSpawnLimitIndex(int32_t choice);
    void SetKillLimitIndex(int32_t choice);
    void SetPointsLimitIndex(int32_t choice);

    void ResetFactionStatistics();
    // Asks the mission script for the indexes of the current level (first three) and of the previous one (last
    // three). False, writing nothing, without a mission script.
    bool GetLevelIndexes(int32_t& level, int32_t& mainLevel, int32_t& subLevel, int32_t& previousLevel,
                         int32_t& previousMainLevel, int32_t& previousSubLevel) const;
    // The game status, then the end-game option.
    void WriteCheckpoint(CheckpointStream& stream) const;
    // Reads them back; both change only when both were read.
    void ReadCheckpoint(CheckpointStream& stream);

    const PathString& GetPreviousLevelFile() const { return mPreviousLevelFile; }
    const PathString& GetModeScript() const { return mModeScript; }
    const PathString& GetMissionScript() const { return mMissionScript; }
    bool GetAbortGame() const { return mAbortGame; }
    uint32_t GetLimitFlags() const { return mLimitFlags; }
    int32_t GetTimeLimit() const { return mTimeLimit; }
    int32_t GetSpawnLimit() const { return mSpawnLimit; }
    int32_t GetKillLimit() const { return mKillLimit; }
    int32_t GetPointsLimit() const { return mPointsLimit; }
    int32_t GetAttackers() const { return mAttackers; }

    // The player entries. Script methods take the player index unchecked by the scripts: an index outside the list
    // reads as -1, false, null or the empty text and writes nothing.
    // Removes entries from the end (each unbound from its actor and view first, so no camera of a removed entry stays
    // in the level) and appends new ones: faction "UCF", control type "Human", no pad, no net id, new statistics.
    void SetNrOfPlayers(int32_t count);
    int32_t GetNrOfPlayers() const;
    String GetPlayerName(int32_t index) const;
    int32_t GetNetId(int32_t index) const;
    // Unless the character is the player's own: toggles the faction outside Deathmatch ("UCF" to "DRASKARI", anything
    // else to "UCF") and asks for a respawn as that character, which the online play code performs.
    void SwitchTeam(int32_t index, const String& character);
    // Appends an entry and names its statistics' owner text after the player; returns the new index.
    int32_t AddPlayerConfiguration(const String& name, const String& character, const String& faction,
                                   const String& creationFunction, const String& controlType, int32_t joystick);
    void SetPlayerCharacter(int32_t index, const String& character);
    String GetPlayerCharacter(int32_t index) const;
    // Sets the faction text, and the actor's faction when the text parses as relation words.
    void SetPlayerFaction(int32_t index, const String& faction);
    String GetPlayerFaction(int32_t index) const;
    void SetPlayerControlType(int32_t index, const String& controlType);
    String GetPlayerControlType(int32_t index) const;
    void SetPlayerCreationFunction(int32_t index, const String& name);
    void SetPlayerJoystick(int32_t index, int32_t joystick);
    // Whether a pad is plugged into that port (a port, not a player index).
    bool IsJoystickConnected(int32_t port) const;
    // A pad, or a bot ("AI" in any case) on the authoritative console.
    bool IsLocalControlled(int32_t index) const;
    bool IsHumanControlled(int32_t index) const;
    bool IsAIControlled(int32_t index) const;
    bool IsLocalHumanControlled(int32_t index) const;
    bool IsPlayerFirstPerson(int32_t index) const { return IsLocalHumanControlled(index); }
    bool IsRespawning(int32_t index) const;
    // Remembers the spawn point asked for; the online play code performs respawns.
    void Respawn(int32_t index, const String& spawnPoint);
    int32_t GetPlayerSpawnCount(int32_t index) const;
    CoreObject* GetPlayerStatistics(int32_t index) const;
    // A new profile of kind 1 for the player; the password keeps its first 32 characters, the universe and server
    // their first 128.
    void CreatePlayerProfile(int32_t index, const String& name, const String& password, const String& universe,
                             const String& server, int32_t port);
    CoreObject* GetPlayerProfile(int32_t index) const;
    CoreObject* GetPlayerActor(int32_t index) const;
    int32_t GetPlayerKills(int32_t index) const;
    int32_t GetPlayerDeaths(int32_t index) const;
    int32_t GetPlayerPoints(int32_t index) const;

    // For the rest of the program.
    int32_t AddPlayer(const String& character, const String& faction, const String& controlType, Actor* actor,
                      FirstPerson* view, int32_t joystick);
    // Makes the player's actor through the game-mode script's creation function (arguments: the spawn point's name
    // and the index); the previous actor is unlinked from the statistics and its view's companions torn down first.
    // With keep set the post-process preset of the player's view carries over to the new view.
    void CreatePlayer(int32_t index, const String& spawnPoint, bool keepPostProcess);
    // Binds an actor and a view; with a view its camera and view frustum are made (once), without one they go.
    void SetPlayerActor(int32_t index, Actor* actor, FirstPerson* view);
    // Unbinds, removes the entry and moves the last entry into its place.
    void RemovePlayer(int32_t index);
    void SetPlayerName(int32_t index, const String& name);
    int32_t GetPlayerIndexOfActor(const Actor* actor) const;
    int32_t GetPlayerIndexByNetId(int32_t netId) const;
    int32_t GetPlayerIndexOfFirstPerson(const FirstPerson* view) const;
    int32_t GetNetIdOfActor(const Actor* actor) const;
    // The joystick of the entry holding that view; -1 for a null view or one held by none.
    int32_t GetPlayerSlot(const FirstPerson* view) const;
    int32_t GetPlayerHeadshots(int32_t index) const;
    int32_t CountLocalPlayers() const;
    // The level end's record of the level into the profile of every entry that has a profile, a first-person view
    // and statistics; the others are passed by.
    void UpdateProfiles();
    // Null for an index outside the list.
    PlayerEntry* GetPlayer(int32_t index);
    const PlayerEntry* GetPlayer(int32_t index) const;
    // The index of the best player of the match (-1 without players) and the winning faction's name ("UCF",
    // "DRASKARI" or empty), by the rules of MatchStandings.h.
    int32_t GetBestPlayer() const;
    String GetBestTeam() const;

private:
    std::vector<struct PlayerStanding> GetStandings() const;

    String mName;
    PathString mLevelFile;
    PathString mPreviousLevelFile;
    PathString mModeScript;
    PathString mMissionScript;
    Array<LumpRequest> mLumps;
    bool mAbortGame = false;
    int32_t mGameStatus = 0;
    int32_t mDifficulty = 0;
    int32_t mEndGameOption = 1;
    int32_t mGameType = kGameTypeSinglePlayer;
    int32_t mGameMode = kGameModeStory;
    String mGameModeName;
    int32_t mMaxSpawnCount = 0x7FFFFFFF;
    int32_t mMaxKillCount = 0x7FFFFFFF;
    int32_t mMaxPointCount = 0x7FFFFFFF;
    int32_t mNumberOfBots = 4;
    float mMaxPlayTime = 900.0f;
    float mRespawnTime = 4.0f;
    bool mAutoSave = true;
    uint32_t mLimitFlags = 0;
    String mGameMap;
    String mGameObjectives;
    String mBriefing;
    String mResults;
    String mResultsText;
    String mBriefingText;
    int32_t mTimeLimit = -1;
    int32_t mSpawnLimit = -1;
    int32_t mFriendlyFire = -1;
    int32_t mPlayerDistribution = -1;
    int32_t mKillLimit = -1;
    int32_t mAttackers = -1;
    int32_t mPointsLimit = -1;
    std::vector<PlayerEntry> mPlayers;
    Counted<CoreObject> mUcfStatistics;
    Counted<CoreObject> mDraskariStatistics;
    String mStatisticsTag;
};
