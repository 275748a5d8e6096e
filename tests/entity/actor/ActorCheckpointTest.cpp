#include "entity/actor/Actor.h"

#include "core/object/CheckpointStream.h"
#include "core/object/ObjectDatabase.h"
#include "entity/control/ControlState.h"
#include "tests/entity/ActorTestSupport.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using actor_test::FireModeSpec;

namespace
{

class ActorCheckpoint : public ActorWorld
{
protected:
    ActorCheckpoint()
    {
        MakeWeaponResource("Rifle", {FireModeSpec{1, 30, 120, false}, FireModeSpec{4, 1, 5, false}});
        MakeWeaponResource("Pistol", {FireModeSpec{2, 12, 48, false}});
        MakeWeaponResource("Shotgun", {FireModeSpec{1, 8, 32, false}, FireModeSpec{1, 8, 32, true}});
    }

    // An actor in a state unlike the defaults in every field the record holds.
    Actor* MakeSettled(const char* name)
    {
        Actor* actor = MakeActor(name);
        actor->SetStaticHealthAttribute(80.0f);
        actor->SetDynamicHealthAttribute(30.0f);
        actor->ApplyDamage(false, 10.0f);
        actor->SetImmortal(true);
        actor->SetAimHeadingRangeDegrees(FloatRange(-45.0f, 60.0f));
        actor->SetAimPitchRangeDegrees(FloatRange(-20.0f, 25.0f));
        actor->SetMaxAimHeadingSpeedDegrees(100.0f);
        actor->SetMaxAimPitchSpeedDegrees(50.0f);
        actor->SetAim(0.25f, -0.125f);
        actor->SetCollisionRadius(0.75f);
        actor->SetPushPriority(3);
        return actor;
    }

    static std::vector<std::string> Names(const Actor& actor)
    {
        std::vector<std::string> names;
        for (int i = 0; i < actor.GetWeaponCount(); ++i)
        {
            names.push_back(actor.GetWeapon(i)->GetResourceName().GetText());
        }
        return names;
    }

    // What the record holds of the actor itself, as text, for comparing two actors in one step.
    static std::string Members(Actor& actor)
    {
        float headingRange[2] = {};
        float pitchRange[2] = {};
        actor.GetAimHeadingRange(headingRange[0], headingRange[1]);
        actor.GetAimPitchRange(pitchRange[0], pitchRange[1]);
        char text[512];
        std::snprintf(text, sizeof text,
                      "health %g/%g %g/%g immortal %d aim %g %g speeds %g %g ranges %g %g %g %g "
                      "radius %g push %d",
                      actor.GetStaticHealth(), actor.GetStaticHealthMax(), actor.GetDynamicHealth(),
                      actor.GetDynamicHealthMax(), int(actor.IsImmortal()), actor.GetAimHeading(), actor.GetAimPitch(),
                      actor.GetMaxAimHeadingSpeedDegrees(), actor.GetMaxAimPitchSpeedDegrees(), headingRange[0],
                      headingRange[1], pitchRange[0], pitchRange[1], actor.GetCollisionRadius(),
                      actor.GetPushPriority());
        return text;
    }

    // The bytes the actor writes after its animated entity's record.
    static std::vector<uint8_t> ActorPart(Actor& actor)
    {
        CheckpointStream base;
        actor.AnimatedEntity::SaveState(base);
        CheckpointStream whole;
        actor.SaveState(whole);
        return std::vector<uint8_t>(whole.GetBytes() + base.GetSize(), whole.GetBytes() + whole.GetSize());
    }
};

} // namespace

TEST_F(ActorCheckpoint, ThreeWeaponsComeBackWithTheSecondCurrentAndItsAmmunition)
{
    Actor* saved = MakeSettled("Saved");
    ASSERT_TRUE(saved->AddWeapon(String("Rifle"), 0, 0));
    ASSERT_TRUE(saved->AddWeapon(String("Pistol"), 0, 0));
    ASSERT_TRUE(saved->AddWeapon(String("Shotgun"), 0, 0));
    saved->UpdateWeapons(1);
    ASSERT_EQ(saved->GetCurrentWeaponIndex(), 1);
    actor_test::TestFireMode* pistol = Weapon(*saved, 1)->Mode(0);
    pistol->mClip = 12;
    pistol->mSpare = 40;
    Weapon(*saved, 0)->Mode(1)->mSpare = 3;
    CheckpointStream stream;
    saved->SaveState(stream);

    Actor* loaded = MakeActor("Loaded");
    ASSERT_TRUE(loaded->AddWeapon(String("Shotgun"), 8, 0));
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(stream.GetReadPosition(), stream.GetSize());
    EXPECT_EQ(Names(*loaded), (std::vector<std::string>{"Rifle", "Pistol", "Shotgun"}));
    EXPECT_EQ(loaded->GetCurrentWeaponIndex(), 1);
    EXPECT_EQ(Weapon(*loaded, 1)->Mode(0)->mClip, 12);
    EXPECT_EQ(Weapon(*loaded, 1)->Mode(0)->mSpare, 40);
    EXPECT_EQ(Weapon(*loaded, 0)->Mode(1)->mSpare, 3);
    EXPECT_EQ(Weapon(*loaded, 0)->Mode(0)->mClip, 0);
    // The weapons are new ones, and the old shotgun has left the level.
    EXPECT_NE(loaded->GetWeapon(1), saved->GetWeapon(1));
    EXPECT_EQ(Weapon(*loaded, 0)->mHolder, loaded);
    Array<CoreObject*> weapons;
    mDatabase->FindAllObjectsOfClass(&actor_test::ActorWeaponInstance::StaticClassDescriptor, weapons);
    EXPECT_EQ(weapons.GetCount(), 6);
    EXPECT_EQ(Members(*loaded), Members(*saved));
    // The next frame keeps the restored weapon.
    EXPECT_EQ(ActorControllerImp::GetSharedControlState().mWeaponIndex, 1);
}

TEST_F(ActorCheckpoint, AnActorWithoutWeaponsWritesTwoZeroCountsAndRestoresWithNoneCurrent)
{
    Actor* saved = MakeSettled("Saved");
    const std::vector<uint8_t> part = ActorPart(*saved);
    ASSERT_GE(part.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(part.begin(), part.begin() + 12),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
    CheckpointStream stream;
    saved->SaveState(stream);

    Actor* loaded = MakeActor("Loaded");
    ASSERT_TRUE(loaded->AddWeapon(String("Pistol"), 5, 0));
    loaded->LoadState(stream);
    ASSERT_FALSE(stream.HasReadFailed());
    EXPECT_EQ(loaded->GetWeaponCount(), 0);
    EXPECT_EQ(loaded->GetCurrentWeaponIndex(), -1);
    EXPECT_EQ(loaded->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(Members(*loaded), Members(*saved));
}

// The field order pinned: one pistol (40 spare, 12 in the clip) current, health 80/80 and 20/30, immortal, aim 0.25
// and -0.125 at 100 and 50 degrees per second, ranges -45 .. 60 and -20 .. 25 degrees, radius 0.75, push priority 3,
// and a stack of no controllers owned by an "Actor". Strings are table indexes: "" (the entity's mover) is 0.
TEST_F(ActorCheckpoint, TheRecordsFieldOrderIsFixed)
{
    Actor* actor = MakeSettled("Golden");
    ASSERT_TRUE(actor->AddWeapon(String("Pistol"), 0, 0));
    Weapon(*actor, 0)->Mode(0)->mClip = 12;
    Weapon(*actor, 0)->Mode(0)->mSpare = 40;
    const std::vector<uint8_t> part = ActorPart(*actor);
    std::string hex;
    for (uint8_t byte : part)
    {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    EXPECT_EQ(hex, "01000000"         // weapons
                   "01000000"         // names
                   "01000000"         // "Pistol"
                   "02000000"         // ammunition numbers
                   "28000000"         // spare 40
                   "0c000000"         // clip 12
                   "00000000"         // current weapon
                   "0000a042"         // static health 80
                   "0000a042"         // its maximum
                   "0000a041"         // dynamic health 20
                   "0000f041"         // its maximum 30
                   "01"               // immortal
                   "0000803e"         // aim heading 0.25
                   "000000be"         // aim pitch -0.125
                   "f366df3f"         // heading speed, 100 degrees
                   "f3665f3f"         // pitch speed, 50 degrees
                   "db0f49bf920a863f" // heading range
                   "c2b8b2bef366df3e" // pitch range
                   "0000403f"         // radius 0.75
                   "03000000"         // push priority
                   "00000000"         // controllers
                   "02000000");       // "Actor"
}

// A record that cannot be taken whole is refused with the checkpoint's report, and the actor keeps its weapons,
// members and controllers: counts that disagree, that the bytes left cannot hold or that are negative, ammunition
// lists of an odd length or of a length its weapon's fire modes do not have, a record cut short, a controller class
// that is none.
TEST_F(ActorCheckpoint, ASpoiltRecordIsRefusedAndAppliesNothing)
{
    Actor* source = MakeSettled("Source");
    ASSERT_TRUE(source->AddWeapon(String("Pistol"), 0, 0));
    Weapon(*source, 0)->Mode(0)->mClip = 12;
    const std::vector<uint8_t> good = ActorPart(*source);

    using Edit = std::function<void(std::vector<uint8_t>&)>;
    auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    auto putFloat = [](std::vector<uint8_t>& bytes, size_t at, float value) { std::memcpy(&bytes[at], &value, 4); };
    struct Case
    {
        const char* mName;
        Edit mEdit;
    };
    const Case cases[] = {
        {"more weapons than names", [&](std::vector<uint8_t>& b) { put32(b, 0, 2); }},
        {"more names than weapons", [&](std::vector<uint8_t>& b) { put32(b, 4, 2); }},
        {"a weapon count past the bytes", [&](std::vector<uint8_t>& b) { put32(b, 0, 0x7fffffff); }},
        {"a negative weapon count", [&](std::vector<uint8_t>& b) { put32(b, 0, 0xffffffff); }},
        {"an ammunition count past the bytes", [&](std::vector<uint8_t>& b) { put32(b, 12, 0x40000000); }},
        {"a negative ammunition count", [&](std::vector<uint8_t>& b) { put32(b, 12, 0x80000000); }},
        {"an odd ammunition count", [&](std::vector<uint8_t>& b) { put32(b, 12, 1); }},
        {"four numbers for one fire mode",
         [&](std::vector<uint8_t>& b)
         {
             put32(b, 12, 4);
             b.insert(b.begin() + 24, 8, 0);
         }},
        {"a controller class that is none",
         [&](std::vector<uint8_t>& b)
         {
             // One controller, of the class "Pistol" (string 1).
             put32(b, b.size() - 8, 1);
             b.insert(b.end(), {1, 0, 0, 0});
         }},
        // After the one weapon's 24 bytes and the current weapon: health at 28, immortal at 44, aim at 45, ranges at 61
        // and the radius at 77.
        {"a health that is not a number", [&](std::vector<uint8_t>& b) { putFloat(b, 32, std::nanf("")); }},
        {"an aim that is not a number", [&](std::vector<uint8_t>& b) { putFloat(b, 45, std::nanf("")); }},
        {"an infinite aim range", [&](std::vector<uint8_t>& b) { putFloat(b, 65, INFINITY); }},
        {"a radius that is not a number", [&](std::vector<uint8_t>& b) { putFloat(b, 77, std::nanf("")); }},
        {"a record cut in its health", [&](std::vector<uint8_t>& b) { b.resize(36); }},
        {"a record cut before its controllers", [&](std::vector<uint8_t>& b) { b.resize(b.size() - 8); }},
        {"a record cut in its ammunition", [&](std::vector<uint8_t>& b) { b.resize(18); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        Actor* loaded = MakeSettled("Loaded");
        ASSERT_TRUE(loaded->AddWeapon(String("Rifle"), 7, 0));
        loaded->SetAim(0.5f, 0.0625f);
        PutTestController(*loaded);
        ActorControllerImp* controller = loaded->GetControllers().GetTop();
        const std::string members = Members(*loaded);

        std::vector<uint8_t> bytes = good;
        c.mEdit(bytes);
        CheckpointStream stream;
        loaded->AnimatedEntity::SaveState(stream);
        stream.WriteBytes(bytes.data(), int(bytes.size()));
        // The source's strings ("Pistol", "Actor"), in its order, are the table this record refers to.
        CheckpointStream table;
        source->SaveState(table);
        std::unique_ptr<CheckpointStream> spoilt = table.CopyWithBytes(stream.GetBytes(), stream.GetSize());

        SystemReportCapture capture;
        loaded->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_LE(spoilt->GetReadPosition(), spoilt->GetSize());
        EXPECT_TRUE(SystemReportCapture::Contains("Corrupt save game"));
        EXPECT_EQ(Names(*loaded), (std::vector<std::string>{"Rifle"}));
        EXPECT_EQ(loaded->GetCurrentWeaponIndex(), 0);
        EXPECT_EQ(Weapon(*loaded, 0)->Mode(0)->mClip, 7);
        EXPECT_EQ(Members(*loaded), members);
        ASSERT_EQ(loaded->GetControllers().GetCount(), 1);
        EXPECT_EQ(loaded->GetControllers().GetTop(), controller);
    }
}

// The animated entity's part comes first and is applied as it is read: a record refused in the actor's part puts it
// back, so the actor stays where it was.
TEST_F(ActorCheckpoint, ARecordRefusedInTheActorsPartLeavesTheActorWhereItWas)
{
    Actor* source = MakeSettled("Source");
    ASSERT_TRUE(source->AddWeapon(String("Pistol"), 0, 0));
    (void)source->Teleport(Vector3(5.0f, 0.0f, 0.0f), Quaternion::Identity, true);
    CheckpointStream saved;
    source->SaveState(saved);
    const size_t actorPart = ActorPart(*source).size();
    const size_t basePart = size_t(saved.GetSize()) - actorPart;

    struct Case
    {
        const char* mName;
        size_t mKeep;
        size_t mWeaponsAt;
        uint32_t mWeapons;
    };
    const Case cases[] = {
        {"cut in its health", basePart + 36, 0, 1},
        {"cut before its controllers", size_t(saved.GetSize()) - 8, 0, 1},
        {"more weapons than names", size_t(saved.GetSize()), basePart, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        std::vector<uint8_t> bytes(saved.GetBytes(), saved.GetBytes() + saved.GetSize());
        if (c.mWeaponsAt != 0)
        {
            std::memcpy(&bytes[c.mWeaponsAt], &c.mWeapons, 4);
        }
        bytes.resize(c.mKeep);
        std::unique_ptr<CheckpointStream> spoilt = saved.CopyWithBytes(bytes.data(), int(bytes.size()));
        Actor* loaded = MakeSettled(c.mName);
        (void)loaded->Teleport(Vector3(0.0f, 3.0f, 0.0f), Quaternion::Identity, true);
        const std::string members = Members(*loaded);

        SystemReportCapture capture;
        loaded->LoadState(*spoilt);
        EXPECT_TRUE(spoilt->HasReadFailed());
        EXPECT_EQ(loaded->GetPosition(), Vector3(0.0f, 3.0f, 0.0f));
        EXPECT_EQ(Members(*loaded), members);
    }
}
