// The sample disc's sentry bot as a level finds it: the resource "SentryBot" of "entity/sentry_bots" on the model
// make_vehicle_figures made, with its two smoke levels, its explosion and its sounds.

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemResource.h"
#include "entity/animated/ModelSetBinding.h"
#include "entity/core/HitInfo.h"
#include "entity/sentry/SentryBotActor.h"
#include "entity/services/ExplosionBlastService.h"
#include "host/adapters/HostFolderDevice.h"
#include "sound/SoundResource.h"
#include "tests/entity/EntityTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The blasts started, as the bot hands them over.
class StartedBlasts : public ExplosionBlastService
{
public:
    // Takes over as the blast service for the life of the object and keeps the earlier one to
    // restore. The unnamed namespace keeps this class apart from others of the same name in the
    // test program.
    StartedBlasts() : mPrevious(ExplosionBlastService::Install(this)) {}
    ~StartedBlasts() override { ExplosionBlastService::Install(mPrevious); }
    StartedBlasts(const StartedBlasts&) = delete;
    StartedBlasts& operator=(const StartedBlasts&) = delete;

    void ReplaceExplosionBlastReference(CoreObject*, CoreObject*) override {}
    // Copied, so the values can still be compared after the bot has finished dying.
    void StartExplosion(const ExplosionBlastParams& params) override { mStarted.push_back(params); }

    std::vector<ExplosionBlastParams> mStarted;

private:
    ExplosionBlastService* mPrevious;
};

// Loads the real disc data through mounted devices. The mounts, the cache root and the bone cache
// are global, so the fixture puts them back for the tests that follow.
class SentryBotOnDiscTest : public EntityWorld
{
protected:
    SentryBotOnDiscTest()
    {
        // This mount comes first, because the archive mounted next is itself a file on cdrom0:.
        EXPECT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
        EXPECT_TRUE(FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false));
        // Saved before it is replaced below, since the destructor needs the earlier root.
        mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
        // The level's cache, where the particles' images lie where their materials name them.
        ResourceLocator::GetGlobal().SetCacheRoot("appdir:LocalCache.PS2/");
        SentryBotActor::SetSharedSeed(11);
    }
    ~SentryBotOnDiscTest() override
    {
        // The objects go first, then the references from loading, while the mounts are still in
        // place: the guards are members, so they are destroyed after this body.
        mDatabase->RemoveAllObjects();
        ReleaseAll(mLoaded);
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
        ModelSetBinding::ClearBoneValueCache();
    }

    // The disc's "SentryBot" loaded as a level's reference brings it in, and a bot of it made by its instance
    // class's name, placed, initialised and in the database.
    SentryBotActor* MakeDiscBot(const Vector3& at)
    {
        EXPECT_TRUE(LoadBinaryFile(PathString("entity/sentry_bots"), mDatabase, nullptr, &mLoaded, nullptr, nullptr));
        // Everything loaded is initialised before the resource is looked up and a bot is made from
        // it, so the bot does not start from resources that are still unprepared.
        for (CoreObject* object : mLoaded)
        {
            MsgInit loadedInit(nullptr, mDatabase);
            object->SendMessage(loadedInit);
        }
        auto* resource = RttiCast<SentryBotResource>(
            mDatabase->FindObject(&SentryBotResource::StaticClassDescriptor, String("SentryBot"), String(), true));
        EXPECT_NE(resource, nullptr);
        if (resource == nullptr)
        {
            return nullptr;
        }
        auto* bot = RttiCast<SentryBotActor>(resource->CreateInstance(mDatabase, false));
        EXPECT_NE(bot, nullptr);
        if (bot == nullptr)
        {
            return nullptr;
        }
        (void)bot->SetName(String("Sentry"));
        // Placed before its MsgInit, which takes the hover point from the position.
        bot->SetPlacement(at, Quaternion::Identity);
        MsgInit init(nullptr, mDatabase);
        bot->SendMessage(init);
        mDatabase->AddObject(bot);
        return bot;
    }

    // One step of an active effect as the particle manager takes it: emitters, new particles, the dead ones, the
    // modifiers, the bounds.
    static void Simulate(ParticleSystemInstance& effect, float dt)
    {
        if (!effect.IsActive())
        {
            return;
        }
        effect.Update(dt);
        ParticleSystemResource* resource = effect.GetResource();
        // These are called as plain functions on the resource and the effect's state. Their order
        // matters: new particles get their values before the dead are removed, and the modifiers
        // then work on those that remain.
        for (auto step : {&ParticleSystemResource::InitNewParticles, &ParticleSystemResource::KillDeadParticles,
                          &ParticleSystemResource::ApplyModifiers})
        {
            // Asked again before each step, because Update or an earlier step may have left the
            // effect inactive.
            if (effect.IsActive())
            {
                step(resource, effect.GetState());
            }
        }
        effect.UpdateBounds();
    }

    static void UpdateSmoke(SentryBotActor& bot, float seconds)
    {
        // Steps of 0.1 seconds: asking for 0.1 gives one step, asking for 5 gives about fifty.
        // Both smoke effects are dereferenced, so the bot must have both.
        for (float t = 0.0f; t < seconds; t += 0.1f)
        {
            Simulate(*bot.GetDamageLevel1Effect(), 0.1f);
            Simulate(*bot.GetDamageLevel2Effect(), 0.1f);
        }
    }

    // The two guards are declared first, so they are constructed before the constructor mounts
    // anything and destroyed after the other members.
    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    PathString mSavedRoot;
    // Filled by LoadBinaryFile and given back with ReleaseAll in the destructor.
    Array<CoreObject*> mLoaded;
};

// Checks that the names and references in the disc data lead to something real: bones in the
// model, separate smoke resources, the explosion and three sounds.
TEST_F(SentryBotOnDiscTest, DiscSentryBotFindsItsBonesSmokeExplosionAndSounds)
{
    SentryBotActor* bot = MakeDiscBot(Vector3(0.0f, 0.0f, 5.0f));
    ASSERT_NE(bot, nullptr);
    EXPECT_STREQ(bot->GetClassDescriptor()->GetName().GetText(), "SentryBotActor");
    SentryBotResource* resource = bot->GetSentryBotResource();
    ASSERT_NE(resource, nullptr);
    ModelSetBinding* binding = bot->GetBinding();
    ASSERT_NE(binding, nullptr);
    for (const char* bone : {"Censor_Bone", "Head_Bone", "Body_Bone", "Wing_Right", "Wing_Left"})
    {
        SCOPED_TRACE(bone);
        // FindBone answers with an index, so zero is a valid find and a negative value is not.
        EXPECT_GE(binding->FindBone(String(bone)), 0);
    }
    // Two smoke levels of their own, stopped until the bot is hurt; the explosion is the particles' burst.
    ASSERT_NE(resource->mDamageLevel1.Get(), nullptr);
    ASSERT_NE(resource->mDamageLevel2.Get(), nullptr);
    EXPECT_NE(resource->mDamageLevel1.Get(), resource->mDamageLevel2.Get());
    ASSERT_NE(resource->mExplosionParticles.Get(), nullptr);
    EXPECT_TRUE(resource->mExplosionParticles->GetName() == String("burst"));
    ASSERT_NE(bot->GetDamageLevel1Effect(), nullptr);
    ASSERT_NE(bot->GetDamageLevel2Effect(), nullptr);
    // One step first, so that a smoke wrongly started at initialisation would have had the chance
    // to show it.
    UpdateSmoke(*bot, 0.1f);
    EXPECT_FALSE(bot->GetDamageLevel1Effect()->IsEmitting());
    EXPECT_FALSE(bot->GetDamageLevel2Effect()->IsEmitting());
    ASSERT_NE(resource->mEngineSound.Get(), nullptr);
    ASSERT_NE(resource->mAccelerateSound.Get(), nullptr);
    ASSERT_NE(resource->mExplosionSound.Get(), nullptr);
    EXPECT_NE(bot->GetEngineSound(), nullptr);
    EXPECT_NE(bot->GetAccelerateSound(), nullptr);
    EXPECT_FLOAT_EQ(resource->mExplosionDamage, 60.0f);
}

// Takes the bot from full health to death in ten equal hits and checks the smoke after each. The
// bot's own Update is not called, so its health falls by the hits alone and not by burning out.
TEST_F(SentryBotOnDiscTest, DiscSentryBotSmokesThenExplodesWhenHit)
{
    StartedBlasts blasts;
    SentryBotActor* bot = MakeDiscBot(Vector3(2.0f, 1.0f, 4.0f));
    ASSERT_NE(bot, nullptr);
    ASSERT_NE(bot->GetDamageLevel1Effect(), nullptr);
    // A tenth of the bot's own maximum, so the steps fit whatever health the disc gives it.
    const float tenth = bot->GetMaxHealth() / 10.0f;
    // These two record that each smoke stage was really seen; without them, a bot that died too
    // early would skip those checks unnoticed.
    bool sawLevel1Only = false;
    bool sawLevel2 = false;
    for (int shot = 1; shot <= 10 && bot->IsAlive(); ++shot)
    {
        SCOPED_TRACE(shot);
        HitInfo hit;
        hit.mAmount = tenth;
        (void)bot->ReceiveHit(hit);
        if (!bot->IsAlive())
        {
            break;
        }
        // A stopped level-1 smoke runs on for its particles' life.
        UpdateSmoke(*bot, 5.0f);
        const float share = bot->GetHealth() / bot->GetMaxHealth();
        const bool level1 = bot->GetDamageLevel1Effect()->IsEmitting();
        const bool level2 = bot->GetDamageLevel2Effect()->IsEmitting();
        // The allowance covers rounding from repeated subtraction. Hits one and two leave 90 and
        // 80 % without smoke, hits three to five leave 70 to 50 % with light smoke, and from hit
        // six, at 40 %, the heavy smoke takes over.
        if (share > 0.7f + 1e-4f)
        {
            EXPECT_FALSE(level1 || level2);
        }
        else if (share > 0.4f + 1e-4f)
        {
            EXPECT_TRUE(level1);
            EXPECT_FALSE(level2);
            sawLevel1Only = sawLevel1Only || (level1 && !level2);
        }
        else
        {
            EXPECT_FALSE(level1);
            EXPECT_TRUE(level2);
            sawLevel2 = sawLevel2 || level2;
        }
    }
    EXPECT_TRUE(sawLevel1Only);
    EXPECT_TRUE(sawLevel2);
    ASSERT_FALSE(bot->IsAlive());
    ASSERT_EQ(blasts.mStarted.size(), 1u);
    EXPECT_FLOAT_EQ(blasts.mStarted[0].damage, 60.0f);
    EXPECT_EQ(blasts.mStarted[0].armourDamage, 0.0f);
    EXPECT_EQ(blasts.mStarted[0].centre, bot->GetPosition());
    // Death stops the heavy smoke too; one step is enough for it to report that it no longer
    // emits.
    UpdateSmoke(*bot, 0.1f);
    EXPECT_FALSE(bot->GetDamageLevel2Effect()->IsEmitting());

    // The burst is single-shot: the bot stays until it has burnt out.
    ParticleSystemInstance* explosion = bot->GetExplosionEffect();
    ASSERT_NE(explosion, nullptr);
    Simulate(*explosion, 0.05f);
    EXPECT_TRUE(explosion->IsActive());
    EXPECT_FALSE(bot->IsRemovable());
    // The limit of 100 steps, ten seconds, keeps an effect that never ends from hanging the test;
    // the ASSERT after the loop then reports it.
    for (int step = 0; step < 100 && explosion->IsActive(); ++step)
    {
        Simulate(*explosion, 0.1f);
    }
    ASSERT_FALSE(explosion->IsActive());
    EXPECT_TRUE(bot->IsRemovable());
}

} // namespace
