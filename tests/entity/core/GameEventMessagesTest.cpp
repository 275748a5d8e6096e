/*
 * Checks the game event messages from three sides: that the class registry finds them by name as
 * kinds of MsgBase, that an object's declared handlers get them with their fields intact, and that
 * a weapon's type number maps to its fire kind. EventListener turns each handled message into
 * text, so one string shows both delivery and order. The last test sends five kinds of message to
 * the recording statistics and compares the whole list it kept.
 */
#include "entity/core/GameEventMessages.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "entity/EntityLibrary.h"
#include "tests/support/RecordingActorStatistics.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{

// A statistics stand-in that handles two of the messages and keeps what they carried.
class EventListener : public CoreObject
{
    DROVMARK_DECLARE_CLASS(EventListener)

public:
    // The attacker is compared by address. While mExpectedAttacker is null, a hit without an
    // attacker also counts as "hit by attacker", so a test sets it first.
    void OnWasHit(MsgWasHit& message) { mLog += message.mAttacker == mExpectedAttacker ? "hit by attacker" : "hit"; }
    // The leading space joins this entry to the one before it, giving "hit by attacker zone 4".
    void OnHasKilled(MsgHasKilledEntity& message) { mLog += " zone " + std::to_string(message.mZone); }

    std::string mLog;
    CoreObject* mExpectedAttacker = nullptr;
};

DROVMARK_DEFINE_CLASS(EventListener, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgWasHit, OnWasHit);
    DROVMARK_MESSAGE_HANDLER(MsgHasKilledEntity, OnHasKilled);
}

} // namespace

TEST(GameEventMessages, AreRegisteredMessagesThatReachTheirHandlersWithTheirFields)
{
    RegisterEntity();
    for (const char* name :
         {"MsgHasFiredWeapon", "MsgHasHitEntity", "MsgWasHit", "MsgHasKilledEntity", "MsgWasKilled", "MsgSuicide"})
    {
        SCOPED_TRACE(name);
        ClassDescriptor* descriptor = ClassRegistry::FindClass(String(name));
        // Stops the test here on an unknown name, since the next line goes through the pointer.
        ASSERT_NE(descriptor, nullptr);
        EXPECT_TRUE(descriptor->IsKindOf(&MsgBase::StaticClassDescriptor));
    }
    // Known to the handler tables by their class records only.
    EXPECT_EQ(ClassRegistry::FindClass(String("MsgDomination")), nullptr);
    EXPECT_EQ(ClassRegistry::FindClass(String("MsgFlag")), nullptr);
    EXPECT_EQ(MsgHasKilledEntity().mZone, 3);

    EventListener listener;
    EventListener attacker;
    listener.mExpectedAttacker = &attacker;
    MsgWasHit hit;
    hit.mAttacker = &attacker;
    listener.SendMessage(hit);
    MsgHasKilledEntity kill;
    // Differs from the default zone 3, so the 4 in the log can only come from this assignment.
    kill.mZone = 4;
    listener.SendMessage(kill);
    // No handler: ignored.
    MsgWasKilled killed;
    listener.SendMessage(killed);
    EXPECT_EQ(listener.mLog, "hit by attacker zone 4");
}

TEST(GameEventMessages, AFireModesTypeGivesItsFireKind)
{
    struct Case
    {
        int32_t mType;
        int32_t mKind;
    };
    // Types 3 to 5 share kind 1, and 6, 7, 8 and 9 give 3, 4, 5 and 2. The other listed types give
    // 0, among them the negative and the very large one.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1},  {4, 1},  {5, 1},  {6, 3},
                          {7, 4}, {8, 5}, {9, 2}, {10, 0}, {13, 0}, {-1, 0}, {1000, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(MsgHasFiredWeapon::FireKindOfType(c.mType), c.mKind) << c.mType;
    }
}

TEST(GameEventMessages, TheRecordingStatisticsHearEveryMessageTheyAreSent)
{
    RegisterEntity();
    RecordingActorStatistics statistics;
    MsgHasFiredWeapon fired;
    // Type 9 gives kind 2, the number expected after "MsgHasFiredWeapon" below.
    fired.mFireKind = MsgHasFiredWeapon::FireKindOfType(9);
    MsgSuicide suicide;
    MsgDomination domination;
    MsgFlag flag;
    MsgHasKilledEntity kill;
    // The element type is spelled out because the addresses have five different pointer types,
    // from which no common one could be deduced.
    for (MsgBase* message : std::initializer_list<MsgBase*>{&fired, &suicide, &domination, &flag, &kill})
    {
        statistics.SendMessage(*message);
    }
    // The two times must add up to 0.75; keeping only the last would leave 0.25.
    statistics.AddTimePlayed(0.5f);
    statistics.AddTimePlayed(0.25f);
    EXPECT_EQ(statistics.mMessages, (std::vector<std::string>{"MsgHasFiredWeapon 2", "MsgSuicide", "MsgDomination",
                                                              "MsgFlag", "MsgHasKilledEntity null 3"}));
    EXPECT_FLOAT_EQ(statistics.mTimePlayed, 0.75f);
}
