/*
 * Holds the settings of the next or running game and turns them into what the rest of the game
 * reads. Menu choices pass through the limit setters, which map a choice to a number and keep the
 * flags that the end-of-game test and the standings read. Player entries and two faction
 * statistics objects feed the best-player and best-team queries, which leave the ranking rules to
 * the standings functions. Lumps are queued without repeats and sorted in place on request. The
 * briefing and results texts use the stored mode name, so GetGameModeName has to run after a mode
 * change and before them.
 */
#include "game/description/GamePlayInfo.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/QuickSort.h"
#include "core/script/CoreScript.h"
#include "entity/core/EntityFlags.h"
#include "entity/services/GameSystemService.h"
#include "game/description/FactionStatistics.h"
#include "game/description/GameOptionNames.h"
#include "game/description/MatchStandings.h"
#include "game/description/PlayerEntry.h"
#include "game/system/LumpLoader.h"

#include <cfloat>

DROVMARK_DEFINE_CLASS(GamePlayInfo, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Game settings");
    DROVMARK_BOOL_ATTRIBUTE("AutoSave", mAutoSave, true);
    // In these signatures the first text gives the argument types and the second the result: i
    // integer, f float, b bool, s string, o object. "sssssi" stands for the five strings and the
    // joystick number of AddPlayerConfiguration. A changed C++ parameter list needs its letters
    // changed too.
    DROVMARK_SCRIPT_METHOD(LoadLump, "s", "");
    DROVMARK_SCRIPT_METHOD(SetLevelFile, "s", "b");
    DROVMARK_SCRIPT_METHOD(GetLevelFile, "", "s");
    DROVMARK_SCRIPT_METHOD(SetModeScript, "s", "b");
    DROVMARK_SCRIPT_METHOD(SetGameScript, "s", "b");
    DROVMARK_SCRIPT_METHOD(SetMissionScript, "s", "b");
    DROVMARK_SCRIPT_METHOD(SetEndGameOption, "i", "");
    DROVMARK_SCRIPT_METHOD(GetEndGameOption, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGameStatus, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGameStatus, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGameDifficulty, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGameDifficulty, "", "i");
    DROVMARK_SCRIPT_METHOD(DifficultyEqualOrAbove, "i", "b");
    DROVMARK_SCRIPT_METHOD(SetAbortGame, "b", "");
    DROVMARK_SCRIPT_METHOD(SetGameType, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGameType, "", "i");
    DROVMARK_SCRIPT_METHOD(SetGameMode, "i", "");
    DROVMARK_SCRIPT_METHOD(GetGameMode, "", "i");
    DROVMARK_SCRIPT_METHOD(GetGameModeName, "", "s");
    DROVMARK_SCRIPT_METHOD(SetNumberOfBots, "i", "");
    DROVMARK_SCRIPT_METHOD(GetNumberOfBots, "", "i");
    DROVMARK_SCRIPT_METHOD(SetMaxPlayTime, "f", "");
    DROVMARK_SCRIPT_METHOD(GetMaxPlayTime, "", "f");
    DROVMARK_SCRIPT_METHOD(SetRespawnTime, "f", "");
    DROVMARK_SCRIPT_METHOD(GetRespawnTime, "", "f");
    DROVMARK_SCRIPT_METHOD(SetMaxSpawnCount, "i", "");
    DROVMARK_SCRIPT_METHOD(GetMaxSpawnCount, "", "i");
    DROVMARK_SCRIPT_METHOD(SetMaxKillCount, "i", "");
    DROVMARK_SCRIPT_METHOD(GetMaxKillCount, "", "i");
    DROVMARK_SCRIPT_METHOD(SetMaxPointCount, "i", "");
    DROVMARK_SCRIPT_METHOD(GetMaxPointCount, "", "i");
    DROVMARK_SCRIPT_METHOD(SetNrOfPlayers, "i", "");
    DROVMARK_SCRIPT_METHOD(GetNrOfPlayers, "", "i");
    DROVMARK_SCRIPT_METHOD(GetPlayerName, "i", "s");
    DROVMARK_SCRIPT_METHOD(GetNetId, "i", "i");
    DROVMARK_SCRIPT_METHOD(SwitchTeam, "is", "");
    DROVMARK_SCRIPT_METHOD(AddPlayerConfiguration, "sssssi", "i");
    DROVMARK_SCRIPT_METHOD(SetPlayerCharacter, "is", "");
    DROVMARK_SCRIPT_METHOD(GetPlayerCharacter, "i", "s");
    DROVMARK_SCRIPT_METHOD(SetPlayerFaction, "is", "");
    DROVMARK_SCRIPT_METHOD(GetPlayerFaction, "i", "s");
    DROVMARK_SCRIPT_METHOD(SetPlayerControlType, "is", "");
    DROVMARK_SCRIPT_METHOD(GetPlayerControlType, "i", "s");
    DROVMARK_SCRIPT_METHOD(SetPlayerCreationFunction, "is", "");
    DROVMARK_SCRIPT_METHOD(SetPlayerJoystick, "ii", "");
    DROVMARK_SCRIPT_METHOD(IsJoystickConnected, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsLocalControlled, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsHumanControlled, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsAIControlled, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsLocalHumanControlled, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsPlayerFirstPerson, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsRespawning, "i", "b");
    DROVMARK_SCRIPT_METHOD(Respawn, "is", "");
    DROVMARK_SCRIPT_METHOD(GetPlayerSpawnCount, "i", "i");
    DROVMARK_SCRIPT_METHOD(GetPlayerStatistics, "i", "o");
    DROVMARK_SCRIPT_METHOD(CreatePlayerProfile, "issssi", "");
    DROVMARK_SCRIPT_METHOD(GetPlayerProfile, "i", "o");
    DROVMARK_SCRIPT_METHOD(GetPlayerActor, "i", "o");
    DROVMARK_SCRIPT_METHOD(GetPlayerKills, "i", "i");
    DROVMARK_SCRIPT_METHOD(GetPlayerDeaths, "i", "i");
    DROVMARK_SCRIPT_METHOD(GetPlayerPoints, "i", "i");
    DROVMARK_SCRIPT_METHOD(GetFactionStatistics, "i", "o");
    DROVMARK_SCRIPT_METHOD(GetAutoSave, "", "b");
    DROVMARK_SCRIPT_METHOD(SetAutoSave, "b", "");
    DROVMARK_SCRIPT_METHOD(GetFactionPoints, "s", "i");
    DROVMARK_SCRIPT_METHOD(GetFactionObjectives, "s", "i");
    DROVMARK_SCRIPT_METHOD(IsEndOfGameCondition, "i", "b");
    DROVMARK_SCRIPT_METHOD(SetGameMap, "s", "");
    DROVMARK_SCRIPT_METHOD(SetGameObjectives, "s", "");
    DROVMARK_SCRIPT_METHOD(SetBriefing, "s", "");
    DROVMARK_SCRIPT_METHOD(SetResults, "s", "");
    DROVMARK_SCRIPT_METHOD(GetBriefingText, "", "s");
    DROVMARK_SCRIPT_METHOD(GetResultsText, "", "s");
    DROVMARK_SCRIPT_METHOD(SetFriendlyFire, "i", "");
    DROVMARK_SCRIPT_METHOD(GetFriendlyFire, "", "i");
    DROVMARK_SCRIPT_METHOD(GetBestPlayer, "", "i");
    DROVMARK_SCRIPT_METHOD(GetBestTeam, "", "s");
    DROVMARK_ATTRIBUTE_CATEGORY("Battlefields");
    // The defaults of these two are the no-limit entries of their tables: 3 is "Unlimited" and 40
    // is "Indefinite".
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Kill limit", DROVMARK_MEMBER(mKillLimit), kKillLimitTypeCode, 3, kKillLimitNames);
    DROVMARK_ENUM_TABLE_ATTRIBUTE("Time limit", DROVMARK_MEMBER(mTimeLimit), kTimeLimitTypeCode, 40, kTimeLimitNames);
}

namespace
{
// The rows are matched by value or by name, so their order is free except for the first:
// GameModeFromString takes entry 0 as the invalid one.
constexpr EnumName kGameModes[] = {
    {kGameModeInvalid, "Invalid"},       {kGameModeStory, "Story"},
    {kGameModeDeathmatch, "Deathmatch"}, {kGameModeTeamDeathmatch, "Team deathmatch"},
    {kGameModeAssault, "Assault"},       {kGameModeDefendAndDestroy, "Defend and destroy"},
    {kGameModeDomination, "Domination"}, {kGameModeSupplyDrop, "Supply drop"},
};

constexpr uint32_t kFactionMask = 0x7F00;
constexpr uint32_t kUcfBits = 0x100;
constexpr uint32_t kDraskariBits = 0x200;

// The faction statistics class joins with the statistics; until then no statistics exist.
Counted<CoreObject> CreateFactionStatistics()
{
    // The class is looked up by name at run time, so a game description can be built without it.
    // The statistics members are then null, which is why their users test the cast result.
    ClassDescriptor* descriptor = ClassRegistry::FindClass(String("FactionStatistics"));
    if (descriptor == nullptr)
    {
        return nullptr;
    }
    SendCreateCallback callback(nullptr);
    return Counted<CoreObject>(ClassRegistry::CreateObject(descriptor, callback));
}

// The category decides and the name only breaks ties: {"A", "z"} comes before {"B", "a"}. Flags
// are not compared, so two requests that differ only in the flag may end up in either order.
bool LumpRequestLess(const LumpRequest& a, const LumpRequest& b)
{
    int byCategory = a.mCategory.Compare(b.mCategory);
    if (byCategory != 0)
    {
        return byCategory < 0;
    }
    return a.mName.Compare(b.mName) < 0;
}
} // namespace

constinit const EnumNameTable kGameModeNames(kGameModes);

bool GameModeToString(int32_t mode, String& text)
{
    (void)kGameModeNames.ToText(mode, text);
    return true;
}

bool GameModeFromString(const String& text, int32_t& mode)
{
    // Unlike the options, an unknown mode is a story game; only the invalid entry's own name gives -1.
    if (!kGameModeNames.FromText(text, mode) && !text.EqualsNoCase(kGameModeNames.GetEntry(0).mName))
    {
        // FromText also reports false for "Invalid", but has then already put -1 in the mode,
        // which the second test leaves there. An unknown word such as "Foo" gets here and becomes
        // 0.
        mode = kGameModeStory;
    }
    return true;
}

// Both objects come from the same factory; on the objects themselves, only the bits set here
// record which faction each one counts for.
GamePlayInfo::GamePlayInfo() : mUcfStatistics(CreateFactionStatistics()), mDraskariStatistics(CreateFactionStatistics())
{
    if (auto* ucf = RttiCast<FactionStatistics>(mUcfStatistics.Get()))
    {
        ucf->SetFaction(kUcfBits);
    }
    if (auto* draskari = RttiCast<FactionStatistics>(mDraskariStatistics.Get()))
    {
        draskari->SetFaction(kDraskariBits);
    }
}

// The destructor has to be defined where PlayerEntry is a complete type, because destroying the
// player vector destroys its elements; the header only declares that type.
GamePlayInfo::~GamePlayInfo() = default;

String GamePlayInfo::GetName() const
{
    return mName.GetLength() != 0 ? mName : GetClassDescriptor()->GetName();
}

bool GamePlayInfo::SetName(const String& name)
{
    mName = name;
    return true;
}

// True even before SetName has been called, while GetName still answers with the class name.
bool GamePlayInfo::HasOwnName() const
{
    return true;
}

// Nothing is loaded here: the name is queued as an entity lump with flag 0, and a repeat is
// dropped by AddLump.
void GamePlayInfo::LoadLump(const String& name)
{
    AddLump(String(kLumpCategoryEntity), name, 0);
}

bool GamePlayInfo::SetLevelFile(const String& name)
{
    if (!mLevelFile.EqualsNoCase(name))
    {
        // The old name must be saved before it is overwritten. Setting the current level again,
        // even in other letter case, changes neither name, so a level does not become its own
        // predecessor. Setting A, B and then C leaves B as the previous level.
        mPreviousLevelFile = mLevelFile;
        mLevelFile = name;
    }
    return true;
}

bool GamePlayInfo::SetModeScript(const String& name)
{
    mModeScript = name;
    return true;
}

// This fills the mission script's field, so SetGameScript and SetMissionScript are two script
// names for one setting, and the later call wins.
bool GamePlayInfo::SetGameScript(const String& name)
{
    mMissionScript = name;
    return true;
}

bool GamePlayInfo::SetMissionScript(const String& name)
{
    return SetGameScript(name);
}

// The option acts at once on the entries now in the list, besides being stored; entries added
// later are not touched by it. Values other than 1 and 2 are stored and leave the streams alone.
void GamePlayInfo::SetEndGameOption(int32_t option)
{
    mEndGameOption = option;
    for (PlayerEntry& entry : mPlayers)
    {
        if (option == kEndGameKeepPending)
        {
            // The first stream is replaced in either case: an entry with no pending stream ends up
            // with no first stream either.
            entry.mCheckpointStream = std::move(entry.mPendingCheckpointStream);
        }
        else if (option == kEndGameDropCheckpoints)
        {
            entry.mCheckpointStream.reset();
            entry.mPendingCheckpointStream.reset();
        }
    }
}

String GamePlayInfo::GetGameModeName()
{
    (void)GameModeToString(mGameMode, mGameModeName);
    return mGameModeName;
}

CoreObject* GamePlayInfo::GetFactionStatistics(int32_t factionBits) const
{
    // After masking, the value must equal one faction's bit exactly. 0x101 becomes 0x100 and finds
    // the UCF statistics, while 0x300, with both bits set, finds none.
    switch (static_cast<uint32_t>(factionBits) & kFactionMask)
    {
        case kUcfBits:
            return mUcfStatistics.Get();
        case kDraskariBits:
            return mDraskariStatistics.Get();
        default:
            return nullptr;
    }
}

namespace
{
// Null covers three cases: a text that does not parse, bits that select neither faction, and a
// statistics object that does not exist. The two callers turn it into -1, so that scripts can tell
// it from a score of 0.
FactionStatistics* FindFaction(const GamePlayInfo& game, const String& faction)
{
    uint32_t bits = 0;
    if (!ParseRelationFlags(faction, bits))
    {
        return nullptr;
    }
    return RttiCast<FactionStatistics>(game.GetFactionStatistics(static_cast<int32_t>(bits)));
}
} // namespace

int32_t GamePlayInfo::GetFactionPoints(const String& faction) const
{
    FactionStatistics* statistics = FindFaction(*this, faction);
    return statistics != nullptr ? statistics->GetPoints() : -1;
}

int32_t GamePlayInfo::GetFactionObjectives(const String& faction) const
{
    FactionStatistics* statistics = FindFaction(*this, faction);
    return statistics != nullptr ? statistics->GetObjectives() : -1;
}

std::vector<PlayerStanding> GamePlayInfo::GetStandings() const
{
    std::vector<PlayerStanding> standings;
    for (const PlayerEntry& entry : mPlayers)
    {
        // There is one standing per entry, in list order, so a position in the result is also a
        // player index. An entry without statistics must therefore still get its row, with the
        // initial score and deaths, or later players would shift. The reference is used only until
        // the next emplace_back, which may move the storage.
        PlayerStanding& standing = standings.emplace_back();
        if (entry.mStatistics.Get() != nullptr)
        {
            standing.mScore = entry.mStatistics->GetScore();
            standing.mDeaths = entry.mStatistics->GetDeaths();
        }
        standing.mFaction = entry.mFaction;
    }
    return standings;
}

int32_t GamePlayInfo::GetBestPlayer() const
{
    // The flag travels with the number because the number alone does not say whether a limit
    // applies: SetMaxSpawnCount changes the count and leaves the flag as it was. With flag 16 set
    // and a maximum of 5 this is {true, 5}.
    const SpawnLimit limit{(mLimitFlags & kLimitSpawns) != 0, mMaxSpawnCount};
    const std::vector<PlayerStanding> standings = GetStandings();
    return ChooseBestPlayer(standings.data(), GetNrOfPlayers(), limit);
}

String GamePlayInfo::GetBestTeam() const
{
    const SpawnLimit limit{(mLimitFlags & kLimitSpawns) != 0, mMaxSpawnCount};
    auto* ucf = RttiCast<FactionStatistics>(mUcfStatistics.Get());
    auto* draskari = RttiCast<FactionStatistics>(mDraskariStatistics.Get());
    GameSystemService* gameSystem = GameSystemService::Get();
    const std::vector<PlayerStanding> standings = GetStandings();
    // Missing statistics count as 0 points and 0 objectives here, not as the -1 that scripts get,
    // so a missing faction is not ranked below one that has yet to score. Without a game system
    // the mode script is passed as null.
    return ChooseBestTeam(standings.data(), GetNrOfPlayers(), limit, mGameMode, ucf != nullptr ? ucf->GetPoints() : 0,
                          draskari != nullptr ? draskari->GetPoints() : 0, ucf != nullptr ? ucf->GetObjectives() : 0,
                          draskari != nullptr ? draskari->GetObjectives() : 0,
                          gameSystem != nullptr ? gameSystem->GetGameModeScript() : nullptr);
}

String GamePlayInfo::GetBriefingText()
{
    // Each %s takes one character pointer, in the order mode name, map, objectives, briefing. The
    // arguments need GetText because a String object cannot stand in for a %s argument.
    mBriefingText.Format(
        "<line>$Online.BriefingGameType$ %s %s<line>$Online.BriefingGameType$ %s<line>$Online.Briefing$ %s",
        mGameModeName.GetText(), mGameMap.GetText(), mGameObjectives.GetText(), mBriefing.GetText());
    return mBriefingText;
}

String GamePlayInfo::GetResultsText()
{
    mResultsText.Format(
        "<line>$Online.BriefingGameType$ %s %s<line>$Online.BriefingGameType$ %s<line>$Online.BriefingResults$ %s",
        mGameModeName.GetText(), mGameMap.GetText(), mGameObjectives.GetText(), mResults.GetText());
    return mResultsText;
}

void GamePlayInfo::AddLump(const String& category, const String& name, int32_t flag)
{
    for (const LumpRequest& request : mLumps)
    {
        // With {"A", "Lev", 0} queued, "lev" under the same category and flag is a repeat, but
        // "Lev" with flag 1 or under category "a" is a new request.
        if (request.mCategory == category && request.mName.EqualsNoCase(name) && request.mFlag == flag)
        {
            return;
        }
    }
    LumpRequest request;
    request.mCategory = category;
    request.mName = name;
    request.mFlag = flag;
    mLumps.Add(request);
}

const Array<LumpRequest>& GamePlayInfo::SortLumps()
{
    // QuickSort takes inclusive bounds, so the last one is the count less one. For an empty list
    // that would be -1, and the test keeps such a call from being made. The queue itself is
    // reordered, so the order of arrival is lost.
    if (mLumps.GetCount() > 1)
    {
        QuickSort(mLumps.GetData(), 0, mLumps.GetCount() - 1, LumpRequestLess);
    }
    return mLumps;
}

void GamePlayInfo::ClearLumps()
{
    mLumps.Clear(false);
}

namespace
{
struct LimitChoice
{
    int32_t mChoice;
    // A double holds both FLT_MAX and 0x7FFFFFFF exactly, so one row type serves seconds and
    // counts. A float would round the count up to 2147483648, which no longer fits an int32_t.
    double mLimit;
};

// Stores the choice and sets the limit's flag; a choice of the table gives its limit, and the table's last choice,
// which removes the limit, clears the flag again. False, leaving the limit alone, for a choice outside the table.
template <int N>
bool ApplyLimitChoice(const LimitChoice (&table)[N], int32_t choice, int32_t& field, uint32_t& flags, uint32_t flag,
                      double& limit)
{
    field = choice;
    flags |= flag;
    for (int i = 0; i < N; ++i)
    {
        if (table[i].mChoice == choice)
        {
            limit = table[i].mLimit;
            // The row's position, not its value, marks it as the no-limit choice, so that row must
            // stay last in every table. With flags 16, kill choice 1 gives 18 and a limit of 50;
            // choice 3 then brings the flags back to 16, leaving the spawn flag alone.
            if (i == N - 1)
            {
                flags &= ~flag;
            }
            return true;
        }
    }
    return false;
}

constexpr double kNoCountLimit = 0x7FFFFFFF;
} // namespace

void GamePlayInfo::SetTimeLimitIndex(int32_t choice)
{
    // The limits are in seconds while the option words are in minutes: choice 24 is shown as "20"
    // and gives 1200.
    constexpr LimitChoice kTimes[] = {{0, 300.0}, {8, 600.0}, {16, 900.0}, {24, 1200.0}, {32, 1800.0}, {40, FLT_MAX}};
    double limit = 0.0;
    // The test keeps the starting 0 from being stored as the play time when the choice has no row,
    // as with -1, the "Invalid" value.
    if (ApplyLimitChoice(kTimes, choice, mTimeLimit, mLimitFlags, kLimitTime, limit))
    {
        mMaxPlayTime = static_cast<float>(limit);
    }
}

void GamePlayInfo::SetSpawnLimitIndex(int32_t choice)
{
    constexpr LimitChoice kSpawns[] = {{0, 1}, {1, 5}, {2, 10}, {3, 20}, {4, kNoCountLimit}};
    double limit = 0.0;
    if (ApplyLimitChoice(kSpawns, choice, mSpawnLimit, mLimitFlags, kLimitSpawns, limit))
    {
        // The largest limit in the table, 2147483647, is the top of the int32_t range, so this
        // cast cannot overflow.
        mMaxSpawnCount = static_cast<int32_t>(limit);
    }
}

void GamePlayInfo::SetKillLimitIndex(int32_t choice)
{
    constexpr LimitChoice kKills[] = {{0, 20}, {1, 50}, {2, 100}, {3, kNoCountLimit}};
    double limit = 0.0;
    if (ApplyLimitChoice(kKills, choice, mKillLimit, mLimitFlags, kLimitKills, limit))
    {
        mMaxKillCount = static_cast<int32_t>(limit);
    }
}

void GamePlayInfo::SetPointsLimitIndex(int32_t choice)
{
    // The choices go up by 16, so they are matched by value and cannot serve as row numbers: 16
    // gives 100 points, and 1 has no row at all.
    constexpr LimitChoice kPoints[] = {{0, 50}, {16, 100}, {32, kNoCountLimit}};
    double limit = 0.0;
    if (ApplyLimitChoice(kPoints, choice, mPointsLimit, mLimitFlags, kLimitPoints, limit))
    {
        mMaxPointCount = static_cast<int32_t>(limit);
    }
}

void GamePlayInfo::ResetFactionStatistics()
{
    // The braced list holds copies of the two counted pointers, but they lead to the same objects,
    // so the reset reaches the real statistics. A null pointer fails the cast and is passed over.
    for (const Counted<CoreObject>& statistics : {mUcfStatistics, mDraskariStatistics})
    {
        if (auto* faction = RttiCast<FactionStatistics>(statistics.Get()))
        {
            faction->Reset();
        }
    }
}

bool GamePlayInfo::GetLevelIndexes(int32_t& level, int32_t& mainLevel, int32_t& subLevel, int32_t& previousLevel,
                                   int32_t& previousMainLevel, int32_t& previousSubLevel) const
{
    // The functions are the mission script's, so it is the mission script that must be there.
    GameSystemService* gameSystem = GameSystemService::Get();
    CoreScript* mission = gameSystem != nullptr ? gameSystem->GetMissionScript() : nullptr;
    if (mission == nullptr)
    {
        return false;
    }
    ScriptContext& context = mission->GetContext();
    // Each call passes the file name as its one string argument and asks for an integer back.
    // Whether the call worked is dropped, so the final true means that there was a script to ask,
    // not that all six answers arrived.
    auto ask = [&context](const char* function, const PathString& file, int32_t& out)
    { (void)context.CallFunctionWithArgsAndResult(function, 'i', &out, "s", file.GetText()); };
    // The previous level is asked about first although the parameters list the current one first;
    // keep each output paired with its own file.
    ask("GetLevelIndex", mPreviousLevelFile, previousLevel);
    ask("GetMainLevelIndex", mPreviousLevelFile, previousMainLevel);
    ask("GetSubLevelIndex", mPreviousLevelFile, previousSubLevel);
    ask("GetLevelIndex", mLevelFile, level);
    ask("GetMainLevelIndex", mLevelFile, mainLevel);
    ask("GetSubLevelIndex", mLevelFile, subLevel);
    return true;
}

void GamePlayInfo::WriteCheckpoint(CheckpointStream& stream) const
{
    // The two fields go out as raw bytes, eight in all and without a tag, so ReadCheckpoint must
    // read them in this order and with these sizes.
    stream.WriteBytes(&mGameStatus, 4);
    stream.WriteBytes(&mEndGameOption, 4);
}

void GamePlayInfo::ReadCheckpoint(CheckpointStream& stream)
{
    int32_t status = 0;
    int32_t option = 0;
    // Reading into locals first means that a stream ending after four bytes cannot pair a new
    // status with an old option. The option is then assigned directly, since SetEndGameOption
    // would also drop or move the players' checkpoint streams.
    if (stream.ReadBytes(&status, 4) && stream.ReadBytes(&option, 4))
    {
        mGameStatus = status;
        mEndGameOption = option;
    }
}
