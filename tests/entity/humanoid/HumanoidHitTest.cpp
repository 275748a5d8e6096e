/*
 * Sends hits and deaths to humanoids and compares health, animation state, stimuli and
 * notification text with expected values. A test builds a HitInfo through the fixture's helper,
 * hands it to ReceiveHit, then reads the outcome from the actor or from the transcript the
 * services keep. The services are shared by the whole fixture, so a test that counts notification
 * lines sets the notification flags and clears the transcript just before the hit it measures.
 * Where one test walks a table, SCOPED_TRACE names the row that failed.
 */
#include "entity/humanoid/HumanoidActor.h"

#include "base/math/Random.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/HitInfo.h"
#include "entity/services/AIStimulus.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "tests/entity/HumanoidTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

using humanoid_test::GateAction;
using humanoid_test::TestHumanoid;

class HumanoidHitTest : public HumanoidWorld
{
protected:
    // By default the hit lands on the belly and has no attacker, so a test that cares about
    // neither passes the amount alone.
    HitInfo Hit(float amount, int zone = HumanoidActor::kZoneBelly, Entity* attacker = nullptr)
    {
        HitInfo hit;
        hit.mAmount = amount;
        hit.mZone = zone;
        hit.mAttacker.Reset(attacker);
        return hit;
    }
    // The names the game gives the players' actors.
    void AddPlayer(Entity* actor, const char* name)
    {
        // The entry and the name go into two lists that are matched by index, so both must be
        // pushed together and cleared together.
        GamePlayerEntry entry;
        entry.mActor = actor;
        mServices.mGameSystem.mPlayers.push_back(entry);
        mServices.mGameSystem.mPlayerNames.push_back(name);
    }
    // Keeps the transcript's order, which the tests rely on when they compare the first and second
    // line.
    std::vector<std::string> NotificationLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mServices.mTranscript.GetLines())
        {
            // Searching backwards from position 0 can match at the start of the line alone, so
            // this is a prefix test; a line with the text further in is left out.
            if (line.rfind("InGameNotifications.", 0) == 0)
            {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(HumanoidHitTest, EachZoneHasItsNameAndDamageFactor)
{
    TestHumanoid* humanoid = MakeHumanoid("Zoned");
    // The order is torso, head, left arm, right arm, left leg, right leg. The six values all
    // differ, so two swapped factors would show in the table below.
    humanoid->SetDamageModifiers(2.0f, 3.0f, 0.5f, 0.6f, 0.7f, 0.8f);
    // The three torso zones share one factor. Zone 9 has a name but a factor of 0, while 0, 10 and
    // -1 lie outside the named zones and give "unknown" with 0.
    const struct
    {
        int mZone;
        const char* mName;
        float mFactor;
    } kZones[] = {
        {0, "unknown", 0.0f},
        {1, "Torso(Left-Chest)", 2.0f},
        {2, "Torso(Right-Chest)", 2.0f},
        {3, "Torso(Belly)", 2.0f},
        {4, "Head", 3.0f},
        {5, "Left arm", 0.5f},
        {6, "Right arm", 0.6f},
        {7, "Left leg", 0.7f},
        {8, "Right leg", 0.8f},
        {9, "Helmet", 0.0f},
        {10, "unknown", 0.0f},
        {-1, "unknown", 0.0f},
    };
    for (const auto& row : kZones)
    {
        SCOPED_TRACE(row.mZone);
        EXPECT_STREQ(humanoid->GetHitZoneName(row.mZone), row.mName);
        EXPECT_FLOAT_EQ(humanoid->GetDamageMultiplier(row.mZone), row.mFactor);
    }
}

TEST_F(HumanoidHitTest, TheZonePatternsGiveEachBoneItsZoneWithTheLaterPatternWinning)
{
    // A bone that no pattern matches keeps 0xFFFFFFFF. "Body Left Leg" shows the order at work:
    // "Body Left Clavicle" yields 1, but with "Leg" in the name the result is 7. Case does not
    // matter, as "body right clavicle" shows, and the "Helmet" bone counts as head zone 4, not as
    // zone 9.
    const struct
    {
        const char* mBone;
        uint32_t mZone;
    } kBones[] = {
        {"center_of_world_bone", 0xFFFFFFFFu},
        {"Body Left Clavicle", 1},
        {"body right clavicle", 2},
        {"Pelvis", 3},
        {"Left Hand", 5},
        {"Arm Right Upper", 6},
        {"Right Foot", 8},
        {"Leg Left Thigh", 7},
        {"Body Left Leg", 7},
        {"Head_Bone", 4},
        {"Helmet", 4},
        {"Upper_Pelvis", 3},
        {"right_eye_aimer", 0xFFFFFFFFu},
    };
    std::vector<const char*> names;
    for (const auto& row : kBones)
    {
        names.push_back(row.mBone);
    }
    Counted<Skeleton> skeleton = MakeTestSkeleton("Zones", {}, {});
    // The names must stand in the same order as in kBones, because the check below uses one index
    // for both.
    skeleton = MakeTestSkeleton("Zones",
                                {"center_of_world_bone", "Body Left Clavicle", "body right clavicle", "Pelvis",
                                 "Left Hand", "Arm Right Upper", "Right Foot", "Leg Left Thigh", "Body Left Leg",
                                 "Head_Bone", "Helmet", "Upper_Pelvis", "right_eye_aimer"},
                                {});
    Counted<SkinnedMeshResource> mesh(new RegularSkinnedMeshResource());
    mesh->SetSkeleton(skeleton.Get());
    // The set is replaced before the humanoid is made, so that its binding starts out on the mesh
    // with this skeleton.
    mHumanResource->GetModelSets()[0] = MakeSet("Walk", mesh.Get(), mHumanMachine.Get());

    TestHumanoid* humanoid = MakeHumanoid("Zoned");
    ModelSetBinding* binding = humanoid->GetBinding();
    ASSERT_NE(binding, nullptr);
    ASSERT_TRUE(binding->HasBoneValues());
    const Array<uint32_t>& values = binding->GetCurrentSet().mBoneValues;
    // Has to stop the test on a mismatch, since the loop indexes kBones by the number of values.
    ASSERT_EQ(values.GetCount(), static_cast<int>(std::size(kBones)));
    for (int bone = 0; bone < values.GetCount(); ++bone)
    {
        SCOPED_TRACE(kBones[bone].mBone);
        EXPECT_EQ(values[bone], kBones[bone].mZone);
    }

    // The named bones: the eye and the pelvis by name, the knees and elbows this skeleton lacks at 0.
    humanoid->OnModelSetChanged(binding);
    // The eye bone is a place in the binding's list, not a skeleton index: slot 0 of that list
    // holds 12, which is "right_eye_aimer". Slot 1 holds 11, "Upper_Pelvis", and not the plain
    // "Pelvis" at 3.
    EXPECT_EQ(humanoid->GetEyeBone(), 0);
    ASSERT_EQ(binding->GetBoneCount(), 6);
    EXPECT_EQ(binding->GetListedBone(0), 12u);
    EXPECT_EQ(binding->GetListedBone(1), 11u);
    // A bone that was not found reads 0, which is also the index of the skeleton's first bone, so
    // the value alone does not tell the two apart.
    for (int i = 2; i < 6; ++i)
    {
        EXPECT_EQ(binding->GetListedBone(i), 0u);
    }
}

TEST_F(HumanoidHitTest, ABuddySurvivesEveryHitThatDoesNotComeFromAPlayer)
{
    TestHumanoid* soldier = MakeHumanoid("Soldier");
    soldier->SetFlags(soldier->GetFlags() | kEntityAI | kEntityActor);
    TestHumanoid* player = MakeHumanoid("Player");
    player->SetFlags(player->GetFlags() | kEntityPlayer | kEntityActor);
    // A deadly hit of 80 on 50 leaves a buddy at 1.5, but one already at 1.0 stays there and is
    // not lifted to 1.5. The light hit takes its plain 20, from 50 to 30. A player as attacker, or
    // a victim that is no buddy, brings health to 0.
    const struct
    {
        const char* mCase;
        float mHealth;
        float mAmount;
        Entity* mAttacker;
        bool mBuddy;
        float mHealthAfter;
    } kHits[] = {
        {"AI soldier", 50.0f, 80.0f, soldier, true, 1.5f}, {"no attacker", 50.0f, 80.0f, nullptr, true, 1.5f},
        {"at 1.0", 1.0f, 80.0f, soldier, true, 1.0f},      {"a light hit", 50.0f, 20.0f, soldier, true, 30.0f},
        {"player", 50.0f, 80.0f, player, true, 0.0f},      {"not a buddy", 50.0f, 80.0f, soldier, false, 0.0f},
    };
    for (const auto& row : kHits)
    {
        SCOPED_TRACE(row.mCase);
        // Each row needs its own humanoid, because a death or lost health would carry over into
        // the next one.
        TestHumanoid* buddy = MakeHumanoid("Buddy");
        buddy->SetBuddy(row.mBuddy);
        buddy->SetHealth(row.mHealth);
        buddy->ReceiveHit(Hit(row.mAmount, HumanoidActor::kZoneBelly, row.mAttacker));
        EXPECT_FLOAT_EQ(buddy->GetHealth(), row.mHealthAfter);
        EXPECT_EQ(buddy->IsAlive(), row.mHealthAfter > 0.0f);
    }
}

TEST_F(HumanoidHitTest, AStunSetsOnlyTheStunBitAndVariantAndTheNextHitEndsIt)
{
    TestHumanoid* humanoid = MakeHumanoid("Stunned");
    const uint32_t seed = 0xC0DE1234u;
    // Seeded after the humanoid is made and just before the hit, so that random numbers drawn
    // during its creation cannot shift the expected variant. The top two bits of the seed are 3,
    // so the variant is (3 + 1) % 4 = 0.
    SetRandomSeed(seed);
    HitInfo stun = Hit(1.0f, HumanoidActor::kZoneLeftChest);
    stun.mKind = HumanoidActor::kStunHitKind;
    humanoid->ReceiveHit(stun);
    // Compares the whole state word, so any further bit set by the stun would fail here. After the
    // second hit the stun bit alone is masked out, as an ordinary hit may set others.
    EXPECT_EQ(humanoid->GetAnimationState(), HumanoidActor::kStateStunned);
    EXPECT_EQ(humanoid->GetAnimationSignals(), 0u);
    EXPECT_EQ(humanoid->GetHitReaction()->GetReaction(), 0);
    EXPECT_FLOAT_EQ(Variable(*humanoid, HumanoidActor::kStunVariantVariable),
                    static_cast<float>(((seed >> 30) + 1) % 4));
    ASSERT_EQ(humanoid->GetTimedStateBits().GetCount(), 1);
    const float held = humanoid->GetTimedStateBits()[0].mSecondsLeft;
    EXPECT_GE(held, 2.5f);
    EXPECT_LT(held, 3.5f);

    // An ordinary hit clears the stun bit together with its timer and starts the left reaction,
    // which the stun itself had left at 0.
    humanoid->ReceiveHit(Hit(1.0f, HumanoidActor::kZoneLeftChest));
    EXPECT_EQ(humanoid->GetAnimationState() & HumanoidActor::kStateStunned, 0u);
    EXPECT_TRUE(humanoid->GetTimedStateBits().IsEmpty());
    EXPECT_EQ(humanoid->GetHitReaction()->GetReaction(), HitReactionController::kReactionLeft);
}

TEST_F(HumanoidHitTest, KillNoticesPassPlayerNamesOnlyAsArguments)
{
    mServices.mNotifications.mActive = true;
    // kNoEntry is an actor missing from the player list; kNotAnActor lacks the actor flag.
    enum Attacker
    {
        kOtherPlayer,
        kHimself,
        kNobody,
        kNoEntry,
        kNotAnActor,
    };
    const std::string longName(80, 'x');
    // The "%s%n" in a name would be read as conversions if the name became part of a format
    // string, so the notice must show it unchanged. An actor without an entry gives an empty name,
    // hence the leading blank in " killed Bravo", whereas an attacker that is no actor counts as
    // none. The 80 characters are cut to kMaxNoticeName.
    const struct
    {
        const char* mCase;
        std::string mVictimName;
        Attacker mAttacker;
        std::string mNotice;
    } kKills[] = {
        {"another player", "Bravo %s%n", kOtherPlayer, "Alpha killed Bravo %s%n"},
        {"himself", "Bravo %s%n", kHimself, "Bravo %s%n killed himself"},
        {"no attacker", "Bravo %s%n", kNobody, "Bravo %s%n died"},
        {"an attacker without an entry", "Bravo", kNoEntry, " killed Bravo"},
        {"an attacker that is no actor", "Bravo", kNotAnActor, "Bravo died"},
        {"a long name", longName, kNobody, std::string(HumanoidActor::kMaxNoticeName, 'x') + " died"},
    };
    for (const auto& row : kKills)
    {
        SCOPED_TRACE(row.mCase);
        // The entries of the row before point at that row's humanoids, so both lists start empty
        // again.
        mServices.mGameSystem.mPlayers.clear();
        mServices.mGameSystem.mPlayerNames.clear();
        TestHumanoid* victim = MakeHumanoid("Victim");
        TestHumanoid* other = MakeHumanoid("Other");
        victim->SetFlags(victim->GetFlags() | kEntityActor);
        other->SetFlags(other->GetFlags() | (row.mAttacker == kNotAnActor ? 0u : kEntityActor));
        AddPlayer(victim, row.mVictimName.c_str());
        if (row.mAttacker == kOtherPlayer)
        {
            AddPlayer(other, "Alpha");
        }
        Entity* attacker = row.mAttacker == kHimself ? victim : row.mAttacker == kNobody ? nullptr : other;
        mServices.mTranscript.Clear();
        victim->ReceiveHit(Hit(500.0f, HumanoidActor::kZoneHead, attacker));
        std::vector<std::string> lines = NotificationLines();
        // One death writes two lines in a fixed order: the notice for the players, then the kill
        // report.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "InGameNotifications.AddNotice " + row.mNotice + " 0 2 1");
        const std::string reported = row.mAttacker == kNobody || row.mAttacker == kNotAnActor ? "null"
                                     : row.mAttacker == kHimself                              ? "Victim"
                                                                                              : "Other";
        // A dead victim is reported with -1 in the place where a living one has its health.
        EXPECT_EQ(lines[1], "InGameNotifications.OnActorKilled Victim " + reported + " -1 0");
    }
}

TEST_F(HumanoidHitTest, HitsAreReportedOnlyInANetworkGameNotApplyingARemoteEvent)
{
    TestHumanoid* humanoid = MakeHumanoid("Hit");
    const struct
    {
        bool mActive;
        bool mRemote;
        size_t mLines;
    } kStates[] = {{false, false, 0}, {true, true, 0}, {true, false, 1}};
    // The same humanoid takes all three hits, and the two unreported ones still do damage: 100,
    // 90, 80, then the 70 in the reported line.
    for (const auto& row : kStates)
    {
        mServices.mNotifications.mActive = row.mActive;
        mServices.mNotifications.mApplyingRemoteEvent = row.mRemote;
        mServices.mTranscript.Clear();
        humanoid->ReceiveHit(Hit(10.0f));
        std::vector<std::string> lines = NotificationLines();
        ASSERT_EQ(lines.size(), row.mLines);
        if (row.mLines == 1)
        {
            // Alive: the static health, not -1.
            EXPECT_EQ(lines[0], "InGameNotifications.OnActorKilled Hit null 70 0");
        }
    }
}

TEST_F(HumanoidHitTest, ADeadHumanoidIgnoresHitsAndRefusedActionsKeepDamageAndReactions)
{
    TestHumanoid* humanoid = MakeHumanoid("Guarded");
    auto action = std::make_unique<GateAction>();
    // The humanoid owns the action once it is moved in; this plain pointer is for switching the
    // gates and is valid while that action is held.
    GateAction* gates = action.get();
    gates->mDamage = false;
    gates->mHitReaction = false;
    humanoid->SetAction(std::move(action));
    humanoid->ReceiveHit(Hit(30.0f));
    EXPECT_FLOAT_EQ(humanoid->GetHealth(), 100.0f);
    EXPECT_EQ(humanoid->GetHitReaction()->GetReaction(), 0);

    // A forced hit takes everything; with reactions refused the death goes through the death location.
    gates->mDamage = true;
    // An amount of 1 kills from 100 because the hit is forced.
    HitInfo forced = Hit(1.0f);
    forced.mForced = true;
    humanoid->ReceiveHit(forced);
    EXPECT_FALSE(humanoid->IsAlive());
    EXPECT_FLOAT_EQ(Variable(*humanoid, HumanoidActor::kDeathLocationVariable), 2.0f);
    EXPECT_EQ(humanoid->GetAnimationState() & 0x30u, 0x30u);

    // Switched on after the death, so the transcript can show that a hit on a dead humanoid is not
    // reported.
    mServices.mNotifications.mActive = true;
    mServices.mTranscript.Clear();
    EXPECT_FALSE(humanoid->ReceiveHit(Hit(10.0f)));
    EXPECT_TRUE(NotificationLines().empty());
}

TEST_F(HumanoidHitTest, DeathHandsTheStimuliBackAndStartsTheCorpseTimer)
{
    TestHumanoid* humanoid = MakeHumanoid("Dying");
    // Both values differ from what a humanoid has after death, so that their reset by Kill can be
    // seen.
    humanoid->SetAimSpeedDivisor(3.0f);
    humanoid->SetViewMode(2);
    humanoid->Update(1.0f / 30.0f);
    AIStimulus* visual = humanoid->GetVisualStimulus();
    AIStimulus* noise = humanoid->GetNoiseStimulus();
    ASSERT_NE(visual, nullptr);
    ASSERT_NE(noise, nullptr);
    EXPECT_TRUE(visual->mInUse);
    EXPECT_FLOAT_EQ(visual->mPosition.z, 0.8f * 1.95f);

    humanoid->Kill();
    // The stimulus can still be read after the death: it is marked as free, and the humanoid drops
    // its own pointer to it.
    EXPECT_FALSE(visual->mInUse);
    EXPECT_FALSE(noise->mInUse);
    EXPECT_EQ(humanoid->GetVisualStimulus(), nullptr);
    EXPECT_FLOAT_EQ(humanoid->GetCorpseTimer(), HumanoidActor::kCorpseTime);
    EXPECT_FLOAT_EQ(humanoid->GetAimSpeedDivisor(), 1.0f);
    EXPECT_EQ(humanoid->GetViewMode(), 0);
    EXPECT_TRUE(humanoid->IsHeldWeaponDrawn());
    // A dead humanoid takes no new stimuli.
    humanoid->Update(1.0f / 30.0f);
    EXPECT_EQ(humanoid->GetVisualStimulus(), nullptr);

    // With a weapon among its pickups the dead humanoid no longer draws the held one; the first
    // humanoid had none and still does.
    TestHumanoid* looted = MakeHumanoid("Looted");
    looted->AddWeaponPickup(humanoid);
    looted->Kill();
    EXPECT_FALSE(looted->IsHeldWeaponDrawn());
}

TEST_F(HumanoidHitTest, TheNoiseStimulusFollowsTheLoudestSource)
{
    TestHumanoid* humanoid = MakeHumanoid("Noisy");
    humanoid->Update(1.0f / 30.0f);
    AIStimulus* noise = humanoid->GetNoiseStimulus();
    ASSERT_NE(noise, nullptr);
    EXPECT_FLOAT_EQ(noise->mStrength, 0.0f);
    *humanoid->GetVelocity() = Vector3(6.0f, 0.0f, 0.0f);
    // The update rewrites the stimulus already held, so the pointer taken at rest now shows
    // strength 2 for a speed of 6.
    humanoid->Update(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(noise->mStrength, 2.0f);
    EXPECT_FLOAT_EQ(noise->mInnerRadius, 6.0f);
    EXPECT_FLOAT_EQ(noise->mOuterRadius, 20.0f);
    EXPECT_EQ(noise->mFlags, AIStimulus::kFlagThird);
    EXPECT_FLOAT_EQ(humanoid->GetVisualStimulus()->mVelocity.x, 6.0f);
}

} // namespace
