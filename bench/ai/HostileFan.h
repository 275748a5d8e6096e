#pragma once

#include "ai/AILibrary.h"
#include "ai/agents/AIManager.h"
#include "ai/squads/perception/AIFaction.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/services/AIManagerService.h"
#include "tests/ai/squads/perception/ScriptedPerceiver.h"

#include <cmath>
#include <cstdlib>
#include <deque>

// The scene of the perception benchmarks: a level of its own with the game's AI manager current and installed, the
// factions Blue and Red each the other's enemy, and a fan of Red soldiers within a perceiver's direct cone, 10 m and
// more out, each posting its sight and its sound as soldiers do. Header only, for the benchmarks beside it.
class HostileFan
{
public:
    template <typename T>
    Counted<T> Make(const char* className)
    {
        SendCreateCallback created(mDatabase);
        Counted<T> object(RttiCast<T>(ClassRegistry::CreateObjectByName(String(className), created)));
        if (!object)
        {
            std::abort();
        }
        return object;
    }

    explicit HostileFan(int hostiles)
    {
        static const bool registered = []
        {
            RegisterAI();
            ObjectReferenceTracker::Create();
            return true;
        }();
        (void)registered;
        mSaved.Assign(gGlobalContext);
        mDatabase = new ObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mManager = Make<AIManager>("AIManagerZor");
        AIManager::SetCurrent(mManager.Get());
        MsgInit init(nullptr, mDatabase);
        mManager->OnInit(init);
        mPrevious = AIManagerService::Install(mManager.Get());
        mBlue = Make<AIFaction>("AIFaction");
        mRed = Make<AIFaction>("AIFaction");
        mBlue->mEnemies.Add(mRed.Get());
        mRed->mEnemies.Add(mBlue.Get());
        for (int i = 0; i < hostiles; ++i)
        {
            perception_test::Thing& thing = mThings.emplace_back();
            thing.mFaction = mRed.Get();
            // A fan within the direct cone, 10 to 41 m out.
            const float angle = (static_cast<float>(i % 9) - 4.0f) * 0.08f;
            const float distance = 10.0f + static_cast<float>(i);
            thing.mPosition = Vector3(-std::sin(angle) * distance, std::cos(angle) * distance, 0.0f);
            thing.mEye = thing.mPosition + Vector3(0.0f, 0.0f, 1.6f);
            thing.mVelocity = Vector3(1.0f, 0.0f, 0.0f);
            thing.mTargetPoints = {thing.mPosition + Vector3(0.0f, 0.0f, 1.0f), thing.mEye};
            thing.mRangeMax = 60.0f;
            thing.mDanger = 0.5f;
            const AIObjectRef ref = perception_test::Things::Ref(thing);
            (void)mManager->GetStimuli().PostSight(thing.mPosition, thing.mVelocity, ref, 0, 0,
                                                   AIStimulus::kFlagSecond | AIStimulus::kFlagThird, -1.0f, 1.0f, 1.0f,
                                                   0.0f);
            (void)mManager->GetStimuli().PostSound(thing.mPosition, ref, 0, 0, AIStimulus::kFlagSecond, -1.0f, 0.1f,
                                                   0.0f, 60.0f, 0.0f);
        }
    }
    // Whoever holds objects of the level lets them go first (Release).
    ~HostileFan()
    {
        AIManagerService::Install(mPrevious);
        AIManager::SetCurrent(nullptr);
        mManager.Reset();
        mBlue.Reset();
        mRed.Reset();
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }
    HostileFan(const HostileFan&) = delete;
    HostileFan& operator=(const HostileFan&) = delete;

    AIManager& Manager() { return *mManager; }
    AIFaction* Blue() const { return mBlue.Get(); }
    AIFaction* Red() const { return mRed.Get(); }
    perception_test::Thing& Hostile(int index) { return mThings[size_t(index)]; }
    int HostileCount() const { return static_cast<int>(mThings.size()); }

private:
    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    Counted<AIManager> mManager;
    AIManagerService* mPrevious = nullptr;
    Counted<AIFaction> mBlue;
    Counted<AIFaction> mRed;
    std::deque<perception_test::Thing> mThings;
};
