/*
 * Checks that the game event messages are registered and that sending one reaches the handler
 * bound to its type, with its fields intact. A local listener writes what it receives into a
 * string that is compared at the end.
 */
#include "entity/GameEventMessages.h"

#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "entity/EntityLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// A statistics stand-in that handles two of the messages and keeps what they carried.
class EventListener : public CoreObject
{
    DROVMARK_DECLARE_CLASS(EventListener)

public:
    // Tells the expected sender from any other by pointer, so a lost attacker field would show as
    // plain "hit".
    void OnWasHit(MsgWasHit& message) { mLog += message.mAttacker == mExpectedAttacker ? "hit by attacker" : "hit"; }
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
    for (const char* name : {"MsgHasHitEntity", "MsgWasHit", "MsgHasKilledEntity", "MsgWasKilled"})
    {
        SCOPED_TRACE(name);
        ClassDescriptor* descriptor = ClassRegistry::FindClass(String(name));
        ASSERT_NE(descriptor, nullptr);
        EXPECT_TRUE(descriptor->IsKindOf(&MsgBase::StaticClassDescriptor));
    }
    // The default zone is 3, so the 4 sent below can only reach the log from the message itself.
    EXPECT_EQ(MsgHasKilledEntity().mZone, 3);

    EventListener listener;
    EventListener attacker;
    listener.mExpectedAttacker = &attacker;
    MsgWasHit hit;
    hit.mAttacker = &attacker;
    listener.SendMessage(hit);
    MsgHasKilledEntity kill;
    kill.mZone = 4;
    listener.SendMessage(kill);
    // No handler: ignored.
    MsgWasKilled killed;
    listener.SendMessage(killed);
    // The unhandled message must add nothing: the text is "hit by attacker" followed by " zone 4".
    EXPECT_EQ(listener.mLog, "hit by attacker zone 4");
}
