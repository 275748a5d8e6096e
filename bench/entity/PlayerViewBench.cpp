// One local player's first-person view and its pad controller: each frame the controller reads a scripted pad that
// walks, turns and holds a fire button (its MsgUpdate), then the view runs its frame update (threat interval, stance,
// movement, sprint and stamina) for a plain actor without weapons, until the weapons and the humanoid's soldiers
// join it. One thread; the target for the view's share of a frame is under 50 us.

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "entity/Actor.h"
#include "entity/EntityFlags.h"
#include "entity/EntityLibrary.h"
#include "entity/JoystickControllerPlayerImp.h"
#include "entity/view/FirstPerson.h"
#include "tests/support/RecordingServices.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr float kDt = 1.0f / 30.0f;

class PlayerLevel
{
public:
    PlayerLevel() : mSaved(gGlobalContext)
    {
        RegisterEntity();
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
        mServices = std::make_unique<RecordingServices>();
        mServices->mGameSystem.mProfiles[0] = &mProfile;
        // The pad walks forward and to the right, turns and holds the primary fire button.
        mServices->mPadManager.mPads[0].mReadings = {ScriptedPad::Make(0.5f, -0.8f, -0.6f, 0.2f, {PadKeys::kR1})};

        AddToDatabaseCallback callback(mDatabase);
        mActor = RttiCast<Actor>(ClassRegistry::CreateObject(&Actor::StaticClassDescriptor, callback));
        mActor->SetFlags(kEntityPlayer | kEntityLocalPlayer | kEntityVelnir);
        MsgInit actorInit(nullptr, mDatabase);
        mActor->SendMessage(actorInit);
        mView = RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback));
        mServices->mGameSystem.mPlayers.push_back({mActor, mView});
        mView->SetOwner(mActor);
        MsgInit viewInit(nullptr, mDatabase);
        mView->SendMessage(viewInit);
        mPad = mView->GetControllers().GetTop();
    }
    ~PlayerLevel()
    {
        delete mDatabase;
        mServices.reset();
        gGlobalContext.Assign(mSaved);
        ClassRegistry::Destroy();
    }

    void Frame()
    {
        mUpdate.mTime += kDt;
        mUpdate.mDelta = kDt;
        mServices->mPadManager.mPads[0].mNext = 0;
        mPad->SendMessage(mUpdate);
        mView->Update(kDt);
        mServices->mTranscript.Clear();
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    std::unique_ptr<RecordingServices> mServices;
    RecordingPlayerProfile mProfile;
    Actor* mActor = nullptr;
    FirstPerson* mView = nullptr;
    ActorControllerImp* mPad = nullptr;
    MsgUpdate mUpdate;
};

void PlayerViewFrame(benchmark::State& state)
{
    PlayerLevel level;
    for (auto _ : state)
    {
        level.Frame();
    }
    state.SetLabel("one player's pad controller and view update, one thread");
}
BENCHMARK(PlayerViewFrame)->Unit(benchmark::kMicrosecond);

} // namespace
