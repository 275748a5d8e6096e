/*
 * Checks an entity's checkpoint record: the bytes saved, the state restored and the refusal of
 * spoilt records. A record holds the entity's fields in a fixed order, then the mover's class name
 * and the mover's own part, and the free Write functions build that sequence by hand so that one
 * field can be spoilt. MakeSettled gives an entity with known values and ExpectSettled looks for
 * the same values after a refused load. CountMovers shows whether a load made a mover or left one
 * behind.
 */
#include "entity/core/Entity.h"

#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "entity/core/EntityFlags.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace
{

class EntityCheckpoint : public EntityWorld
{
protected:
    TestMover* MakeMover(uint32_t word, uint16_t waypoint)
    {
        // The callback puts the new mover into the database as it is created, which is what lets
        // CountMovers find it.
        AddToDatabaseInitCallback callback(mDatabase);
        auto* mover = RttiCast<TestMover>(ClassRegistry::CreateObject(&TestMover::StaticClassDescriptor, callback));
        mover->mWord = word;
        mover->mNavWaypoint = waypoint;
        mover->mMoved = 0;
        return mover;
    }

    // Counts the test movers of the whole database, those of other entities included, so tests
    // compare with a count taken just before the load.
    int CountMovers()
    {
        Array<CoreObject*> movers;
        mDatabase->FindAllObjectsOfClass(&TestMover::StaticClassDescriptor, movers);
        return movers.GetCount();
    }

    // An entity in a known state, with a mover: what a refused record must leave as it is.
    TestEntity* MakeSettled(const char* name)
    {
        TestEntity* entity = MakeEntity(name);
        entity->SetFlags(kEntityUCF | kEntityActor);
        Quaternion turn;
        turn.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), 0.5f);
        entity->Teleport(Vector3(5.0f, 5.0f, 5.0f), turn, true);
        *entity->GetVelocity() = Vector3(1.0f, 2.0f, 3.0f);
        entity->SetMover(MakeMover(7, 3));
        // The link runs both ways: SetMover gives the entity its mover, AttachTo tells the mover
        // its entity. ExpectSettled checks both ends.
        entity->GetMover()->AttachTo(entity);
        return entity;
    }

    // Takes the mover as it was before the load, so a new mover with equal values in its place
    // would fail too.
    static void ExpectSettled(TestEntity* entity, TestMover* mover)
    {
        EXPECT_TRUE(entity->IsAlive());
        EXPECT_TRUE(entity->IsVisible());
        EXPECT_EQ(entity->GetFlags(), kEntityUCF | kEntityActor);
        EXPECT_EQ(entity->GetPosition(), Vector3(5.0f, 5.0f, 5.0f));
        // The yaw is worked out from the rotation and may be rounded, hence the tolerance;
        // position and velocity must match exactly.
        EXPECT_NEAR(entity->GetYaw(), 0.5f, 1e-6f);
        EXPECT_EQ(*entity->GetVelocity(), Vector3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(entity->GetMover(), mover);
        EXPECT_EQ(mover->mEntity, entity);
        EXPECT_EQ(mover->mWord, 7u);
        EXPECT_EQ(mover->mNavWaypoint, 3);
    }
};

// The record of an entity written field by field, as SaveState writes it: dead, hidden, at (1, 1, 1), moving, a
// Draskari object, with the mover class given.
void WriteRecordStart(CheckpointStream& stream, const char* moverClass)
{
    // The values differ from those of MakeSettled: dead and hidden, (1, 1, 1) for (5, 5, 5), other
    // flags. A field taken over from a refused record would therefore show in ExpectSettled.
    const uint8_t alive = 0;
    const uint8_t visible = 0;
    stream.WriteBytes(&alive, 1);
    stream.WriteBytes(&visible, 1);
    Matrix4x4 transform = Matrix4x4::Identity;
    transform.SetTranslation(Vector3(1.0f, 1.0f, 1.0f));
    stream.WriteMatrix(transform);
    const Vector3 velocity(9.0f, 9.0f, 9.0f);
    stream.WriteBytes(&velocity, 12);
    const uint32_t flags = kEntityDraskari | kEntityObject;
    stream.WriteBytes(&flags, 4);
    // The byte stream gets only a four-byte index; the text itself goes into the stream's string
    // table.
    stream.WriteString(String(moverClass));
}

// The same record with the placement and velocity given.
void WriteRecordPlaced(CheckpointStream& stream, const Matrix4x4& transform, const Vector3& velocity)
{
    const uint8_t alive = 0;
    const uint8_t visible = 0;
    stream.WriteBytes(&alive, 1);
    stream.WriteBytes(&visible, 1);
    stream.WriteMatrix(transform);
    stream.WriteBytes(&velocity, 12);
    const uint32_t flags = kEntityDraskari | kEntityObject;
    stream.WriteBytes(&flags, 4);
    // The mover class is a valid one, so a refusal of this record can come only from the placement
    // or velocity given.
    stream.WriteString(String("TestMover"));
}

// Seven bytes: the three that belong to the base mover come first, then the test mover's four-byte
// word. Moved 1 and waypoint 40 differ from the settled mover's 0 and 3.
void WriteMoverRecord(CheckpointStream& stream, uint32_t word)
{
    const uint8_t moved = 1;
    const uint16_t waypoint = 40;
    stream.WriteBytes(&moved, 1);
    stream.WriteBytes(&waypoint, 2);
    stream.WriteBytes(&word, 4);
}

} // namespace

TEST_F(EntityCheckpoint, TheRecordIsWrittenFieldByFieldWithTheMoversAfterIt)
{
    TestEntity* entity = MakeSettled("Saved");
    CheckpointStream stream;
    entity->SaveState(stream);
    // alive, visible, 48 bytes of transform, velocity, flags, the class's string index, then the mover's 3 + 4.
    ASSERT_EQ(stream.GetSize(), 1 + 1 + 48 + 12 + 4 + 4 + 3 + 4);
    // The sizes add up to 77 and give the offsets used below: transform at 2, velocity at 50,
    // flags at 62, string index at 66, mover at 70.
    const uint8_t* bytes = stream.GetBytes();
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 1);
    float translation[3];
    // The transform is twelve floats with the translation as the last three, 36 bytes in. Byte 38
    // is not aligned for a float, so the values are copied out and not read in place.
    std::memcpy(translation, bytes + 2 + 36, 12);
    EXPECT_EQ(translation[0], 5.0f);
    float velocity[3];
    std::memcpy(velocity, bytes + 50, 12);
    EXPECT_EQ(velocity[2], 3.0f);
    uint32_t flags = 0;
    std::memcpy(&flags, bytes + 62, 4);
    EXPECT_EQ(flags, kEntityUCF | kEntityActor);
    ASSERT_EQ(stream.GetStrings().GetCount(), 1);
    EXPECT_STREQ(stream.GetStrings()[0].GetText(), "TestMover");
    EXPECT_EQ(bytes[70], 0); // mMoved
    EXPECT_EQ(bytes[71], 3); // mNavWaypoint, low byte first
    EXPECT_EQ(bytes[73], 7); // the test mover's word

    // Without a mover the class is the empty string and nothing follows.
    TestEntity* plain = MakeEntity("Plain");
    CheckpointStream bare;
    plain->SaveState(bare);
    // The 77 bytes less the mover's 7: the string index is still written when there is no mover.
    EXPECT_EQ(bare.GetSize(), 70);
    EXPECT_STREQ(bare.GetStrings()[0].GetText(), "");
}

TEST_F(EntityCheckpoint, LoadingRestoresThePlacementAndMoverButNotTheVelocity)
{
    TestEntity* saved = MakeSettled("Saved");
    // Dead and hidden, unlike a fresh entity, so that the two flags checked after the load must
    // have come from the record.
    saved->Die();
    saved->SetVisible(false);
    CheckpointStream stream;
    saved->SaveState(stream);

    // A fresh entity gets a new mover of the saved class, in the database, attached to it.
    TestEntity* loaded = MakeEntity("Loaded");
    // Counted once both entities exist, so one more afterwards is the mover made by the load.
    const int movers = CountMovers();
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    // The whole record must be consumed, since whatever is saved next in a stream starts where
    // this one ends.
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    EXPECT_FALSE(loaded->IsAlive());
    EXPECT_FALSE(loaded->IsVisible());
    EXPECT_EQ(loaded->GetFlags(), kEntityUCF | kEntityActor);
    EXPECT_EQ(loaded->GetPosition(), Vector3(5.0f, 5.0f, 5.0f));
    EXPECT_NEAR(loaded->GetYaw(), 0.5f, 1e-6f);
    // The record holds (1, 2, 3), yet the loaded entity is at rest.
    EXPECT_EQ(*loaded->GetVelocity(), Vector3());
    auto* mover = RttiCast<TestMover>(loaded->GetMover());
    ASSERT_NE(mover, nullptr);
    // The loaded entity has a mover of its own and does not share the saved entity's.
    EXPECT_NE(mover, saved->GetMover());
    EXPECT_EQ(CountMovers(), movers + 1);
    EXPECT_EQ(mover->mEntity, loaded);
    EXPECT_EQ(mover->mWord, 7u);
    EXPECT_EQ(mover->mNavWaypoint, 3);

    // An entity whose mover is of exactly the saved class keeps it and has it read its record.
    CheckpointStream again;
    // Saved into a second stream because the first has been read to its end.
    saved->SaveState(again);
    loaded->LoadState(again);
    EXPECT_EQ(loaded->GetMover(), mover);
    EXPECT_EQ(CountMovers(), movers + 1);
}

// A record read back gives its own rotation rows back to the bit, however the entity is turned: the checkpoint taken
// at once after a restore holds the transform restored, and so does every one after it. Rows that are no rotation
// are made one.
TEST_F(EntityCheckpoint, ARecordReadBackKeepsItsRotationRowsToTheBit)
{
    struct Case
    {
        const char* mName;
        Vector3 mAxis;
        float mAngle;
    };
    // The axes have unit length or very nearly so: 0.09 + 0.25 + 0.66 is 1 for the skew one. The
    // angles run from a tilt of 0.0014 to a turn of 2.3 radians.
    const Case cases[] = {
        {"a turn about the up axis", Vector3(0.0f, 0.0f, 1.0f), 0.5f},
        {"a slight tilt", Vector3(0.6f, -0.8f, 0.001f), 0.0014f},
        {"a turn about a skew axis", Vector3(0.3f, 0.5f, 0.81240384f), 2.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        TestEntity* entity = MakeEntity(c.mName);
        Quaternion turn;
        turn.FromAxisAngle(c.mAxis, c.mAngle);
        entity->Teleport(Vector3(1.5f, 3.25f, 2.0f), turn, true);
        CheckpointStream first;
        entity->SaveState(first);
        for (int trip = 0; trip < 3; ++trip)
        {
            // Goes back to the start, so the three trips load the same first record and drift from
            // repeated restoring would show.
            first.StartReading();
            entity->LoadState(first);
            ASSERT_FALSE(first.HasReadFailed());
            CheckpointStream again;
            entity->SaveState(again);
            ASSERT_EQ(again.GetSize(), first.GetSize());
            // Compared byte by byte: rows rebuilt from a quaternion may differ in their last bits,
            // which a comparison with a tolerance would let pass.
            EXPECT_EQ(std::memcmp(again.GetBytes(), first.GetBytes(), size_t(first.GetSize())), 0) << "trip " << trip;
        }
    }

    // Rows scaled by two are no rotation: the record's placement is taken, its rows made unit again.
    TestEntity* scaled = MakeEntity("Scaled");
    CheckpointStream stream;
    const uint8_t flags[2] = {1, 1};
    stream.WriteBytes(flags, 2);
    Matrix4x4 transform = Matrix4x4::Identity;
    // Only the first row is out of shape, with length 2. After the load it must have length 1
    // again, while the translation of 4 is taken unscaled.
    transform.SetRow3(0, Vector3(2.0f, 0.0f, 0.0f));
    transform.SetTranslation(Vector3(4.0f, 0.0f, 0.0f));
    stream.WriteMatrix(transform);
    const Vector3 velocity;
    const uint32_t entityFlags = 0;
    stream.WriteBytes(&velocity, 12);
    stream.WriteBytes(&entityFlags, 4);
    stream.WriteString(String());
    scaled->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(scaled->GetPosition(), Vector3(4.0f, 0.0f, 0.0f));
    EXPECT_NEAR(scaled->GetLocalTransform().GetRow3(0).x, 1.0f, 1e-6f);
}

TEST_F(EntityCheckpoint, ARecordWithoutAMoverReleasesTheMoverHeld)
{
    TestEntity* plain = MakeEntity("Plain");
    CheckpointStream stream;
    plain->SaveState(stream);
    TestEntity* moving = MakeSettled("Moving");
    // This reference keeps the mover alive after the entity lets go of it, so the pointer is still
    // valid when the database is asked about it.
    Counted<ObjectMover> mover(moving->GetMover());
    moving->LoadState(stream);
    EXPECT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(moving->GetMover(), nullptr);
    EXPECT_FALSE(mDatabase->Contains(mover.Get()));
}

TEST_F(EntityCheckpoint, SpoiltRecordsAreRefusedWithAReportAndChangeNothing)
{
    // A case names what is spoilt, writes the record and gives the report expected. The class
    // cases fail for three separate reasons: the name is unknown, the class is not a mover, or it
    // is a mover that cannot be instantiated.
    const struct
    {
        const char* mName;
        std::function<void(CheckpointStream&)> mWrite;
        const char* mReport;
    } cases[] = {
        {"an unknown mover class", [](CheckpointStream& s) { WriteRecordStart(s, "NoSuchMover"); },
         "mover class 'NoSuchMover' of Settled is not known"},
        {"a class that is not a mover",
         [](CheckpointStream& s)
         {
             // A complete mover part follows, so the refusal comes from the kind of class and not
             // from missing bytes.
             WriteRecordStart(s, "MuteGroup");
             WriteMoverRecord(s, 1);
         },
         "class 'MuteGroup' named as the mover of Settled is not a mover"},
        {"the abstract mover class", [](CheckpointStream& s) { WriteRecordStart(s, "ObjectMover"); },
         "mover class 'ObjectMover' of Settled cannot be made"},
        {"a record cut in the mover's part",
         [](CheckpointStream& s)
         {
             WriteRecordStart(s, "TestMover");
             const uint8_t moved = 1;
             s.WriteBytes(&moved, 1);
         },
         "Corrupt save game"},
        {"a record cut after the mover's own first fields",
         [](CheckpointStream& s)
         {
             // The base mover's three bytes are complete and only the word is missing. The settled
             // mover must still have waypoint 3 and not 40, so fields read before the cut may not
             // stay applied.
             WriteRecordStart(s, "TestMover");
             const uint8_t moved = 1;
             const uint16_t waypoint = 40;
             s.WriteBytes(&moved, 1);
             s.WriteBytes(&waypoint, 2);
         },
         "Corrupt save game"},
        {"a record cut in the entity's part",
         [](CheckpointStream& s)
         {
             // Twenty bytes end inside the transform, which runs from byte 2 to byte 49.
             const uint8_t bytes[20] = {};
             s.WriteBytes(bytes, sizeof(bytes));
         },
         "Corrupt save game"},
        {"a place that is not a number",
         [](CheckpointStream& s)
         {
             Matrix4x4 transform = Matrix4x4::Identity;
             // One bad component is enough: the other two, the rotation and the mover part are all
             // valid.
             transform.SetTranslation(Vector3(1.0f, std::nanf(""), 1.0f));
             WriteRecordPlaced(s, transform, Vector3::Zero);
             WriteMoverRecord(s, 1);
         },
         "Settled has a placement or velocity that is not a number"},
        {"a rotation row that is infinite",
         [](CheckpointStream& s)
         {
             Matrix4x4 transform = Matrix4x4::Identity;
             transform.SetRow3(1, Vector3(0.0f, INFINITY, 0.0f));
             WriteRecordPlaced(s, transform, Vector3::Zero);
             WriteMoverRecord(s, 1);
         },
         "Settled has a placement or velocity that is not a number"},
        {"a velocity that is not a number",
         [](CheckpointStream& s)
         {
             // A bad velocity is refused even though loading does not restore the velocity.
             WriteRecordPlaced(s, Matrix4x4::Identity, Vector3(0.0f, 0.0f, std::nanf("")));
             WriteMoverRecord(s, 1);
         },
         "Settled has a placement or velocity that is not a number"},
        {"the same record whole, taken",
         [](CheckpointStream& s)
         {
             // The counterpart of the cases above: the same helpers unspoilt give a record that
             // loads, so the refusals come from the spoiling.
             WriteRecordStart(s, "TestMover");
             WriteMoverRecord(s, 1);
         },
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mName);
        SystemReportCapture reports;
        TestEntity* entity = MakeSettled("Settled");
        // Taken before the load, for comparison after it. MakeSettled gives the entity a
        // TestMover, which makes the static cast valid.
        auto* mover = static_cast<TestMover*>(entity->GetMover());
        const int movers = CountMovers();
        CheckpointStream stream;
        c.mWrite(stream);
        // A case without report text is the one expected to load.
        if (c.mReport[0] == '\0')
        {
            entity->LoadState(stream);
            EXPECT_FALSE(stream.HasReadFailed());
            EXPECT_EQ(entity->GetFlags(), kEntityDraskari | kEntityObject);
            // The class in the record is the one the mover already has, so the mover is kept and
            // reads its new word, 1 in place of 7.
            EXPECT_EQ(entity->GetMover(), mover);
            EXPECT_EQ(mover->mWord, 1u);
            continue;
        }
        entity->LoadState(stream);
        // Refusal for content, such as an unknown class, marks the stream as failed just as a
        // short read does, so a caller has one condition to test.
        EXPECT_TRUE(stream.HasReadFailed());
        EXPECT_TRUE(SystemReportCapture::Contains(c.mReport)) << testing::PrintToString(SystemReportCapture::Reports());
        ExpectSettled(entity, mover);
        // No mover was left behind in the database.
        EXPECT_EQ(CountMovers(), movers);
        // Taken out again, so the next case can make its own entity under the same name.
        mDatabase->RemoveObject(entity);
    }
}
