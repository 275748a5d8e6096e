/*
 * Tests how a world server handles shared objects: who is told of a creation, who may change,
 * release or destroy an object, and what becomes of objects when a member leaves. ObjectWorld
 * keeps one server and its members, Create and Handle encode payloads, and each test compares a
 * member's Transcript with the exact lines it expects. Reading a transcript or calling Take
 * empties what has arrived so far, so the tests drain the members after the setup and again
 * between steps. Client ids follow the order of joining, and handles depend on them.
 */
#include "talvexd/core/TalvexWorldServer.h"

#include "tests/talvexd/core/WorldServerPeers.h"

#include <gtest/gtest.h>

using Lines = std::vector<std::string>;

namespace
{
// A world of two classes (a 4-byte lock and a 16-byte record) and members that joined with them, in order.
struct ObjectWorld
{
    // Declared before the peers so that it is destroyed after them, as they are constructed on it.
    WorldServerRig mRig;
    // Held by pointer because Add returns references, which must stay valid when the vector grows.
    std::vector<std::unique_ptr<WorldServerPeer>> mPeers;

    static WireJoinWorld Join(uint32_t objectLimit = 0)
    {
        WireJoinWorld join = WorldServerPeer::Join();
        join.mObjectLimit = objectLimit;
        // The order gives the class numbers used below: class 0 has 4-byte records, class 1 has
        // 16-byte records. Both have a single field, number 0, of 4 bytes.
        for (uint32_t size : {4u, 16u})
        {
            WireClass cls;
            std::snprintf(cls.mName, sizeof cls.mName, "Class%u", size);
            cls.mRecordSize = size;
            cls.mFields.push_back(WireClassField{0, 4, 4, 1, 0, 0, 0.0f, 0});
            join.mClasses.push_back(cls);
        }
        return join;
    }

    WorldServerPeer& Add(uint32_t objectLimit = 0)
    {
        mPeers.push_back(std::make_unique<WorldServerPeer>(mRig));
        WorldServerPeer& peer = *mPeers.back();
        peer.Hello();
        EXPECT_EQ(peer.JoinWorld(Join(objectLimit)).mStatus, 0);
        return peer;
    }

    // Throws away what the members have received, such as notices of joins, so that the next
    // transcripts hold only what the test causes.
    void TakeAll()
    {
        for (auto& peer : mPeers)
        {
            peer->Take();
        }
    }
};

// A handle carries its maker's client id above the low 16 bits and a sequence number within them:
// 0x10001 is the first object of client 1. The record's size is a parameter of its own so that a
// test can make it disagree with the class.
std::vector<uint8_t> Create(uint32_t handle, uint32_t cls, uint8_t ownership, uint8_t kind, size_t size)
{
    WireCreateObject create;
    create.mHandle = handle;
    create.mClass = cls;
    create.mOwnership = ownership;
    create.mKind = kind;
    std::strcpy(create.mName, "GLOBAL");
    create.mRecord.assign(size, 7);
    std::vector<uint8_t> payload;
    EncodeCreateObject(payload, create);
    return payload;
}

std::vector<uint8_t> Handle(uint32_t handle)
{
    std::vector<uint8_t> payload;
    EncodeHandle(payload, WireHandle{handle});
    return payload;
}
} // namespace

TEST(TalvexWorldObjects, AnObjectIsToldToTheOthersAndToLaterMembers)
{
    ObjectWorld world;
    WorldServerPeer& a = world.Add();
    WorldServerPeer& b = world.Add();
    world.TakeAll();
    a.Send(TalvexKindCreateObject, Create(0x00001, 1, 1, 2, 16));
    // The creator is not told of its own object.
    EXPECT_EQ(a.Transcript(), Lines{});
    EXPECT_EQ(b.Transcript(), (Lines{"ObjectCreated 00001 by 0 owner 0"}));
    // With ownership 2 the object starts without an owner, shown as -1, while ownership 1 above
    // made the creator its owner.
    b.Send(TalvexKindCreateObject, Create(0x10001, 0, 2, 3, 4));
    EXPECT_EQ(a.Transcript(), (Lines{"ObjectCreated 10001 by 1 owner -1"}));
    WorldServerPeer c(world.mRig);
    c.Hello();
    std::vector<uint8_t> join;
    EncodeJoinWorld(join, ObjectWorld::Join());
    // The join is sent as a plain frame so that the transcript shows all that follows from it:
    // first the answer, then the existing objects in the order they were made.
    c.Send(TalvexKindJoinWorld, join);
    EXPECT_EQ(c.Transcript(),
              (Lines{"JoinAnswer", "ObjectCreated 00001 by 0 owner 0", "ObjectCreated 10001 by 1 owner -1"}));
}

TEST(TalvexWorldObjects, TheServersRulesRefuseWhatASpooferSends)
{
    ObjectWorld world;
    WorldServerPeer& a = world.Add();
    // The limit of 2 binds the member that joined with it. The two objects a creates below don't
    // use it up.
    WorldServerPeer& b = world.Add(2);
    world.TakeAll();
    a.Send(TalvexKindCreateObject, Create(0x00001, 1, 1, 2, 16));
    a.Send(TalvexKindCreateObject, Create(0x00002, 0, 2, 3, 4));
    b.Take();
    // All rows are sent by b, client 1. Handle 0x00009 therefore belongs to client 0, class 2 lies
    // past the two classes 0 and 1, and 12 bytes don't fit the 16 of class 1. An object without an
    // owner still can't be destroyed by a member that merely sees it.
    const struct
    {
        const char* mName;
        uint16_t mKind;
        std::vector<uint8_t> mPayload;
        const char* mRefusal;
    } cases[] = {
        {"a handle of another client", TalvexKindCreateObject, Create(0x00009, 1, 1, 2, 16),
         "Refused CreateObject: not the sender's"},
        {"a class outside the table", TalvexKindCreateObject, Create(0x10001, 2, 1, 2, 16),
         "Refused CreateObject: malformed"},
        {"a record of another size", TalvexKindCreateObject, Create(0x10001, 1, 1, 2, 12),
         "Refused CreateObject: malformed"},
        {"sequence 0", TalvexKindCreateObject, Create(0x10000, 1, 1, 2, 16), "Refused CreateObject: malformed"},
        {"an unknown kind", TalvexKindCreateObject, Create(0x10001, 1, 1, 5, 16), "Refused CreateObject: malformed"},
        {"destroying another's object", TalvexKindDestroyObject, Handle(0x00001),
         "Refused DestroyObject: not the sender's"},
        {"destroying another's ownerless object", TalvexKindDestroyObject, Handle(0x00002),
         "Refused DestroyObject: not the sender's"},
        {"releasing what it does not own", TalvexKindReleaseOwnership, Handle(0x00001),
         "Refused ReleaseOwnership: not the sender's"},
        {"a handle nobody made", TalvexKindRequestOwnership, Handle(0x00005),
         "Refused RequestOwnership: no such object"},
    };
    uint64_t refused = world.mRig.mServer.RefusedFrames();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        b.Send(c.mKind, c.mPayload);
        EXPECT_EQ(b.Transcript(), (Lines{c.mRefusal}));
        EXPECT_EQ(a.Transcript(), Lines{});
        // Each refusal counts exactly once, so the expected number grows by one with every row.
        EXPECT_EQ(world.mRig.mServer.RefusedFrames(), ++refused);
    }
    // Within its limit of two objects, then refused; and a handle it used is refused again.
    b.Send(TalvexKindCreateObject, Create(0x10001, 1, 1, 2, 16));
    // The same handle a second time is malformed. It takes nothing from the limit, and neither did
    // the refused rows above, so 0x10002 still fits as the second object and 0x10003 is the one
    // too many.
    b.Send(TalvexKindCreateObject, Create(0x10001, 1, 1, 2, 16));
    b.Send(TalvexKindCreateObject, Create(0x10002, 1, 1, 2, 16));
    b.Send(TalvexKindCreateObject, Create(0x10003, 1, 1, 2, 16));
    EXPECT_EQ(b.Transcript(), (Lines{"Refused CreateObject: malformed", "Refused CreateObject: object limit reached"}));
    EXPECT_EQ(a.Transcript(), (Lines{"ObjectCreated 10001 by 1 owner 1", "ObjectCreated 10002 by 1 owner 1"}));
}

TEST(TalvexWorldObjects, OwnershipGoesToTheFirstAskerAndTheOtherLearnsWhoHasIt)
{
    ObjectWorld world;
    WorldServerPeer& a = world.Add();
    WorldServerPeer& b = world.Add();
    WorldServerPeer& c = world.Add();
    world.TakeAll();
    a.Send(TalvexKindCreateObject, Create(0x00001, 0, 2, 3, 4));
    world.TakeAll();
    // The object has no owner yet, so b's request, arriving first, wins it.
    b.Send(TalvexKindRequestOwnership, Handle(0x00001));
    c.Send(TalvexKindRequestOwnership, Handle(0x00001));
    EXPECT_EQ(a.Transcript(), (Lines{"OwnerChanged 00001 owner 1"}));
    EXPECT_EQ(b.Transcript(), (Lines{"OwnerChanged 00001 owner 1"}));
    // The first line is the news that went to everyone. The second answers c's own request and
    // names the owner it lost to.
    EXPECT_EQ(c.Transcript(), (Lines{"OwnerChanged 00001 owner 1", "OwnerChanged 00001 owner 1"}));
    b.Send(TalvexKindReleaseOwnership, Handle(0x00001));
    // c has to ask again after the release: its earlier request was not kept waiting.
    c.Send(TalvexKindRequestOwnership, Handle(0x00001));
    EXPECT_EQ(a.Transcript(), (Lines{"OwnerChanged 00001 owner -1", "OwnerChanged 00001 owner 2"}));
    EXPECT_EQ(c.Transcript(), (Lines{"OwnerChanged 00001 owner -1", "OwnerChanged 00001 owner 2"}));
    // The owner may destroy it; the others are told.
    c.Send(TalvexKindDestroyObject, Handle(0x00001));
    EXPECT_EQ(a.Transcript(), (Lines{"ObjectDestroyed 00001"}));
    // Like a creator, the member that destroys an object hears nothing back.
    EXPECT_EQ(c.Transcript(), Lines{});
}

TEST(TalvexWorldObjects, ADepartureIsToldInItsOrder)
{
    ObjectWorld world;
    WorldServerPeer& a = world.Add();
    WorldServerPeer& b = world.Add();
    world.TakeAll();
    a.Send(TalvexKindCreateObject, Create(0x00001, 1, 1, 2, 16)); // goes with a
    a.Send(TalvexKindCreateObject, Create(0x00002, 1, 1, 4, 16)); // outlives a, ownerless then
    b.Send(TalvexKindCreateObject, Create(0x10001, 0, 2, 3, 4));
    // b's object now belongs to a, so a's departure has to release something that a didn't make.
    a.Send(TalvexKindRequestOwnership, Handle(0x10001));
    world.TakeAll();
    world.mRig.mServer.Close(a.Connection());
    // The order is part of the contract: first the objects that go with the member, then the
    // departure, then the new host, and last the objects left without an owner. When b hears of
    // the orphans it already knows that it is the host.
    EXPECT_EQ(b.Transcript(), (Lines{"ObjectDestroyed 00001", "MemberLeft 0", "HostChanged 0 1",
                                     "OwnerChanged 00002 owner -1", "OwnerChanged 10001 owner -1"}));
    // The new host adopts an orphan.
    b.Send(TalvexKindRequestOwnership, Handle(0x00002));
    EXPECT_EQ(b.Transcript(), (Lines{"OwnerChanged 00002 owner 1"}));
}

TEST(TalvexWorldObjects, OnlyTheOwnerUpdatesAFieldOfItsClassAtItsSize)
{
    ObjectWorld world;
    WorldServerPeer& a = world.Add();
    WorldServerPeer& b = world.Add();
    world.TakeAll();
    a.Send(TalvexKindCreateObject, Create(0x00001, 1, 1, 2, 16));
    world.TakeAll();
    // Encodes an update whose value is `size` bytes long. The final false selects the form a
    // member sends; the relayed form, which names the sender, is decoded below with true.
    auto update = [](uint32_t handle, uint16_t field, size_t size)
    {
        std::vector<uint8_t> payload;
        EncodeFieldUpdate(payload, WireFieldUpdate{0, handle, field, 4, std::vector<uint8_t>(size, 9)}, false);
        return payload;
    };
    a.Send(TalvexKindFieldUpdate, update(0x00001, 0, 4));
    std::vector<TalvexFrame> frames = b.Take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].mKind, TalvexKindFieldChanged);
    WireFieldUpdate relayed;
    ASSERT_EQ(DecodeFieldUpdate(frames[0].mPayload.data(), frames[0].mPayload.size(), relayed, true), nullptr);
    EXPECT_EQ(relayed.mSender, 0u);
    EXPECT_EQ(relayed.mField, 0);
    // The flags reach the other member unchanged.
    EXPECT_EQ(relayed.mFlags, 4);
    // kTalvexWholeRecord stands in place of a field number, and the value must then have the
    // class's full 16 bytes.
    a.Send(TalvexKindFieldUpdate, update(0x00001, kTalvexWholeRecord, 16));
    EXPECT_EQ(b.Take().size(), 1u);

    // Each row names its sender, because only the first is refused for who sends it. The others
    // come from the owner and fail on the field number, the size or the handle.
    const struct
    {
        const char* mName;
        WorldServerPeer* mSender;
        std::vector<uint8_t> mPayload;
        const char* mRefusal;
    } cases[] = {
        {"from a member that does not own it", &b, update(0x00001, 0, 4), "Refused FieldUpdate: not the sender's"},
        {"a field its class lacks", &a, update(0x00001, 1, 4), "Refused FieldUpdate: malformed"},
        {"a value of another size", &a, update(0x00001, 0, 8), "Refused FieldUpdate: malformed"},
        {"a whole record of another size", &a, update(0x00001, kTalvexWholeRecord, 12),
         "Refused FieldUpdate: malformed"},
        {"an object nobody made", &a, update(0x00007, 0, 4), "Refused FieldUpdate: no such object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        c.mSender->Send(TalvexKindFieldUpdate, c.mPayload);
        EXPECT_EQ(c.mSender->Transcript(), (Lines{c.mRefusal}));
        // The member that didn't send must see nothing: a refused update is not relayed.
        WorldServerPeer& other = c.mSender == &a ? b : a;
        EXPECT_EQ(other.Transcript(), Lines{});
    }
}
