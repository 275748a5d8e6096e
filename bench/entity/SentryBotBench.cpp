// Ten sentry bots hovering and firing in an empty room: each holds its primary fire and strafes in a slow circle, so
// every frame runs the whole flight (input, drift, hover steering or thrust, speed limit, recoil), the animation
// state, the sounds and stimuli, the late pass's banking and the free-flight mover's sweep through the collision
// world. One iteration is one frame of the ten: Update, LateUpdate and the mover's Update of each, on one thread. Ten
// bots that only hover (no controller) run in the same iterations, so that "ratio" (firing over hovering) holds
// however loaded the machine is. The target is the firing frame under 1 ms.

#include "base/math/Box.h"
#include "base/math/Quaternion.h"
#include "bench/entity/EntityBenchGameSystem.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "entity/EntityLibrary.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMover.h"
#include "entity/sentry/SentryBotActor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{

constexpr int kBots = 10;
constexpr float kDt = 1.0f / 30.0f;

using Clock = std::chrono::steady_clock;

// Holds the fire and strafes around a circle the bench turns each frame.
class CirclingController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(CirclingController)

public:
    ControlState& GetControlState() override { return mState; }
    const ControlState& GetConstControlState() const override { return mState; }
    void ResetControlState() override {}

    ControlState mState;
};

DROVMARK_DEFINE_CLASS(CirclingController, ActorControllerImp) {}

class SentryRoom
{
public:
    SentryRoom() : mSaved(gGlobalContext)
    {
        ObjectReferenceTracker::Reset();
        RegisterEntity();
        (void)ClassRegistry::RegisterClass(&CirclingController::StaticClassDescriptor);
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = &mWorld;
        mGame.mEntityManager =
            static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
        mPreviousGame = GameSystemService::Install(&mGame);
        // A floor and four walls 20 m apart, which the bots' sweeps test against and never reach.
        AddBox(Box(Vector3(-20.0f, -20.0f, -1.0f), Vector3(20.0f, 20.0f, 0.0f)));
        AddBox(Box(Vector3(-20.0f, -20.0f, 0.0f), Vector3(-19.0f, 20.0f, 10.0f)));
        AddBox(Box(Vector3(19.0f, -20.0f, 0.0f), Vector3(20.0f, 20.0f, 10.0f)));
        AddBox(Box(Vector3(-20.0f, -20.0f, 0.0f), Vector3(20.0f, -19.0f, 10.0f)));
        AddBox(Box(Vector3(-20.0f, 19.0f, 0.0f), Vector3(20.0f, 20.0f, 10.0f)));
        SendCreateCallback create(mDatabase);
        mResource.Reset(RttiCast<SentryBotResource>(
            ClassRegistry::CreateObject(&SentryBotResource::StaticClassDescriptor, create)));
        mDatabase->AddObject(mResource.Get());
        for (int i = 0; i < kBots; ++i)
        {
            mFiring.push_back(MakeBot(Vector3(-9.0f + 2.0f * float(i), -5.0f, 3.0f)));
            mControllers.push_back(GiveController(*mFiring.back()));
            mHovering.push_back(MakeBot(Vector3(-9.0f + 2.0f * float(i), 5.0f, 3.0f)));
        }
        mGame.mEntityManager->RebuildTree();
    }
    ~SentryRoom()
    {
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        for (Counted<CollisionInstance>& instance : mInstances)
        {
            mWorld.Remove(instance.Get());
        }
        GameSystemService::Install(mPreviousGame);
        gGlobalContext.Assign(mSaved);
        ObjectReferenceTracker::Destroy();
    }

    // One frame of the firing bots; their circle turns by the frame.
    void FireFrame()
    {
        mTime += kDt;
        mGame.mTime = mTime;
        for (CirclingController* controller : mControllers)
        {
            controller->mState.mStrafe = 3.0f * std::cos(mTime);
            controller->mState.mForward = 3.0f * std::sin(mTime);
            controller->mState.mMoveAux = 0.0f;
            controller->mState.mPrimaryFire.Write(true);
        }
        Frame(mFiring);
    }
    void HoverFrame() { Frame(mHovering); }

private:
    static void Frame(const std::vector<SentryBotActor*>& bots)
    {
        for (SentryBotActor* bot : bots)
        {
            bot->Update(kDt);
        }
        for (SentryBotActor* bot : bots)
        {
            bot->LateUpdate(kDt);
        }
        for (SentryBotActor* bot : bots)
        {
            if (ObjectMover* mover = bot->GetMover())
            {
                mover->Update(kDt);
            }
        }
    }

    SentryBotActor* MakeBot(const Vector3& at)
    {
        auto* bot = RttiCast<SentryBotActor>(mResource->CreateInstance(mDatabase, false));
        if (bot == nullptr)
        {
            std::abort();
        }
        bot->SetPlacement(at, Quaternion::Identity);
        MsgInit init(nullptr, mDatabase);
        bot->SendMessage(init);
        mDatabase->AddObject(bot);
        bot->OnMoved();
        return bot;
    }

    // The controller put on the bot's stack the way a checkpoint restores one.
    static CirclingController* GiveController(SentryBotActor& bot)
    {
        CheckpointStream stream;
        const int32_t count = 1;
        stream.WriteBytes(&count, sizeof count);
        stream.WriteString(String("Actor"));
        stream.WriteString(String("CirclingController"));
        const uint16_t kind = 7;
        const int32_t index = 0;
        stream.WriteBytes(&kind, sizeof kind);
        stream.WriteBytes(&index, sizeof index);
        stream.WriteString(String());
        stream.StartReading();
        if (!bot.GetControllers().Load(stream))
        {
            std::abort();
        }
        auto* controller = RttiCast<CirclingController>(bot.GetControllers().GetTop());
        if (controller == nullptr)
        {
            std::abort();
        }
        return controller;
    }

    void AddBox(const Box& box)
    {
        mBoxes.emplace_back(new CollisionResourceBox());
        mBoxes.back()->SetLocalBounds(box);
        mInstances.emplace_back(new CollisionInstance());
        mInstances.back()->SetResource(mBoxes.back().Get(), kAttributeReasonDefault);
        mInstances.back()->SetLocalTransform(Matrix4x4::Identity);
        mInstances.back()->SetChanged();
        mWorld.Add(mInstances.back().Get());
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    CollisionWorld mWorld;
    EntityBenchGameSystem mGame;
    GameSystemService* mPreviousGame = nullptr;
    Counted<SentryBotResource> mResource;
    std::vector<Counted<CollisionResourceBox>> mBoxes;
    std::vector<Counted<CollisionInstance>> mInstances;
    std::vector<SentryBotActor*> mFiring;
    std::vector<CirclingController*> mControllers;
    std::vector<SentryBotActor*> mHovering;
    float mTime = 0.0f;
};

void BM_TenSentryBotsHoveringAndFiring(benchmark::State& state)
{
    SentryRoom room;
    double firing = 0.0;
    double hovering = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        room.FireFrame();
        const Clock::time_point middle = Clock::now();
        room.HoverFrame();
        const Clock::time_point end = Clock::now();
        firing += std::chrono::duration<double, std::micro>(middle - start).count();
        hovering += std::chrono::duration<double, std::micro>(end - middle).count();
    }
    const double frames = double(state.iterations());
    state.counters["firing_us"] = firing / frames;
    state.counters["hovering_us"] = hovering / frames;
    state.counters["ratio"] = hovering > 0.0 ? firing / hovering : 0.0;
}

} // namespace

BENCHMARK(BM_TenSentryBotsHoveringAndFiring)->Unit(benchmark::kMicrosecond);
