/*
 * Extends the AI manager's world update with spoken feedback from the player's buddies. Each
 * update takes one snapshot of the first player and the buddies, compares the shot counts with
 * those seen last time, and picks lines about shooting, threats behind, idling and buddy health.
 * Speak then passes a line to the chosen buddy's agent as a signal or a queued talk order. The
 * timers and burst counts in mFeedback carry over between updates and start afresh at
 * initialisation. The manager also resolves names to AI references, posts script events and drops
 * forgotten objects from the players' threat knowledge.
 */
#include "ai/bodies/game/AIManagerZor.h"

#include "ai/agents/AIAgent.h"
#include "ai/agents/AICommand.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoal.h"
#include "ai/agents/AISignalManager.h"
#include "core/object/MsgBase.h"
#include "core/script/ScriptMessage.h"
#include "entity/actor/Actor.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/services/AIThreatService.h"
#include "entity/services/GameSystemService.h"
#include "entity/services/WeaponInstanceService.h"
#include "entity/view/FirstPerson.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"
#include "weapons/damage/BulletTrails.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t kDefaultShotLimit = 10;
constexpr float kDefaultFieldOfView = 90.0f;
constexpr float kDegreesToRadians = 0.017453294f;
// A player who has not strayed this far from where it last stood counts as idle.
constexpr float kMoveDistance = 1.0f;
// How old the last confirmed threat may be before a wasteful burst is wasted ammunition rather than poor shooting.
constexpr float kAmmoWasteThreatAge = 2.0f;
// A buddy looked at this long, between these times after a fight, and at most this often, reports its health.
constexpr float kBuddyLookTime = 1.0f;
constexpr float kHealthReportAfterThreat = 1.0f;
constexpr float kHealthReportWithinThreat = 10.0f;
constexpr float kHealthReportGap = 10.0f;
// The talk orders of the feedback rank between a squad's orders and a script's.
constexpr int32_t kFeedbackIssuerLevel = 1;
constexpr int32_t kTalkOrderBand = 12;

// The shots a burst may take before it counts as wasted: from the player's weapon when its first fire mode has a
// resource, else the default.
int32_t ShotLimitOf(Entity* entity)
{
    auto* actor = RttiCast<Actor>(entity);
    WeaponInstanceService* weapon = actor != nullptr ? actor->GetCurrentWeapon() : nullptr;
    auto* mode = weapon != nullptr ? RttiCast<WeaponFunctionInstance>(weapon->FindFireMode(0)) : nullptr;
    WeaponFunctionResource* resource = mode != nullptr ? mode->GetResource() : nullptr;
    if (resource == nullptr)
    {
        return kDefaultShotLimit;
    }
    const float limit = std::ceil(std::min(2.0f * resource->mRateOfFire, float(resource->GetClipSize()) / 2.0f));
    return static_cast<int32_t>(limit);
}

} // namespace

DROVMARK_DEFINE_CLASS(AIManagerZor, AIManager)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Player Feedback");
    DROVMARK_FLOAT_ATTRIBUTE("Buddy Range", mBuddyRange, 20.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Time Out", mBurstTimeOut, 5.0f);
    // Great and good share the same default ratio, so with these values it is the two head shots
    // asked for in UpdatePlayerFeedback that set a very good burst apart.
    DROVMARK_FLOAT_ATTRIBUTE("Burst Great Score", mBurstGreatScore, 0.6f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Good Score", mBurstGoodScore, 0.6f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Okay Score", mBurstOkayScore, 0.2f);
    DROVMARK_FLOAT_ATTRIBUTE("Burst Poor Score", mBurstPoorScore, 0.05f);
    DROVMARK_FLOAT_ATTRIBUTE("Spree Time Out", mSpreeTimeOut, 3.0f);
    DROVMARK_INT_ATTRIBUTE("Small Spree Size", mSmallSpreeSize, 3);
    DROVMARK_INT_ATTRIBUTE("Big Spree Size", mBigSpreeSize, 5);
    DROVMARK_ATTRIBUTE_CATEGORY("Hint Feedback");
    // The score a threat behind the player must exceed, and the next value is the lead it needs
    // over the player's own best threat.
    DROVMARK_FLOAT_ATTRIBUTE("Behind Threat", mBehindThreat, 0.5f);
    DROVMARK_FLOAT_ATTRIBUTE("Behind Difference", mBehindDifference, 0.2f);
    DROVMARK_FLOAT_ATTRIBUTE("Idle Time Out", mIdleTimeOut, 20.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Buddy Feedback");
    // Multiplied by the field of view to give the half angle of the looking cone: 0.3 of 90
    // degrees is 27 degrees to each side.
    DROVMARK_FLOAT_ATTRIBUTE("Buddy FOV Factor", mBuddyFovFactor, 0.3f);
    DROVMARK_FLOAT_ATTRIBUTE("Low Health", mLowHealth, 0.4f);
    DROVMARK_FLOAT_ATTRIBUTE("Med Health", mMedHealth, 0.8f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInitZor);
    DROVMARK_NAMED_SCRIPT_METHOD("FindBuddyForFeedback", ScriptFindBuddyForFeedback, "s", "o");
}

AIManagerZor::AIManagerZor() = default;

AIManagerZor::~AIManagerZor() = default;

void AIManagerZor::UpdateWorld(float time)
{
    // The trails' step is the time since the last world update: the bullets have flown that far since.
    BeginNearMissPass();
    // GetGameTime still answers the last update's time here, so this must come before the base
    // update. With 10.00 stored and 10.05 passed in, the step is 0.05.
    BulletTrails::PostFlightStimuli(time - GetGameTime());
    EndNearMissPass();
    AIManager::UpdateWorld(time);
    // Runs after the base update so that the feedback timers are stamped with the new game time.
    UpdateFeedback(GetGameTime());
}

void AIManagerZor::OnInitZor(MsgInit& message)
{
    OnInit(message);
    ResetFeedback();
}

// Clears the held buddy reference as well, since UpdateBuddyHealthFeedback would otherwise go on
// asking a forgotten object for its kind.
void AIManagerZor::ForgetObject(const AIObjectRef& object)
{
    AIManager::ForgetObject(object);
    if (object.IsValid() && object == mFeedback.mBuddyInView)
    {
        mFeedback.mBuddyInView = AIObjectRef();
    }
    AIThreatService* threats = AIThreatService::Get();
    GameSystemService* game = GameSystemService::Get();
    if (!object.IsValid() || threats == nullptr || game == nullptr)
    {
        return;
    }
    // The knowledge keeps its threats by entity: an object of none is in no player's.
    Entity* entity = object.Answers().GetEntity(object.mObject);
    if (entity == nullptr)
    {
        return;
    }
    // Goes through every player, unlike the feedback, which serves only the first. Entries with no
    // view are passed over.
    for (int i = 0; i < game->GetPlayerCount(); ++i)
    {
        if (CoreObject* view = game->GetPlayerEntry(i).mView)
        {
            threats->RemoveThreat(view, entity);
        }
    }
}

// Gives an empty reference when there is no game or entity manager, or when what was found is not
// an entity.
AIObjectRef AIManagerZor::GetObjectRefByName(const String& name)
{
    GameSystemService* game = GameSystemService::Get();
    EntityManager* entities = game != nullptr ? game->GetEntityManager() : nullptr;
    if (entities == nullptr)
    {
        return AIObjectRef();
    }
    return GetObjectRefOf(entities->FindObject(name, String()));
}

AIObjectRef AIManagerZor::GetObjectRefOf(CoreObject* object)
{
    auto* entity = RttiCast<Entity>(object);
    return entity != nullptr ? entity->GetAIObjectRef() : AIObjectRef();
}

// The event is dropped without notice while there is no game service or message queue.
void AIManagerZor::SendScriptEvent(AIAgent* agent, const String& event)
{
    GameSystemService* game = GameSystemService::Get();
    if (ScriptMessageQueue* queue = game != nullptr ? game->GetScriptMessageQueue() : nullptr)
    {
        queue->PostMessage(event, this, agent, String());
    }
}

// Fills the snapshot that the feedback methods share. It returns false when there is no game, no
// player, no actor or no first-person view, and callers must then not use the contents.
bool AIManagerZor::GetFeedbackPlayer(FeedbackPlayer& player, Array<FeedbackBuddy>& buddies)
{
    // Both outputs are emptied first, so an early return leaves nothing from an earlier call.
    buddies.Clear(true);
    player = FeedbackPlayer();
    GameSystemService* game = GameSystemService::Get();
    if (game == nullptr || game->GetPlayerCount() < 1)
    {
        return false;
    }
    const GamePlayerEntry entry = game->GetPlayerEntry(0);
    auto* view = RttiCast<FirstPerson>(entry.mView);
    if (entry.mActor == nullptr || view == nullptr)
    {
        return false;
    }
    player.mReference = entry.mActor->GetAIObjectRef();
    player.mView = view;
    const AIObjectInterface& answers = player.mReference.Answers();
    player.mPosition = answers.GetPosition(player.mReference.mObject);
    player.mViewPosition = answers.GetViewPosition(player.mReference.mObject);
    player.mViewDirection = answers.GetViewDirection(player.mReference.mObject);
    player.mAlive = answers.GetHealth(player.mReference.mObject) > 0.0f;
    if (auto* actor = RttiCast<Actor>(entry.mActor))
    {
        if (const ActorStatisticsService* statistics = actor->GetStatistics())
        {
            player.mCounts = statistics->GetShotCounts();
        }
    }
    // A view without a camera has no field of view to ask for, so the default of 90 degrees stands
    // in.
    player.mFieldOfView = view->GetCamera() != nullptr ? view->GetCameraFieldOfView() : kDefaultFieldOfView;
    player.mShotLimit = ShotLimitOf(entry.mActor);
    for (Actor* actor : view->GetBuddies())
    {
        if (actor == nullptr)
        {
            continue;
        }
        FeedbackBuddy buddy;
        buddy.mReference = actor->GetAIObjectRef();
        const AIObjectInterface& buddyAnswers = buddy.mReference.Answers();
        buddy.mPosition = buddyAnswers.GetPosition(buddy.mReference.mObject);
        buddy.mViewPosition = buddyAnswers.GetViewPosition(buddy.mReference.mObject);
        // Dead buddies stay in the list with the flag down, and the agent may be null, so users of
        // the list must test what they depend on.
        buddy.mAlive = buddy.mReference.IsAlive();
        buddy.mHealthFraction = buddyAnswers.GetHealthFraction(buddy.mReference.mObject);
        buddy.mAgent = RttiCast<AIAgent>(actor->FindAIAgent());
        buddies.Add(buddy);
    }
    return true;
}

// Takes a snapshot of its own, for callers outside the feedback update such as the script method.
// The update itself uses the overload below, so that all its choices rest on the same data.
AIAgent* AIManagerZor::FindBuddyForFeedback(const String& line)
{
    FeedbackPlayer player;
    Array<FeedbackBuddy> buddies;
    if (!GetFeedbackPlayer(player, buddies))
    {
        return nullptr;
    }
    return FindBuddyForFeedback(line, player, buddies);
}

AIAgent* AIManagerZor::FindBuddyForFeedback(const String& line, const FeedbackPlayer& player,
                                            const Array<FeedbackBuddy>& buddies)
{
    AISignalManager* signals = GetSignalManager();
    if (signals == nullptr)
    {
        return nullptr;
    }
    // The waypoint visibility between a buddy and the player joins this test with the AI's terrain; until then every
    // buddy in range counts as seeing the player.
    const float rangeSquared = mBuddyRange * mBuddyRange;
    AIAgent* chosen = nullptr;
    for (const FeedbackBuddy& buddy : buddies)
    {
        // Distances are compared squared, so a range of 20 tests against 400, and a buddy at
        // exactly the range is out. The last test drops buddies whose voice has no such line.
        if (!buddy.mAlive || !((buddy.mPosition - player.mPosition).LengthSquared() < rangeSquared) ||
            buddy.mAgent == nullptr || signals->FindType(line, buddy.mAgent->GetVoiceId()) == nullptr)
        {
            continue;
        }
        // The first candidate is taken without a draw; each later one replaces the choice when the
        // bit drawn is 0. With an even bit, three candidates end up with chances of 1/4, 1/4 and
        // 1/2.
        if (chosen == nullptr || GetRandom().TopBit("FindBuddyForFeedback") == 0)
        {
            chosen = buddy.mAgent;
        }
    }
    return chosen;
}

CoreObject* AIManagerZor::ScriptFindBuddyForFeedback(const String& line)
{
    return FindBuddyForFeedback(line);
}

void AIManagerZor::ResetFeedback()
{
    mFeedback = FeedbackState();
    FeedbackPlayer player;
    Array<FeedbackBuddy> buddies;
    if (GetFeedbackPlayer(player, buddies))
    {
        // Takes the present counts as the baseline. If the player has already fired 50 bullets,
        // the next update would otherwise read them as 50 new shots.
        mFeedback.mSeen = player.mCounts;
    }
}

void AIManagerZor::UpdateFeedback(float now)
{
    FeedbackPlayer player;
    Array<FeedbackBuddy> buddies;
    if (!GetFeedbackPlayer(player, buddies) || player.mView == nullptr)
    {
        return;
    }
    if (HasConfirmedThreat(player))
    {
        // Stamped before the parts below, which all read it, and before the test for life, so it
        // keeps up while the player is dead.
        mFeedback.mLastThreatTime = now;
    }
    if (!player.mAlive)
    {
        return;
    }
    UpdatePlayerFeedback(now, player, buddies);
    UpdateHintFeedback(now, player, buddies);
    UpdateBuddyHealthFeedback(now, player, buddies);
}

// Works on differences between the running totals and those seen last time, gathers them into a
// burst and a killing spree, and lets at most one line come out per update.
void AIManagerZor::UpdatePlayerFeedback(float now, const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies)
{
    const ActorShotCounts& counts = player.mCounts;
    // A reference into mFeedback, so the assignment after the subtractions is what stores the new
    // totals. Moved above them, it would make every difference zero.
    ActorShotCounts& seen = mFeedback.mSeen;
    const int32_t shots =
        (counts.mBulletsFired - seen.mBulletsFired) + (counts.mProjectilesFired - seen.mProjectilesFired);
    const int32_t enemyHits = counts.mEnemyHits - seen.mEnemyHits;
    const int32_t friendlyHits = counts.mFriendlyHits - seen.mFriendlyHits;
    const int32_t headShots = counts.mHeadShots - seen.mHeadShots;
    const int32_t kills = counts.mKills - seen.mKills;
    seen = counts;
    if (shots > 0)
    {
        mFeedback.mLastShotTime = now;
    }
    if (kills > 0)
    {
        mFeedback.mLastKillTime = now;
    }
    // A burst lasts as long as no gap between shots exceeds the time-out. A shot in this update
    // has just set the time, so it falls in the other branch and is counted.
    if (now - mFeedback.mLastShotTime > mBurstTimeOut)
    {
        mFeedback.mBurstShots = 0;
        mFeedback.mBurstEnemyHits = 0;
        mFeedback.mBurstFriendlyHits = 0;
        mFeedback.mBurstHeadShots = 0;
        mFeedback.mBurstKills = 0;
    }
    else
    {
        mFeedback.mBurstShots += shots;
        mFeedback.mBurstEnemyHits += enemyHits;
        mFeedback.mBurstFriendlyHits += friendlyHits;
        mFeedback.mBurstHeadShots += headShots;
        mFeedback.mBurstKills += kills;
    }
    // Each kill restarts the time-out. Kills at 10, 12 and 14 make a spree of three, though the
    // first and last are more than 3 apart.
    if (now - mFeedback.mLastKillTime > mSpreeTimeOut)
    {
        mFeedback.mSpreeKills = 0;
    }
    else
    {
        mFeedback.mSpreeKills += kills;
    }
    float ratio = 0.0f;
    if (mFeedback.mBurstShots != 0)
    {
        // Friendly hits count against enemy hits: 10 shots with 6 enemy and 1 friendly hit give
        // 0.5. The clamp keeps the ratio at 0 when friends were hit more often, and at 1 when hits
        // outnumber shots.
        ratio = float(mFeedback.mBurstEnemyHits - mFeedback.mBurstFriendlyHits) / float(mFeedback.mBurstShots);
        ratio = std::clamp(ratio, 0.0f, 1.0f);
    }
    // Later choices overwrite earlier ones. A head shot replaces a spree line, and so does a kill
    // with a ratio of at least the okay score; a kill below that leaves the spree line standing.
    const char* line = nullptr;
    if (mFeedback.mSpreeKills >= mBigSpreeSize)
    {
        line = "msg_performance_killing_spree";
    }
    else if (mFeedback.mSpreeKills >= mSmallSpreeSize)
    {
        line = "msg_performance_multi_kill";
    }
    if (headShots > 0)
    {
        line = "msg_performance_headshot";
    }
    else if (kills > 0)
    {
        if (ratio >= mBurstGreatScore && mFeedback.mBurstHeadShots >= 2)
        {
            line = "msg_performance_very_good";
        }
        else if (ratio >= mBurstGoodScore)
        {
            line = "msg_performance_good";
        }
        else if (ratio >= mBurstOkayScore)
        {
            line = "msg_performance_ok";
        }
    }
    else if (shots > 0 && mFeedback.mBurstKills == 0 && mFeedback.mBurstShots > player.mShotLimit &&
             ratio < mBurstPoorScore)
    {
        if (HasConfirmedThreat(player))
        {
            line = "msg_performance_poor";
        }
        else if (now - mFeedback.mLastThreatTime > kAmmoWasteThreatAge)
        {
            // Between the two cases, with no confirmed threat now but one within the last 2
            // seconds, nothing is said.
            line = "msg_performance_ammo_waste";
        }
    }
    if (line != nullptr)
    {
        const String text(line);
        // No buddy may be found; Speak takes the null and does nothing.
        Speak(FindBuddyForFeedback(text, player, buddies), text, player, false, now);
    }
}

void AIManagerZor::UpdateHintFeedback(float now, const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies)
{
    if (IsThreatBehindPlayer(player, buddies))
    {
        const String line("msg_alert_threat_behind");
        Speak(FindBuddyForFeedback(line, player, buddies), line, player, false, now);
    }
    // Measured from the stored position, not from the last update's, so slow steps add up until
    // they pass the distance.
    if ((player.mPosition - mFeedback.mLastPlayerPosition).Length() > kMoveDistance)
    {
        mFeedback.mLastPlayerPosition = player.mPosition;
        mFeedback.mLastMoveTime = now;
    }
    // Idle time runs from the later of the last move and the last threat. With a move at 100 and a
    // threat at 110, the hint can come after 130, and then again only once another 20 have passed.
    if (now - std::max(mFeedback.mLastMoveTime, mFeedback.mLastThreatTime) > mIdleTimeOut &&
        now - mFeedback.mLastHintTime > mIdleTimeOut)
    {
        const String line("msg_hint_continue");
        if (AIAgent* speaker = FindBuddyForFeedback(line, player, buddies))
        {
            // Set only when a speaker was found; with no buddy in range the hint is tried again on
            // the next update.
            mFeedback.mLastHintTime = now;
            Speak(speaker, line, player, true, now);
        }
    }
}

// Times how long the player has kept the same buddy in view, then has that buddy report its own
// health, so the speaker is not drawn at random here.
void AIManagerZor::UpdateBuddyHealthFeedback(float now, const FeedbackPlayer& player,
                                             const Array<FeedbackBuddy>& buddies)
{
    const FeedbackBuddy* buddy = FindBuddyInView(player, buddies);
    if (buddy == nullptr)
    {
        // Looking away ends the count, so the next look starts from zero, even at the same buddy.
        if (mFeedback.mBuddyInView.Answers().GetKind(mFeedback.mBuddyInView.mObject) != 0)
        {
            mFeedback.mBuddyInView = AIObjectRef();
            mFeedback.mBuddyInViewSince = now;
        }
        return;
    }
    // Moving straight from one buddy to another restarts the count as well.
    if (!(buddy->mReference == mFeedback.mBuddyInView))
    {
        mFeedback.mBuddyInView = buddy->mReference;
        mFeedback.mBuddyInViewSince = now;
    }
    const float sinceThreat = now - mFeedback.mLastThreatTime;
    // All four limits are strict. With the last confirmed threat at 50, a report can come only
    // between 51 and 60.
    if (!(now - mFeedback.mBuddyInViewSince > kBuddyLookTime) || !(sinceThreat > kHealthReportAfterThreat) ||
        !(sinceThreat < kHealthReportWithinThreat) || !(now - mFeedback.mLastHealthReportTime > kHealthReportGap))
    {
        return;
    }
    // Spent before Speak is called, so a buddy that turns out unable to speak still uses up the
    // gap.
    mFeedback.mLastHealthReportTime = now;
    const char* line = "msg_health_high";
    // A value on a boundary belongs to the better class: a fraction of 0.4 is medium and 0.8 is
    // high by default.
    if (buddy->mHealthFraction < mLowHealth)
    {
        line = "msg_health_low";
    }
    else if (buddy->mHealthFraction < mMedHealth)
    {
        line = "msg_health_med";
    }
    Speak(buddy->mAgent, String(line), player, true, now);
}

bool AIManagerZor::HasConfirmedThreat(const FeedbackPlayer& player)
{
    AIThreatService* threats = AIThreatService::Get();
    AIThreatReport report;
    // Passing -1 starts the search from the beginning, and a negative answer means there is none.
    return threats != nullptr && player.mView != nullptr && threats->NextConfirmedThreat(player.mView, -1, report) >= 0;
}

// Compares the best threat the player perceives with the best one the buddies know of behind the
// player, both scored for the player's view.
bool AIManagerZor::IsThreatBehindPlayer(const FeedbackPlayer& player, const Array<FeedbackBuddy>& buddies)
{
    AIThreatService* threats = AIThreatService::Get();
    if (threats == nullptr || player.mView == nullptr)
    {
        return false;
    }
    float own = 0.0f;
    AIThreatReport report;
    for (int i = threats->NextConfirmedThreat(player.mView, -1, report); i >= 0;
         i = threats->NextConfirmedThreat(player.mView, i, report))
    {
        bool perceived = false;
        const float score = threats->ScoreThreat(player.mView, i, perceived);
        // Threats the player knows of but does not perceive are left out, so they cannot hold back
        // a warning.
        if (perceived)
        {
            own = std::max(own, score);
        }
    }
    float behind = 0.0f;
    for (const FeedbackBuddy& buddy : buddies)
    {
        if (buddy.mAgent == nullptr)
        {
            continue;
        }
        AIThreatReport threat;
        for (int i = threats->NextConfirmedAgentThreat(buddy.mAgent, -1, threat); i >= 0;
             i = threats->NextConfirmedAgentThreat(buddy.mAgent, i, threat))
        {
            const Vector3 toThreat =
                threat.mObject.Answers().GetPosition(threat.mObject.mObject) - player.mViewPosition;
            // Only the sign matters, so the vector needs no normalising: a negative product means
            // more than 90 degrees off the view direction.
            if (Vector3::Dot(toThreat, player.mViewDirection) < 0.0f)
            {
                behind = std::max(behind, threats->ScoreAgentThreat(player.mView, buddy.mAgent, i));
            }
        }
    }
    // A threat behind scoring 0.7 against an own best of 0.4 passes both tests by default. Against
    // 0.6 the lead is only 0.1 and nothing is said.
    return behind > mBehindThreat && behind - own > mBehindDifference;
}

// Picks the nearest living buddy within the looking cone. The pointer returned leads into the
// caller's array and is good only while that array stays unchanged.
const AIManagerZor::FeedbackBuddy* AIManagerZor::FindBuddyInView(const FeedbackPlayer& player,
                                                                 const Array<FeedbackBuddy>& buddies) const
{
    // For 27 degrees the cosine is about 0.891, and a larger dot product means closer to the
    // middle of the view.
    const float cone = std::cos(mBuddyFovFactor * player.mFieldOfView * kDegreesToRadians);
    // Starting from the squared range makes the one comparison below serve as both range limit and
    // nearest-so-far test.
    float best = mBuddyRange * mBuddyRange;
    const FeedbackBuddy* chosen = nullptr;
    for (const FeedbackBuddy& buddy : buddies)
    {
        if (!buddy.mAlive)
        {
            continue;
        }
        Vector3 toBuddy = buddy.mViewPosition - player.mViewPosition;
        toBuddy.Normalise();
        // The angle is taken between view positions, but the distance between the positions
        // themselves.
        const float distanceSquared = (buddy.mPosition - player.mPosition).LengthSquared();
        if (cone < Vector3::Dot(player.mViewDirection, toBuddy) && distanceSquared < best)
        {
            chosen = &buddy;
            best = distanceSquared;
        }
    }
    return chosen;
}

// Hands the line over in one of two ways: as a signal posted at once, or as a talk order queued
// among the agent's commands. A null speaker, an agent that takes no directions or a stealthy one
// stays silent.
void AIManagerZor::Speak(AIAgent* speaker, const String& line, const FeedbackPlayer& player, bool asTalkOrder,
                         float now)
{
    auto* agent = speaker != nullptr ? RttiCast<AIDirectableAgent>(speaker) : nullptr;
    AISignalManager* signals = GetSignalManager();
    if (agent == nullptr || signals == nullptr || agent->GetStealth() == AIDirectableAgent::kStealthy)
    {
        return;
    }
    const AISignal signal(signals->FindType(line, agent->GetVoiceId()), agent, player.mReference, AIObjectRef(), now);
    if (!asTalkOrder)
    {
        agent->PostSignal(signal);
        return;
    }
    // The health report's speaker was not picked by FindBuddyForFeedback, so its voice may lack
    // the line; without a type no order is queued.
    if (signal.mType == nullptr)
    {
        return;
    }
    AICommand command;
    command.mType = AICommand::kTalk;
    command.mIssuerLevel = kFeedbackIssuerLevel;
    command.mPriority = AIGoal::GetPriorityBand(kTalkOrderBand, 0.0f);
    command.mSignal = signal;
    agent->QueueCommand(command);
}
