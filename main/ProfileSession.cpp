/*
 * Keeps one named player profile on the memory card around the levels played with it. OpenForGame
 * finds the card interface and has Open look the name up; BeginLevel, or BeginLevelInGame around
 * it, makes a missing save and hands the profile to the first player; EndLevel records the result
 * if the game has not, and saves. A card command is only started by its call, so RunCommand then
 * polls it to its end. mProfile and mOnCard carry the state between these steps: a profile with
 * mOnCard false exists in memory alone.
 */
#include "main/ProfileSession.h"

#include "base/containers/RttiNode.h"
#include "base/containers/TextUtilities.h"
#include "base/files/FileSystem.h"
#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "game/description/ActorStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/profile/MemoryCardInterface.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileRecord.h"
#include "game/profile/ProfileFile.h"
#include "game/system/GameSystem.h"
#include "host/memcard/HostFolderMemoryCards.h"
#include "host/memcard/HostMemoryCardLibrary.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"

namespace
{
constexpr char kReportCategory[] = "Profile";
// The kind of profile the game description makes for its players, and the only kind the listing keeps.
constexpr int32_t kProfileKind = 1;
// A card command takes some tens of frames; one that has not ended after this many never will.
constexpr int kMostFramesOfACommand = 20000;
// The longest wait for the next tick before the card is stepped anyway.
constexpr uint64_t kLongestTickWait = 1000 * kTicksPerMs;

// Words for GetMemCardStatus. The numbers do not mean what they mean in ResultText: -2 is an
// unformatted card here and a damaged save there, so a code must go to the function that fits its
// origin.
const char* CardStatusText(int32_t status)
{
    switch (status)
    {
        case 1:
            return "ready";
        case 2:
            return "another card was inserted";
        case -1:
            return "no usable card";
        case -2:
            return "the card is not formatted";
        case -3:
            return "the card has too little free space";
        case -4:
            return "the card's answer kept changing";
        default:
            return "no answer";
    }
}

// Words for what RunCommand returns. The -1 of a command that ran out of frames falls to the
// default, like any other unlisted code.
const char* ResultText(int32_t result)
{
    switch (result)
    {
        case 1:
            return "done";
        case -2:
            return "the save is damaged or incomplete";
        case -3:
            return "the save changed on the card since it was loaded";
        case -4:
            return "a save of that name exists";
        default:
            return "the card refused it or failed";
    }
}

// "N levels played, N won, N shots, N hits, N kills", each count with its noun in the number it takes.
String ProfileTotals(const PlayerProfileRecord& record)
{
    // The rows' order is the order in the text. Counts of 1, 0, 12, 1 and 0 give "1 level played,
    // 0 won, 12 shots, 1 hit, 0 kills": only exactly 1 takes the singular.
    const struct
    {
        int mField;
        const char* mOne;
        const char* mMany;
    } counts[] = {{ProfileRecordLayout::kLevelsPlayed, "level played", "levels played"},
                  {ProfileRecordLayout::kLevelsWon, "won", "won"},
                  {ProfileRecordLayout::kShots, "shot", "shots"},
                  {ProfileRecordLayout::kHits, "hit", "hits"},
                  {ProfileRecordLayout::kKills, "kill", "kills"}};
    String totals;
    for (const auto& count : counts)
    {
        const int value = record.GetInt(count.mField);
        String part;
        part.Format("%s%d %s", totals.GetLength() == 0 ? "" : ", ", value, value == 1 ? count.mOne : count.mMany);
        totals += part;
    }
    return totals;
}
} // namespace

ProfileSession::ProfileSession(MemoryCardInterface& cards, CardFrame frame) : mCards(cards), mFrame(std::move(frame)) {}

ProfileSession::~ProfileSession() = default;

// A null result has two meanings that "failed" tells apart: false when no name was given or the
// level is to be played without a profile, true when the profile asked for cannot be kept.
std::unique_ptr<ProfileSession> ProfileSession::OpenForGame(GameSystem& application, const char* name, bool& failed)
{
    failed = false;
    if (name == nullptr)
    {
        return nullptr;
    }
    auto* cards = RttiCast<MemoryCardInterface>(application.GetMemoryCardInterface());
    if (cards == nullptr)
    {
        ReportUnder(kReportCategory, "The profile \"%s\" cannot be kept: the game has no memory-card interface",
                    PrintableText(String(name)).GetText());
        failed = true;
        return nullptr;
    }
    // In virtual time a run must take the same frames every time: a card command's work is done at the poll that
    // finishes it, not on a thread of its own that would end after a real-time delay.
    if (auto* folders = dynamic_cast<HostFolderMemoryCards*>(&HostGetMemoryCards());
        folders != nullptr && HostGetTimeMode() == HostTimeMode::Virtual)
    {
        (void)folders->SetWorkerThread(false); // no command is in flight before the first
    }
    // Done before Open sends the first card command; a device that is found already is not
    // registered a second time.
    if (FileSystem::FindDevice(cards->GetDevice()) == nullptr)
    {
        application.RegisterMemoryCardDevices();
    }
    auto session = std::make_unique<ProfileSession>(*cards, WaitForTheNextTick);
    switch (session->Open(String(name)))
    {
        case Opened::kReady:
            return session;
        case Opened::kWithoutProfile:
            return nullptr;
        case Opened::kFailed:
            break;
    }
    failed = true;
    return nullptr;
}

// Returns at the next change of the halved field counter, not after a full tick: from field 7
// (tick 3) one more field is enough, from field 6 two are needed. The time limit ends the wait
// when the counter stands still.
void ProfileSession::WaitForTheNextTick()
{
    // One tick of the game clock is two display fields.
    const uint32_t start = HwRenderer::GetFrameState().mFieldCounter / 2;
    const uint64_t began = UpdateTicks();
    while (HwRenderer::GetFrameState().mFieldCounter / 2 == start && UpdateTicks() - began <= kLongestTickWait)
    {
        HostPoll();
    }
}

// Drives the command just started to its end and returns its result, 1 for success. UpdateCmd
// gives 1 while work is left, so the result is read only once it gives something else. Callers
// treat every value but 1 as a failure, the -1 of the frame limit included.
int32_t ProfileSession::RunCommand()
{
    for (int frame = 0; frame < kMostFramesOfACommand; ++frame)
    {
        if (mFrame)
        {
            mFrame();
        }
        if (mCards.UpdateCmd() != 1)
        {
            return mCards.GetProfileCmdResult();
        }
    }
    ReportUnder(kReportCategory, "The memory card did not finish a command in %d frames", kMostFramesOfACommand);
    return -1;
}

// Text for the messages, not a path to open: it is made printable, and a card library that is not
// a host folder gives a fixed phrase.
String ProfileSession::CardFolder()
{
    if (const auto* folders = dynamic_cast<const HostFolderMemoryCards*>(&HostGetMemoryCards()))
    {
        return PrintableText(String(folders->GetCardFolder(0, 0).c_str()));
    }
    return String("(not a host folder)");
}

// Built from the id of mName, not from the name itself, so two names with the same id give the
// same path. mName must be set before.
String ProfileSession::SavePath() const
{
    String path(mCards.GetDevice());
    path += GetProfileSavePrefix();
    path += GetProfileFileId(mName);
    return PrintableText(path);
}

// Searches what the load listed in three passes: a readable save of this very name, a readable
// save whose name has the same id, a damaged save with that id. Only a name absent from all three
// gets a new profile, and that one is prepared in memory only.
ProfileSession::Opened ProfileSession::Open(const String& name)
{
    // Cleared first, so that a return without success leaves no profile of an earlier Open in use.
    mProfile.Reset(nullptr);
    mOnCard = false;
    // Set before the messages below, since SavePath builds on it.
    mName = name;
    const String shown = PrintableText(name);
    if (name.GetLength() == 0 || name.GetLength() > ProfileRecordLayout::kNameLength)
    {
        ReportUnder(kReportCategory, "The profile name \"%s\" is refused: a name has 1 to %d characters",
                    shown.GetText(), ProfileRecordLayout::kNameLength);
        return Opened::kFailed;
    }

    mCards.SetProfileFilter(kProfileKind);
    mCards.LoadProfilesCmd();
    const int32_t result = RunCommand();
    if (result != 1)
    {
        // The command's result says only that the load failed; the card's status supplies the
        // reason for the message.
        const int32_t status = mCards.GetMemCardStatus();
        ReportUnder(
            kReportCategory,
            "The profile \"%s\" cannot be kept: the memory card in port 0 cannot be read (%s, status %d) in the "
            "card folder \"%s\"; nothing was written",
            shown.GetText(), CardStatusText(status), status, CardFolder().GetText());
        return Opened::kFailed;
    }

    // One object serves both outcomes, filled from the save or initialized under the new name at
    // the end. mProfile takes it only on success, so the other returns leave the session without a
    // profile.
    Counted<PlayerProfile> profile(new PlayerProfile());
    for (int32_t i = 0; i < mCards.GetNumProfiles(); ++i)
    {
        if (mCards.GetProfileName(i) == name)
        {
            profile->Initialize(String(), kProfileKind);
            if (!mCards.UseProfile(i, profile.Get()))
            {
                break;
            }
            mProfile = profile;
            mOnCard = true;
            ReportUnder(kReportCategory, "The profile \"%s\" was loaded from %s: %s", shown.GetText(),
                        SavePath().GetText(), ProfileTotals(*mProfile->GetRecord()).GetText());
            return Opened::kReady;
        }
    }

    // Not among the readable saves. A save of the name that is there all the same is never written over: it is one
    // the listing could not read, or another name's with the same id.
    const String id = GetProfileFileId(name);
    for (int32_t i = 0; i < mCards.GetNumProfiles(); ++i)
    {
        if (GetProfileFileId(mCards.GetProfileName(i)) == id)
        {
            ReportUnder(kReportCategory,
                        "The profile \"%s\" cannot be used: its save %s belongs to the profile \"%s\", whose name has "
                        "the same id; it is left as it is and the level is played without a profile",
                        shown.GetText(), SavePath().GetText(), PrintableText(mCards.GetProfileName(i)).GetText());
            return Opened::kWithoutProfile;
        }
    }
    for (int32_t i = 0; i < mCards.GetDamagedCount(); ++i)
    {
        if (mCards.GetDamagedFileId(i) == id)
        {
            ReportUnder(kReportCategory,
                        "The profile \"%s\" on the memory card is damaged: its save %s cannot be read; it is left as "
                        "it is and the level is played without a profile",
                        shown.GetText(), SavePath().GetText());
            return Opened::kWithoutProfile;
        }
    }
    // Made on the card once the level has started, so that a level that cannot be played leaves the card as it was;
    // a card without room for it fails now.
    const int32_t status = mCards.GetMemCardStatus();
    // A load that succeeded does not settle this: a card with too little free space (-3), for one,
    // is refused here.
    if (status != 1)
    {
        ReportUnder(kReportCategory,
                    "The profile \"%s\" cannot be made: the memory card in port 0 cannot take it (%s, status %d) in "
                    "the card folder \"%s\"; nothing was written",
                    shown.GetText(), CardStatusText(status), status, CardFolder().GetText());
        return Opened::kFailed;
    }
    profile->Initialize(name, kProfileKind);
    mProfile = profile;
    // Tells BeginLevel that the save has still to be created.
    mOnCard = false;
    return Opened::kReady;
}

// True without a profile too, and false only when the save could not be made; mOnCard then stays
// false and the player entry is not given the profile.
bool ProfileSession::BeginLevel(GamePlayInfo& game)
{
    if (!mProfile)
    {
        return true;
    }
    if (!mOnCard)
    {
        mCards.CreateProfileCmd(mProfile.Get(), false);
        const int32_t result = RunCommand();
        if (result != 1)
        {
            const int32_t status = mCards.GetMemCardStatus();
            ReportUnder(kReportCategory,
                        "The profile \"%s\" could not be made on the memory card in port 0 as %s (%s; card: %s, "
                        "status %d) in the card folder \"%s\"",
                        PrintableText(mName).GetText(), SavePath().GetText(), ResultText(result),
                        CardStatusText(status), status, CardFolder().GetText());
            return false;
        }
        // Set only after the card confirmed the save: from here on Save may write, and a later
        // level with this session skips the creation.
        mOnCard = true;
        ReportUnder(kReportCategory, "The profile \"%s\" was made on the memory card as %s",
                    PrintableText(mName).GetText(), SavePath().GetText());
    }
    // EndLevel compares with this count to see whether the level was recorded, so it is taken
    // before the level can add to it.
    mLevelsPlayedBefore = mProfile->GetRecord()->GetInt(ProfileRecordLayout::kLevelsPlayed);
    PlayerEntry* entry = game.GetPlayer(0);
    if (entry == nullptr)
    {
        ReportUnder(kReportCategory, "The level has no first player to play with the profile \"%s\"",
                    PrintableText(mName).GetText());
        return true;
    }
    // The entry shares the session's profile object, so what the game records through it is what
    // EndLevel checks and Save writes.
    entry->mProfile = mProfile;
    return true;
}

// Adds the ticks that passed during the card's work to the clock's mTick, after a failure as well.
// With the field counter at 1000 before and 1090 after, 545 - 500 adds 45.
bool ProfileSession::BeginLevelInGame(GameSystem& application)
{
    GamePlayInfo* game = application.GetGamePlayInfo();
    if (game == nullptr)
    {
        return true;
    }
    // Unsigned: the field counter may wrap while the card works.
    const uint32_t start = HwRenderer::GetFrameState().mFieldCounter / 2;
    const bool begun = BeginLevel(*game);
    application.GetClock().mTick += HwRenderer::GetFrameState().mFieldCounter / 2 - start;
    return begun;
}

// Saves whether or not it had to record the level itself, so totals the game recorded reach the
// card too; the return value is then Save's.
bool ProfileSession::EndLevel(GamePlayInfo& game, bool finished)
{
    if (!mProfile)
    {
        return true;
    }
    PlayerProfileRecord& record = *mProfile->GetRecord();
    // An unchanged count means that the level is not in the record yet. Recording it after the
    // count has moved would enter the same level twice.
    if (record.GetInt(ProfileRecordLayout::kLevelsPlayed) == mLevelsPlayedBefore)
    {
        // The game description records a level as it finishes; one whose frames ran out before is recorded here.
        LevelResult result;
        int32_t level = 0;
        int32_t mainLevel = 0;
        int32_t subLevel = 0;
        int32_t previousLevel = 0;
        int32_t previousMainLevel = 0;
        int32_t previousSubLevel = 0;
        (void)game.GetLevelIndexes(level, mainLevel, subLevel, previousLevel, previousMainLevel, previousSubLevel);
        // By the level's end the level just played is the previous level file; while it runs, the current one.
        result.mLevelPlayed = finished ? previousLevel : level;
        // With current level 4 and previous level 3, a finished level gives played 3, next 4 and
        // won; an unfinished one gives played 4, next 4 and not won.
        result.mNextLevel = level;
        result.mWon = finished;
        const PlayerEntry* entry = game.GetPlayer(0);
        // Without a player entry or its statistics the level is still recorded, with the figures
        // LevelResult starts with.
        if (const ActorStatistics* statistics = entry != nullptr ? entry->mStatistics.Get() : nullptr)
        {
            result.mTimePlayed = statistics->mTimePlayed;
            result.mDistanceMoved = statistics->mDistance;
            result.mShots = statistics->mBulletsFired;
            result.mHits = statistics->mEnemyHits;
            result.mKills = statistics->mKills;
            result.mHeadshots = statistics->mHeadShots;
            result.mDeaths = statistics->mDeaths;
        }
        mProfile->RecordLevelResult(result);
    }
    return Save();
}

// Having no profile counts as success. A profile without a save on the card, as a failed
// BeginLevel leaves it, gives false with no message of its own.
bool ProfileSession::Save()
{
    if (!mProfile || !mOnCard)
    {
        return mProfile == nullptr;
    }
    const String shown = PrintableText(mName);
    mCards.SaveProfileCmd(mProfile.Get());
    const int32_t result = RunCommand();
    // A failed save changes neither mProfile nor mOnCard, so the record stays in memory and Save
    // can be called again.
    if (result != 1)
    {
        const int32_t status = mCards.GetMemCardStatus();
        ReportUnder(kReportCategory,
                    "The profile \"%s\" could not be saved to %s (%s; card: %s, status %d) in the card folder \"%s\"",
                    shown.GetText(), SavePath().GetText(), ResultText(result), CardStatusText(status), status,
                    CardFolder().GetText());
        return false;
    }
    ReportUnder(kReportCategory, "The profile \"%s\" was saved to %s: %s, %.2f s of campaign time", shown.GetText(),
                SavePath().GetText(), ProfileTotals(*mProfile->GetRecord()).GetText(),
                double(mProfile->GetRecord()->GetFloat(ProfileRecordLayout::kCampaignTime)));
    return true;
}
