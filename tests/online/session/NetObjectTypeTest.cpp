/*
 * Checks NetObjectType against a session double that records the calls it receives and can be told
 * to fail the next one. Registered prepares a session with one class. The tests then create, copy,
 * bind and destroy objects, comparing the recorded calls with the handle and data pointer each
 * object holds.
 */
#include "online/session/NetObjectType.h"

#include "tests/support/RecordingTalvexSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// Does nothing itself; its address lets a test see which callback the session was given.
int32_t IgnoreCreated(int32_t, int32_t)
{
    return 0;
}

// The session is a member, so it exists before the constructor body makes its calls. TakeCalls at
// the end drops the calls made during setup, which leaves the tests with only their own.
struct Registered
{
    RecordingTalvexSession mSession;
    int32_t mClass = -1;

    Registered()
    {
        EXPECT_EQ(NetObjectType::BeginClassDefinition(), 0);
        EXPECT_TRUE(NetObjectType::RegisterClass(mClass, "NetPickupHealth", 8, IgnoreCreated, nullptr, nullptr));
        mSession.TakeCalls();
    }
};
} // namespace

TEST(NetObjectType, RegisteringSetsTheCallbacksOnlyWhenTheClassWasRegistered)
{
    Registered ok;
    EXPECT_EQ(ok.mClass, 0);
    ASSERT_EQ(ok.mSession.mClasses.size(), 1u);
    EXPECT_EQ(ok.mSession.mClasses[0].mCreated, &IgnoreCreated);
    EXPECT_EQ(ok.mSession.mClasses[0].mChanged, nullptr);

    ok.mSession.Script("RegisterClass", {kTalvexBadArgument});
    int32_t classId = -1;
    EXPECT_FALSE(NetObjectType::RegisterClass(classId, "Other", 8, IgnoreCreated, nullptr, nullptr));
    // The refused registration is the only call recorded, so no attempt to set callbacks followed
    // it.
    EXPECT_EQ(ok.mSession.TakeCalls(), (Lines{"RegisterClass Other 8"}));
}

TEST(NetObjectType, CreatingBindsTheRecordAndARefusalLeavesTheDataField)
{
    Registered world;
    const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    NetObjectType object;
    EXPECT_EQ(object.mHandle, 0);
    EXPECT_EQ(object.mData, nullptr);
    ASSERT_TRUE(object.Create(record, world.mClass, 4, 1));
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"CreateObject 1 4 0 \"\" class 0"}));
    ASSERT_NE(object.mData, nullptr);
    // The object's data holds the 8 bytes of the record, and the pointer is the same one that a
    // lookup by handle returns.
    EXPECT_EQ(std::memcmp(object.mData, record, 8), 0);
    EXPECT_EQ(object.mData, NetObjectType::GetObjectData(object.mHandle));

    NetObjectType refused;
    int marker = 0;
    // A marker instead of null shows that a failed Create leaves mData untouched, while the handle
    // does become -1.
    refused.mData = &marker;
    world.mSession.Script("CreateObject", {kTalvexLockFailed});
    EXPECT_FALSE(refused.Create(record, world.mClass, 4, 1));
    EXPECT_EQ(refused.mHandle, -1);
    EXPECT_EQ(refused.mData, &marker);
    EXPECT_EQ(NetObjectType::GetObjectData(12345), nullptr);
}

TEST(NetObjectType, ACopyRefersToTheSameObjectAndDroppingEitherLeavesIt)
{
    Registered world;
    const uint8_t record[8] = {};
    auto original = std::make_unique<NetObjectType>();
    ASSERT_TRUE(original->Create(record, world.mClass, 4, 1));
    NetObjectType copy = *original;
    EXPECT_EQ(copy.mHandle, original->mHandle);
    EXPECT_EQ(copy.mData, original->mData);
    const int32_t handle = copy.mHandle;
    // Dropping a NetObjectType does not destroy the object behind it. The one call recorded up to
    // here is the creation, and only Destroy on the remaining copy ends the object.
    original.reset();
    EXPECT_NE(NetObjectType::GetObjectData(handle), nullptr);
    EXPECT_TRUE(world.mSession.TakeCalls().size() == 1);
    EXPECT_TRUE(copy.Destroy());
    EXPECT_EQ(world.mSession.TakeCalls(), (Lines{"DestroyObject " + std::to_string(handle)}));
    EXPECT_EQ(NetObjectType::GetObjectData(handle), nullptr);

    NetObjectType bound;
    int data = 0;
    // Bind takes over a handle and data pointer that the caller already has, without a Create.
    bound.Bind(&data, 77);
    EXPECT_EQ(bound.mHandle, 77);
    EXPECT_EQ(bound.mData, &data);
}
