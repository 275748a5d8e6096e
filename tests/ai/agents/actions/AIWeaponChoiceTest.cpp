/*
 * Checks which weapon the three choice functions pick from a scripted body, using one table of
 * cases. Each case is turned into weapons, preference programs, a configuration and perhaps a
 * target, gathered in an AIWeaponSituation, and handed to the function the case names. The result
 * is compared by pointer with the weapon at the expected index, so the order of the weapons in a
 * case matters. A last test passes a situation in which nothing is set.
 */
#include "ai/agents/actions/AIWeaponChoice.h"

#include "ai/agents/config/AIIndividualConfig.h"
#include "tests/ai/agents/actions/ActionTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

using action_test::AddPreference;
using action_test::Thing;
using action_test::Things;
using action_test::Weapon;

namespace
{

// A weapon of a case: its id, range, clip, whether it can be reloaded, whether it is out of use and its last shot.
struct WeaponSpec
{
    // Becomes the weapon's name, which preferences and orders by id refer to; several weapons of a
    // case may share it.
    const char* mId;
    float mMin = 0.0f;
    float mMax = 100.0f;
    float mClip = 1.0f;
    bool mSpare = true;
    bool mOutOfUse = false;
    // The default lies 1010 s before the default time of 10, so a weapon counts as long rested
    // unless the case says otherwise.
    float mLastShot = -1000.0f;
};

struct Preference
{
    const char* mId;
    // A condition program whose result is the weapon's score; -1 rules the weapon out for the best
    // choice, but not for a reload.
    const char* mCondition;
};

// Selects the function under test, and with it which fields of the case are read: the purpose goes
// to kBest and kReload, the distance to kBest and kOrdered, the ordered id to kOrdered alone.
enum class Choice
{
    kBest,
    kReload,
    kOrdered,
};

struct Case
{
    const char* mName;
    std::vector<WeaponSpec> mWeapons;
    std::vector<Preference> mPreferences;
    Choice mChoice = Choice::kBest;
    AIWeaponPurpose mPurpose;
    // Negative means no distance is given: the target's distance is used, or without a target the
    // middle of each weapon's own range.
    float mDistance = -1.0f;
    // The target's place on +y; none at 0.
    float mTargetAt = 0.0f;
    // Matters to a reload without a target, which rates at the middle of this range: 10 to 20
    // gives 15.
    FloatRange mFightingDistance;
    float mTime = 10.0f;
    const char* mOrdered = "";
    // The index of the weapon chosen, -1 for none.
    int mExpected;
};

// Seen by condition programs as SUPR above 0.5.
AIWeaponPurpose Suppress()
{
    AIWeaponPurpose purpose;
    purpose.mSuppress = true;
    return purpose;
}

// Seen by condition programs as CCA above 0.5. The purpose does not set the distance, so the case
// passes 0.5 m itself.
AIWeaponPurpose CloseCombat()
{
    AIWeaponPurpose purpose;
    purpose.mCloseCombat = true;
    return purpose;
}

// Rates a weapon 1 exactly when DIST lies within the bounds, else rules it out.
const char* kDistanceNear15 = "if DIST < 14.9; result -1; else; if DIST > 15.1; result -1; else; result 1; end; end";

} // namespace

// The losing weapon often has the higher score, so that a case fails if its filter is lost: at 30
// m "near" scores 5 but reaches only 10 m, and "far" wins with 1.
TEST(AIWeaponChoice, ChoicesFollowThePreferences)
{
    // The values are positional, in the order of Case's fields, so a new field belongs at the same
    // place in every row. Some rows rest on arithmetic: ranges 10 to 20 and 0 to 30 both have
    // their middle at 15, so both weapons score 1 and index 0 stays. At time 10, last shots at 7
    // and 5 give 3 s and 5 s, and only the second passes TIME > 4. In the reload row with ranges
    // of 0 to 1, a rating distance of 15 would fail any range test, yet the second weapon is
    // expected.
    const Case cases[] = {
        {"equal scores keep the lower index",
         {{"a"}, {"b"}},
         {{"a", "result 0.5"}, {"b", "result 0.5"}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         0},
        {"a strictly higher score wins",
         {{"a"}, {"b"}},
         {{"a", "result 0.5"}, {"b", "result 0.6"}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         1},
        {"an empty clip is never best, even when reloadable",
         {{"a", 0, 100, 0.0f}, {"b"}},
         {{"a", "result 5"}, {"b", "result 0.1"}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         1},
        {"out of use is skipped",
         {{"a", 0, 100, 1.0f, false, true}},
         {{"a", "result 5"}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         -1},
        {"a preference of -1 rules the weapon out",
         {{"a"}},
         {{"a", "result -1"}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         -1},
        {"a weapon without preference is ruled out", {{"a"}}, {}, Choice::kBest, {}, -1.0f, 0.0f, {}, 10.0f, "", -1},
        {"without target each weapon is rated at its own range's middle",
         {{"a", 10, 20}, {"b", 0, 30}},
         {{"a", kDistanceNear15}, {"b", kDistanceNear15}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         0},
        {"with a target its distance is rated and range-tested",
         {{"near", 0, 10}, {"far", 20, 40}},
         {{"near", "result 5"}, {"far", "if DIST < 25; result -1; else; result 1; end"}},
         Choice::kBest,
         {},
         -1.0f,
         30.0f,
         {},
         10.0f,
         "",
         1},
        {"close combat rates at 0.5 m: a minimum range above it never qualifies",
         {{"rifle", 1, 100}, {"knife", 0, 2}},
         {{"rifle", "result 5"}, {"knife", "if CCA > 0.5; result 1; else; result -1; end"}},
         Choice::kBest,
         CloseCombat(),
         0.5f,
         0.0f,
         {},
         10.0f,
         "",
         1},
        {"the purpose reaches the condition",
         {{"a"}, {"b"}},
         {{"a", "result 0.5"}, {"b", "if SUPR > 0.5; result 1; else; result -1; end"}},
         Choice::kBest,
         Suppress(),
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         1},
        {"the time since the last shot",
         {{"recent", 0, 100, 1, true, false, 7.0f}, {"rested", 0, 100, 1, true, false, 5.0f}},
         {{"recent", "if TIME > 4; result 1; else; result -1; end"},
          {"rested", "if TIME > 4; result 1; else; result -1; end"}},
         Choice::kBest,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         1},
        {"reload: the first counting weapon whatever its score",
         {{"full"}, {"a", 0, 100, 0.5f}, {"b", 0, 100, 0.5f}},
         {{"a", "result -1"}, {"b", "result -1"}},
         Choice::kReload,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         1},
        {"reload: a later weapon only when strictly better",
         {{"a", 0, 100, 0.5f}, {"b", 0, 100, 0.2f}},
         {{"a", "result 0.5"}, {"b", "result 0.5"}},
         Choice::kReload,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         0},
        {"reload: no spare rounds or out of use do not count",
         {{"dry", 0, 100, 0.5f, false}, {"gone", 0, 100, 0.0f, false, true}, {"ok", 0, 100, 0.9f}},
         {{"dry", "result 9"}, {"gone", "result 9"}},
         Choice::kReload,
         {},
         -1.0f,
         0.0f,
         {},
         10.0f,
         "",
         2},
        {"reload: the fighting distance's middle without target, no range test",
         {{"a", 0, 1, 0.5f}, {"b", 0, 1, 0.5f}},
         {{"a", "result 0"}, {"b", kDistanceNear15}},
         Choice::kReload,
         {},
         -1.0f,
         0.0f,
         FloatRange(10.0f, 20.0f),
         10.0f,
         "",
         1},
        {"ordered by id takes the first of that id",
         {{"a"}, {"b"}, {"b"}},
         {},
         Choice::kOrdered,
         {},
         5.0f,
         0.0f,
         {},
         10.0f,
         "b",
         1},
        {"ordered by id: out of use fails",
         {{"a"}, {"b", 0, 100, 0, false, true}},
         {},
         Choice::kOrdered,
         {},
         5.0f,
         0.0f,
         {},
         10.0f,
         "b",
         -1},
        {"ordered by id: none of that id", {{"a"}}, {}, Choice::kOrdered, {}, 5.0f, 0.0f, {}, 10.0f, "c", -1},
        {"ordered by distance takes an empty reloadable clip",
         {{"a", 0, 100, 0.0f}, {"b", 0, 100, 0.0f, false}},
         {{"a", "result 0.1"}, {"b", "result 5"}},
         Choice::kOrdered,
         {},
         5.0f,
         0.0f,
         {},
         10.0f,
         "",
         0},
        {"ordered by distance tests the range",
         {{"a", 10, 100}, {"b", 0, 8}},
         {{"a", "result 5"}, {"b", "result 0.1"}},
         Choice::kOrdered,
         {},
         5.0f,
         0.0f,
         {},
         10.0f,
         "",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Owns the weapons, as the body lists them by bare pointer; declared before the rig, it is
        // destroyed after it.
        std::vector<Counted<Weapon>> held;
        action_test::Rig rig;
        for (const WeaponSpec& spec : c.mWeapons)
        {
            Counted<Weapon> weapon(new Weapon(spec.mId, spec.mMin, spec.mMax));
            weapon->mClip = spec.mClip;
            weapon->mSpare = spec.mSpare;
            weapon->mOutOfAmmo = spec.mOutOfUse;
            weapon->mLastBurst = spec.mLastShot;
            // The position in this list is the index that decides ties and that mExpected refers
            // to.
            rig.body->mWeapons.push_back(weapon.Get());
            held.push_back(weapon);
        }
        for (const Preference& preference : c.mPreferences)
        {
            // Ready() is not called on this rig: the choice functions read the preferences
            // straight from the resource, not through the individual.
            AddPreference(*rig.resource, preference.mId, preference.mCondition);
        }
        Counted<AIIndividualConfig> configuration(new AIIndividualConfig());
        configuration->mFightingDistance = c.mFightingDistance;
        Thing target;
        target.mPosition = Vector3(0.0f, c.mTargetAt, 0.0f);
        AIWeaponSituation situation;
        situation.mWeapons = rig.body.Get();
        situation.mResource = rig.resource.Get();
        situation.mConfiguration = configuration.Get();
        // The body stands at the origin, so a target at 30 on +y is 30 m away; at 0 the reference
        // stays empty and the Thing goes unused.
        situation.mTarget = c.mTargetAt > 0.0f ? Things::Ref(target) : AIObjectRef();
        situation.mTime = c.mTime;
        AIWeaponInterface* chosen = nullptr;
        switch (c.mChoice)
        {
            case Choice::kBest:
                chosen = ChooseBestWeapon(situation, c.mPurpose, c.mDistance);
                break;
            case Choice::kReload:
                chosen = ChooseReloadWeapon(situation, c.mPurpose);
                break;
            case Choice::kOrdered:
                chosen = ChooseOrderedWeapon(situation, String(c.mOrdered), c.mDistance);
                break;
        }
        // Pointers are compared because names would not do: with two weapons called "b", only the
        // pointer tells index 1 from index 2.
        AIWeaponInterface* expected = c.mExpected >= 0 ? held[size_t(c.mExpected)].Get() : nullptr;
        EXPECT_EQ(chosen, expected);
    }
}

// No weapons on the body: every choice finds none.
TEST(AIWeaponChoice, NoWeaponSetChoosesNothing)
{
    // Left as constructed, with no weapons, resource, configuration or target, so each function
    // has to return null before it needs any of them.
    AIWeaponSituation situation;
    EXPECT_EQ(ChooseBestWeapon(situation, AIWeaponPurpose(), -1.0f), nullptr);
    EXPECT_EQ(ChooseReloadWeapon(situation, AIWeaponPurpose()), nullptr);
    EXPECT_EQ(ChooseOrderedWeapon(situation, String("a"), 1.0f), nullptr);
}
