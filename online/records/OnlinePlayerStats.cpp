/*
 * Keeps an online player's lobby data, current awards and lifetime totals, and turns them into
 * attribute text, script results and the lobby's statistics record. Kill and death messages go to
 * the ActorStatistics handler first, then change lifetime totals and ratings only where the object
 * is authoritative. A rating change does not touch the rank by itself, so UpdateRank has to follow
 * it. Play time is gathered separately, between a start and a stop of the session clock.
 */
#include "online/records/OnlinePlayerStats.h"

#include "core/object/AttributeTypes.h"
#include "entity/actor/Actor.h"
#include "entity/core/GameEventMessages.h"
#include "entity/services/InGameNotificationsService.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/system/GameSystem.h"
#include "game/text/QJLocalizer.h"
#include "host/talvex/TalvexSession.h"
#include "online/records/SkillRating.h"

namespace
{
// Indexed by PlayerStatus, so the order has to match the enum's values 0 to 3.
constexpr const char* kPlayerStatusNames[] = {"Disconnected", "Connecting", "Chatting", "Playing"};

struct PlayerStatusAttributeTraits
{
    using ValueType = int32_t;
    static constexpr uint32_t kTypeCode = MakeTypeCode("EPLS");
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(1, 4);
    [[nodiscard]] static bool Parse(const String& text, int32_t& value)
    {
        // The match is exact, including case; an unknown text returns false and leaves the value
        // as it was.
        for (int32_t status = kPlayerDisconnected; status <= kPlayerPlaying; ++status)
        {
            if (text == kPlayerStatusNames[status])
            {
                value = status;
                return true;
            }
        }
        return false;
    }
    static bool Print(const int32_t& value, String& text)
    {
        // Guards the array index below: -1 or 4 returns false and leaves the text untouched.
        if (value < kPlayerDisconnected || value > kPlayerPlaying)
        {
            return false;
        }
        text = kPlayerStatusNames[value];
        return true;
    }
};

struct AwardListAttributeTraits
{
    using ValueType = AwardList;
    static constexpr uint32_t kTypeCode = MakeTypeCode("gaaw");
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String&, AwardList& value)
    {
        // The ids become 0 here, not the -1 of a fresh list; with a count of 0 none of them is
        // valid either way.
        value.mIds[0] = value.mIds[1] = value.mIds[2] = 0;
        value.mCount = 0;
        return true;
    }
    static bool Print(const AwardList& value, String& text)
    {
        text.Clear();
        // A count from outside never reads past the three ids.
        const int count = value.mCount < AwardList::kCapacity ? value.mCount : AwardList::kCapacity;
        // A negative count prints nothing. Ids 4, 2, -1 with a count of 2 give "4 2 ", with the
        // trailing blank.
        for (int i = 0; i < count; ++i)
        {
            text.AppendFormat("%d ", value.mIds[i]);
        }
        return true;
    }
};

struct AwardTotalsAttributeTraits
{
    using ValueType = AwardTotals;
    static constexpr uint32_t kTypeCode = MakeTypeCode("caaw");
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String&, AwardTotals& value)
    {
        value = AwardTotals{};
        return true;
    }
    static bool Print(const AwardTotals& value, String& text)
    {
        const int32_t* c = value.mCounts;
        // The five counts are written out by hand, so a change of
        // PlayerStatisticsRecord::kAwardCount has to be carried over to this format.
        text.Format("%d %d %d %d %d", c[0], c[1], c[2], c[3], c[4]);
        return true;
    }
};

struct RankedNameAttributeTraits
{
    using ValueType = RankedName;
    static constexpr uint32_t kTypeCode = MakeTypeCode("casg");
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String&, RankedName& value)
    {
        value = RankedName{};
        return true;
    }
    static bool Print(const RankedName& value, String& text)
    {
        // Only the title goes through the localizer. The player's name is added afterwards, so
        // nothing inside a name is expanded as a text key.
        text = ExpandLocalizedText(String(GetRankTitleKey(value.mRank)));
        text += value.mName;
        return true;
    }
};

using PlayerStatusAttribute = TypedAttribute<PlayerStatusAttributeTraits>;
using AwardListAttribute = TypedAttribute<AwardListAttributeTraits>;
using AwardTotalsAttribute = TypedAttribute<AwardTotalsAttributeTraits>;
using RankedNameAttribute = TypedAttribute<RankedNameAttributeTraits>;

// Gives 0 if the session call leaves the variable unwritten, since its result is ignored. Counts
// from 2^31 up come out negative, so the value is good for differences, not for comparing which
// time is later.
int32_t SessionClockMs()
{
    uint32_t milliseconds = 0;
    (void)TalvexSessionGetClockMs(&milliseconds);
    return static_cast<int32_t>(milliseconds);
}

// False without an owner and for the owner itself, so a player's own death at their own hands
// counts as not hostile. The victim must not be null when there is an owner.
bool IsHostile(const Actor* owner, const Entity* victim)
{
    return owner != nullptr && victim != owner && owner->IsEnemyOf(victim->GetFlags());
}

// Returns null for an entity that is no Actor, an actor without statistics, or statistics of
// another class. The entity itself must not be null.
OnlinePlayerStats* OnlineStatisticsOf(Entity* entity)
{
    Actor* actor = entity->GetClassDescriptor()->IsKindOfName("Actor")
                       ? static_cast<Actor*>(entity->Cast(&Actor::StaticRttiNode))
                       : nullptr;
    ActorStatisticsService* statistics = actor != nullptr ? actor->GetStatistics() : nullptr;
    // The descriptor is compared for identity, so a class derived from OnlinePlayerStats would
    // also give null.
    if (statistics == nullptr || statistics->GetClassDescriptor() != &OnlinePlayerStats::StaticClassDescriptor)
    {
        return nullptr;
    }
    return static_cast<OnlinePlayerStats*>(statistics->Cast(&OnlinePlayerStats::StaticRttiNode));
}

// The text with its first "%d" or "%i" replaced by the number; a localized text is data, never a format.
String InsertNumber(const String& text, int32_t number)
{
    const char* chars = text.GetText();
    // Stopping one short of the end keeps chars[i + 1] inside the text. "Lives: %d" with 3 matches
    // at index 7: Left(7), then "3", then the rest from index 9. A text without a placeholder
    // comes back unchanged.
    for (int i = 0; i + 1 < text.GetLength(); ++i)
    {
        if (chars[i] == '%' && (chars[i + 1] == 'd' || chars[i + 1] == 'i'))
        {
            String result = text.Left(i);
            result.AppendFormat("%d", number);
            result += text.Mid(i + 2);
            return result;
        }
    }
    return text;
}
} // namespace

DROVMARK_DEFINE_CLASS(OnlinePlayerStats, ActorStatistics)
{
    DROVMARK_CLASS_FLAGS(OnlinePlayerStats::kClassFlags);
    ClassDescriptor::SetCurrentCategory(nullptr);
    DROVMARK_ATTRIBUTE(StringAttribute, "Name", DROVMARK_MEMBER(mName), String());
    // The defaults given here repeat the member initializers in the header; keep the two in step.
    DROVMARK_ATTRIBUTE(PlayerStatusAttribute, "Status", DROVMARK_MEMBER(mStatus), int32_t(kPlayerDisconnected));
    DROVMARK_ATTRIBUTE(StringAttribute, "Game", DROVMARK_MEMBER(mGame), String());
    DROVMARK_ATTRIBUTE(AwardListAttribute, "Awards", DROVMARK_MEMBER(mAwards), AwardList());
    DROVMARK_ATTRIBUTE(AwardTotalsAttribute, "TotalAwards", DROVMARK_MEMBER(mTotalAwards), AwardTotals());
    DROVMARK_ATTRIBUTE(RankedNameAttribute, "Rank", DROVMARK_MEMBER(mRank), RankedName());
    // These four handlers each call their ActorStatistics counterpart themselves, so the counting
    // for the current game still happens.
    DROVMARK_MESSAGE_HANDLER(MsgHasKilledEntity, OnKill);
    DROVMARK_MESSAGE_HANDLER(MsgWasKilled, OnKilled);
    DROVMARK_MESSAGE_HANDLER(MsgDomination, OnDomination);
    DROVMARK_MESSAGE_HANDLER(MsgFlag, OnFlag);
    // The last string follows the method's return type, "s" for String and "i" for int32_t; none
    // of these methods takes an argument.
    DROVMARK_SCRIPT_METHOD(GetPlayerName, "", "s");
    DROVMARK_SCRIPT_METHOD(GetPlayerStatus, "", "i");
    DROVMARK_SCRIPT_METHOD(GetGame, "", "s");
    DROVMARK_SCRIPT_METHOD(GetChannel, "", "s");
    DROVMARK_SCRIPT_METHOD(GetPlayerId, "", "i");
    DROVMARK_SCRIPT_METHOD(GetRank, "", "i");
    DROVMARK_SCRIPT_METHOD(GetRankString, "", "s");
    DROVMARK_SCRIPT_METHOD(GetTotalTime, "", "s");
    DROVMARK_SCRIPT_METHOD(GetTotalGamesPlayed, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalGamesWon, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalKills, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalHeadshots, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalDeaths, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalBeserkerAwards, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalBrutalAwards, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalHawkAwards, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalFodderAwards, "", "i");
    DROVMARK_SCRIPT_METHOD(GetTotalCowardAwards, "", "i");
}

OnlinePlayerStats::OnlinePlayerStats() = default;

// The name is stored twice because the "Rank" attribute prints from RankedName's own copy.
void OnlinePlayerStats::SetPlayerName(const String& name)
{
    mName = name;
    mRank.mName = name;
}

// Mirrors WriteStatisticsRecord field by field; a new field has to go into both or it is lost on
// the way in or out. The rank is copied, not derived from the rating, and stays so until the next
// UpdateRank.
void OnlinePlayerStats::ReadStatisticsRecord(const PlayerStatisticsRecord& record)
{
    mRating = record.mRating;
    for (int i = 0; i < PlayerStatisticsRecord::kAwardCount; ++i)
    {
        mTotalAwards.mCounts[i] = record.mAwardTotals[i];
    }
    mRank.mRank = record.mRank;
    mTotalTime = record.mTotalTime;
    mGamesPlayed = record.mGamesPlayed;
    mGamesWon = record.mGamesWon;
    mTotalKills = record.mTotalKills;
    mTotalHeadshots = record.mTotalHeadshots;
    mTotalDeaths = record.mTotalDeaths;
}

void OnlinePlayerStats::WriteStatisticsRecord(PlayerStatisticsRecord& record) const
{
    record.mRating = mRating;
    for (int i = 0; i < PlayerStatisticsRecord::kAwardCount; ++i)
    {
        record.mAwardTotals[i] = mTotalAwards.mCounts[i];
    }
    record.mRank = mRank.mRank;
    record.mTotalTime = mTotalTime;
    record.mGamesPlayed = mGamesPlayed;
    record.mGamesWon = mGamesWon;
    record.mTotalKills = mTotalKills;
    record.mTotalHeadshots = mTotalHeadshots;
    record.mTotalDeaths = mTotalDeaths;
}

void OnlinePlayerStats::StartPlayTimer()
{
    // A second start must not move the start time, or the time already played would be lost.
    if (mPlayTimerStopped == 1)
    {
        mPlayTimerStart = SessionClockMs();
        mPlayTimerStopped = 0;
    }
}

void OnlinePlayerStats::StopPlayTimer()
{
    // Only a stop that ends a running timer counts a game, so repeated stops cannot add to
    // mGamesPlayed twice.
    if (mPlayTimerStopped == 0)
    {
        const int32_t now = SessionClockMs();
        mPlayTimerStopped = 1;
        ++mGamesPlayed;
        // The clock is a 32-bit millisecond count: the difference is taken modulo 2^32, so a wrap in between still
        // gives the time played.
        const int32_t played =
            static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(mPlayTimerStart));
        // Whole seconds only: 59,999 ms adds 59. Across a wrap, a start of -1000 and a stop at
        // 2000 give 3000 ms, so 3 seconds. The signed result holds for spans below 2^31 ms, about
        // 24 days.
        mTotalTime += played / 1000;
    }
}

void OnlinePlayerStats::ResetAwards()
{
    mAwards = AwardList{};
}

// Clears only what belongs to the current game; rating, rank, play time and lifetime totals stay.
void OnlinePlayerStats::ResetGameStatistics()
{
    mKills = 0;
    mDeaths = 0;
    mHeadShots = 0;
    mPoints = 0;
    ResetAwards();
}

// This player is the winner and the argument the loser. Both ratings are changed in place, but
// neither rank is, so the caller has to refresh the ranks afterwards.
void OnlinePlayerStats::ExchangeRating(int32_t& otherRating)
{
    ExchangeSkillRating(mRating, otherRating);
}

void OnlinePlayerStats::UpdateRank()
{
    mRank.mRank = RankOfSkillRating(mRating);
}

String OnlinePlayerStats::GetRankString() const
{
    return String(GetRankTitleKey(mRank.mRank));
}

String OnlinePlayerStats::GetTotalTime()
{
    // Minutes are not split into hours: 3725 seconds give "62:5".
    mTotalTimeText.Format("%d:%d", mTotalTime / 60, mTotalTime % 60);
    return mTotalTimeText;
}

void OnlinePlayerStats::RequestScoreOwnership()
{
    // The score replication binds a replicator to the player (mScoreObject not -1); until one is bound there is no
    // record to rewrite.
}

void OnlinePlayerStats::OnKill(MsgHasKilledEntity& message)
{
    ActorStatistics::OnHasKilledEntity(message);
    Entity* victim = message.mVictim;
    // The base handler has already run, so the current game is counted even where this returns.
    // Past this point come the lifetime totals and ratings, which must change on the authoritative
    // side alone, and the code below needs both victim and owner.
    if (!IsAuthoritative() || victim == nullptr || mOwner == nullptr)
    {
        return;
    }
    const ClassDescriptor* victimClass = victim->GetClassDescriptor();
    const bool hostile = IsHostile(mOwner, victim);
    // Victims that are not humanoid never touch the kill totals; among them only a hostile
    // objective, matched by its exact class name, moves the rating.
    if (!victimClass->IsKindOfName("HumanoidActor"))
    {
        if (hostile && victimClass->GetName() == "DestructibleObjectiveInstance")
        {
            // The exchange writes to both sides, so the objective's fixed rating is passed as a
            // local copy. Its loss is dropped, and the next objective starts from the same rating.
            int32_t objective = kObjectiveSkillRating;
            ExchangeRating(objective);
            UpdateRank();
            RequestScoreOwnership();
        }
        return;
    }
    // Covers team kills and a victim that is the owner itself. It returns before the head shot
    // count and the rating exchange.
    if (!hostile)
    {
        --mTotalKills;
        return;
    }
    ++mTotalKills;
    if (message.mZone == 4 || message.mZone == 9)
    {
        ++mTotalHeadshots;
    }
    // A humanoid victim without online statistics still counts as a kill, but no rating moves.
    if (OnlinePlayerStats* victimStatistics = OnlineStatisticsOf(victim))
    {
        // The exchange comes before both UpdateRank calls because each rank is computed from the
        // new rating.
        ExchangeRating(victimStatistics->mRating);
        UpdateRank();
        victimStatistics->UpdateRank();
        RequestScoreOwnership();
        victimStatistics->RequestScoreOwnership();
    }
}

void OnlinePlayerStats::OnKilled(MsgWasKilled& message)
{
    ActorStatistics::OnWasKilled(message);
    if (IsAuthoritative())
    {
        RequestScoreOwnership();
        ++mTotalDeaths;
    }
    // Outside the authority check, because the notice is for whichever console controls the
    // player. It reads mDeaths, so it has to follow the base handler.
    ShowLivesRemaining();
}

void OnlinePlayerStats::ShowLivesRemaining()
{
    GameSystem* application = GetApplication();
    GamePlayInfo* game = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    if (game == nullptr)
    {
        return;
    }
    for (int32_t index = 0; index < game->GetNrOfPlayers(); ++index)
    {
        const PlayerEntry* entry = game->GetPlayer(index);
        // Finds this object's own player index by comparing statistics pointers; empty entries are
        // skipped.
        if (entry == nullptr || entry->mStatistics.Get() != this)
        {
            continue;
        }
        InGameNotificationsService* notifications = InGameNotificationsService::Get();
        if (game->IsLocalControlled(index) && (game->GetLimitFlags() & kLimitSpawns) != 0 && notifications != nullptr)
        {
            const String text =
                InsertNumber(ExpandLocalizedText(String("$Online.LivesRemaining$")), game->GetSpawnLimit() - mDeaths);
            notifications->AddNotice(text.GetText(), 0.2f, 6.0f, 0.2f);
        }
        // The player has been found, so the search ends whether or not a notice was shown.
        return;
    }
}

// Scoring is left to the base handler; domination changes no lifetime total or rating here.
void OnlinePlayerStats::OnDomination(MsgDomination& message)
{
    ActorStatistics::OnDomination(message);
    if (IsAuthoritative())
    {
        RequestScoreOwnership();
    }
}

void OnlinePlayerStats::OnFlag(MsgFlag& message)
{
    ActorStatistics::OnFlag(message);
    if (IsAuthoritative())
    {
        RequestScoreOwnership();
    }
}
