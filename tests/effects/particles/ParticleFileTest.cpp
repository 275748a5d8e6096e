/*
 * Turns text descriptions of particle resources into binary object files held in memory, loads
 * them and checks what the particle classes made of the stored values. Load runs the whole path:
 * it parses the text, builds the bytes, hands them to the device, reads the objects into mLoaded
 * and initialises them. Find then picks objects out of that list, so a successful Load has to come
 * first. The tests look at defaults, at refused numbers and at a running instance.
 */
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleModifierCollision.h"
#include "effects/particles/ParticleModifierRotation2D.h"
#include "effects/particles/ParticleModifierSize.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "tests/effects/particles/ParticleTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The sample particle description of the fuzzer's seeds, read through the object-file reader from an in-memory
// device and initialised as a level's objects are.
class ParticleFileTest : public ParticleTest
{
protected:
    ParticleFileTest()
    {
        // The old root is saved before it is changed, and the destructor puts it back, because the
        // locator is shared with the other tests.
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        mDevice = new MemoryFileDevice("particles:");
        EXPECT_TRUE(FileSystem::Mount("particles:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("particles:");
    }
    ~ParticleFileTest() override
    {
        // The loaded objects are released before the database is emptied, and both happen before
        // mMounts is destroyed, since members go after this body.
        ReleaseAll(mLoaded);
        mDatabase->RemoveAllObjects();
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    }

    bool Load(const char* description)
    {
        std::ifstream file(std::string(DROVMARK_TEST_DATA "/effects/") + description);
        std::stringstream text;
        text << file.rdbuf();
        CoreFileWriter writer;
        std::string error;
        // A failed parse or build is recorded without leaving, so the outcome of the load that
        // follows is added to it.
        EXPECT_TRUE(ParseCoreFileText(text.str(), writer, error)) << error;
        std::string bytes;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("level.core", bytes);
        if (!LoadBinaryFile("level", mDatabase, nullptr, &mLoaded, nullptr, nullptr))
        {
            // The captured reports become test failures, so the log shows them next to the refused
            // load.
            for (const std::string& report : SystemReportCapture::Reports())
            {
                ADD_FAILURE() << report;
            }
            return false;
        }
        // Runs only after the whole file is read, so an object being initialised can already reach
        // those stored after it.
        for (CoreObject* object : mLoaded)
        {
            Init(object);
        }
        return true;
    }
    // The type is part of the search because names are not unique: in NonFinite.txt a system and
    // an emitter are both called fountain. The first match in load order is returned, or null when
    // there is none.
    template <typename T>
    T* Find(const char* name)
    {
        for (CoreObject* object : mLoaded)
        {
            T* found = RttiCast<T>(object);
            if (found != nullptr && found->GetName() == String(name))
            {
                return found;
            }
        }
        return nullptr;
    }

    // Declared ahead of the other members, so it is built before the constructor mounts the device
    // and is destroyed last of them.
    MountTableGuard mMounts;
    SystemReportCapture mReports;
    PathString mSavedRoot;
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};

TEST_F(ParticleFileTest, ResourcesFromAFileTakeTheDeclaredDefaultsAndTheirStoredValues)
{
    ASSERT_TRUE(Load("sparks.txt"));
    ParticleSystemResource* sparks = Find<ParticleSystemResource>("sparks");
    ParticleSystemResource* smoke = Find<ParticleSystemResource>("smoke");
    ParticleEmitter* fountain = Find<ParticleEmitter>("fountain");
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(fountain, nullptr);
    EXPECT_EQ(sparks->GetSettings().mMaxParticles, 96);
    EXPECT_EQ(smoke->GetSettings().mMaxParticles, 48);
    // What the records leave out takes the declared defaults, not the construction values.
    EXPECT_EQ(sparks->GetRenderState().GetSortOrder(), 14u);
    EXPECT_EQ(sparks->GetSubTexAnimFreq(), 1.0f);
    EXPECT_EQ(sparks->GetFrames().GetCount(), 0); // the material's layer has no texture
    EXPECT_EQ(fountain->GetSettings().mOffAxis.mVariance, 15.0f);
    EXPECT_EQ(fountain->GetSettings().mNumberOfStartParticles, 4);
    EXPECT_EQ(fountain->GetSettings().mFlags, ParticleEmitterSettings::kSpherical |
                                                  ParticleEmitterSettings::kEmitOnSurface |
                                                  ParticleEmitterSettings::kSetRotation);
    // An emitter made by code starts with a factor of 1, so the 0 shows that the construction
    // value did not survive.
    EXPECT_EQ(Find<ParticleEmitter>("burst")->GetSettings().mVelocityFactor, 0.0f);
    EXPECT_EQ(Find<ParticleEmitter>("burst")->GetSettings().mFlags, ParticleEmitterSettings::kSingleShot);
    // Flags read one by one keep each other's bits.
    EXPECT_EQ(Find<ParticleSystemResource>("impact")->GetFlags(), ParticleSystemResource::kFlagStretch |
                                                                      ParticleSystemResource::kFlagRotate90 |
                                                                      ParticleSystemResource::kFlagRandomFlipU);
    EXPECT_EQ(Find<ParticleModifierCollision>("floor bounce")->mBounce, ParticleSysVar(0.6f, 0.2f));
    EXPECT_EQ(Find<ParticleModifierSize>("shrink")->mCurve.GetPoint(1).y, 1.2f);
    // Smoke lights dynamically: one lighting modifier after its colour.
    ASSERT_EQ(smoke->GetModifiers().GetCount(), 2);
    EXPECT_EQ(smoke->GetModifiers()[1]->GetKind(), ParticleModifier::kKindLighting);
    // The cycle through smoke is cut: sparks runs as a tree of two systems.
    StateChain chain(sparks);
    EXPECT_EQ(chain.Length(), 2);
}

// Settings that are not finite numbers (a randomised angle of that kind reached the sine and cosine) are refused as
// they are read, each with a report; the settings keep their defaults and the system runs.
TEST_F(ParticleFileTest, SettingsThatAreNotFiniteNumbersAreRefusedAsTheyAreRead)
{
    ASSERT_TRUE(Load("NonFinite.txt"));
    auto* emitter = Find<ParticleEmitter>("fountain");
    auto* spin = Find<ParticleModifierRotation2D>("spin");
    auto* system = Find<ParticleSystemResource>("fountain");
    ASSERT_NE(emitter, nullptr);
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(system, nullptr);
    struct Case
    {
        const char* mName;
        float mKept;
        float mDefault;
    };
    const Case cases[] = {
        {"off-plane variance", emitter->GetSettings().mOffPlane.mVariance, 15.0f},
        {"off-axis variance", emitter->GetSettings().mOffAxis.mVariance, 15.0f},
        {"rotation velocity's variance", spin->mRotationVelocity.mVariance, ParticleSysVar().mVariance},
        {"rotation velocity's value, refused with its pair", spin->mRotationVelocity.mValue, ParticleSysVar().mValue},
        {"life variance", system->GetLifeVar(), 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // A value that is not a number equals nothing, itself included, so one that got through
        // would fail here.
        EXPECT_EQ(c.mKept, c.mDefault);
    }
    // A finite setting of the same emitter is still taken: the declared default would be 10.
    EXPECT_EQ(emitter->GetSettings().mParticleRate.mValue, 40.0f);
    size_t refused = 0;
    for (const std::string& report : SystemReportCapture::Reports())
    {
        refused += report.find("is not a finite number") != std::string::npos ? 1 : 0;
    }
    // Five values but four reports: the rotation velocity's value and variance are refused
    // together as one setting.
    EXPECT_EQ(refused, 4u);
    EXPECT_FALSE(system->IsFaulty());
}

TEST_F(ParticleFileTest, AnInstanceOfAFileResourceRunsAndStaysWithinItsCapacity)
{
    ASSERT_TRUE(Load("sparks.txt"));
    ParticleSystemResource* sparks = Find<ParticleSystemResource>("sparks");
    ASSERT_NE(sparks, nullptr);
    Counted<ParticleSystemInstance> instance(
        ParticleSystemInstance::Spawn(sparks, Matrix4x4::Identity, true, true, true, true));
    ASSERT_NE(instance.Get(), nullptr);
    auto* manager =
        RttiCast<ParticleSystemManager>(mDatabase->GetClassManager(&ParticleSystemInstance::StaticClassDescriptor));
    ASSERT_NE(manager, nullptr);
    int most = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        manager->Update(0.1f);
        // The state is read in the next lines, so a missing one has to end the test here.
        ASSERT_NE(instance->GetState(), nullptr);
        EXPECT_LE(instance->GetState()->mCount, 96);
        // The peak is kept because the count can fall again as particles die. Without the check
        // after the loop, a system that emits nothing would pass the capacity test.
        most = std::max(most, instance->GetState()->mCount);
    }
    EXPECT_GT(most, 10);
    // Nothing fell through the floor at z = 0 by more than one step's travel.
    const ParticleSystemState& state = *instance->GetState();
    for (int i = 0; i < state.mCount; ++i)
    {
        // A particle may end a step below the floor before a collision lifts it back; 2 units in
        // 0.1 s leave room for a speed of 20.
        EXPECT_GT(state.GetPositions()[i].z, -2.0f) << i;
    }
}

} // namespace
