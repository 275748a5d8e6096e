/*
 * Runs one frame of the game in three calls that come in order. The begin waits for the display's
 * field counter and turns the elapsed fields into whole steps. The update moves the clock on by
 * those steps, walks the level's systems in a fixed sequence and draws the players' views. The end
 * places the sound listener, advances the sound fades, and sends and presents the picture. They
 * share the clock, the update mask, which the update stores and the end reads back, and an array
 * of per-player views kept as long as the player count. On the first frame the begin also
 * preloads, with an update and an end of its own.
 */
#include "game/system/GameSystem.h"

#include "ai/agents/AIManager.h"
#include "base/files/FileModuleClient.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/DmaWait.h"
#include "base/system/Report.h"
#include "base/system/Timer.h"
#include "collision/physics/PhysicsWorld.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/LoadProgress.h"
#include "core/script/ScriptContext.h"
#include "core/script/ScriptMessage.h"
#include "core/streaming/StreamingManager.h"
#include "effects/game/AmbientSoundZone.h"
#include "effects/game/GameEffect.h"
#include "effects/game/MuzzleFlash.h"
#include "effects/sky/SkyScene.h"
#include "entity/actor/Actor.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/JoystickControllerPlayerImp.h"
#include "entity/core/DrawableEntity.h"
#include "entity/core/Entity.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/services/CameraManagerService.h"
#include "entity/view/FirstPerson.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/input/PadManager.h"
#include "game/input/RumbleManager.h"
#include "game/system/GameFrame.h"
#include "game/system/GameFrameHooks.h"
#include "game/system/GameFrameTrace.h"
#include "game/system/LoadingScreen.h"
#include "game/system/MenuHooks.h"
#include "host/system/HostSystem.h"
#include "level/cameras/Camera.h"
#include "level/cameras/CameraManager.h"
#include "level/cutscenes/CutSceneInterface.h"
#include "level/objects/CountdownTimer.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/GeometryObject.h"
#include "render/core/HwRenderer.h"
#include "render/material/RenderZone.h"
#include "render/texture/Texture.h"
#include "sound/HwSoundDevice.h"
#include "sound/ReverbZone.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include "sound/UsbKeyboard.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/damage/BulletTrails.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/damage/HitQueue.h"
#include "weapons/damage/ImpactEffects.h"
#include "weapons/triggers/TriggerManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// The opaque black the frame is cleared to.
constexpr uint32_t kClearColour = 0xFF000000u;
// The load-progress range the first frame's preload covers: the level start left the bar at 0.3.
constexpr float kPreStreamStart = 0.3f;
constexpr float kPreStreamEnd = 1.0f;
// The preload's waits, in milliseconds: the streaming manager's advance while it is busy, the pause between two
// advances and the longest a Finish may take before the loop asks again.
constexpr uint32_t kPreStreamAdvanceMs = 10;
// This pause is slept in full between two advances, so it is also how long the network and
// notification hooks wait for their next call while the streaming manager is busy.
constexpr uint32_t kPreStreamPauseMs = 100;
constexpr uint32_t kPreStreamFinishMs = 100;
// The file module's streaming mode while the preload runs.
constexpr uint32_t kStreamingModeOn = 1;
constexpr uint32_t kStreamingModeOff = 0;
// Below this size a time step counts as zero for the sound listener: its floating-point exponent is at most -80.
constexpr float kSmallestListenerStep = 0x1p-80f;
// The physics world is stepped at most this often in one frame; a time scale that asks for more (it would take
// longer than the frame itself) is cut to it, with a report.
constexpr int kMostPhysicsStepsPerFrame = 1024;
// A vertical blank is due every field; a second without one is a hang.
constexpr uint64_t kLongestFieldWait = 1000 * kTicksPerMs;

// The MsgUpdate of a frame: the step count, the time and the time step in milliseconds (truncated, and clamped to the
// int range as scripts' numbers are) and in seconds.
void FillUpdateMessage(MsgUpdate& message, int32_t stepCount, float time, float timeStep)
{
    message.mTargetDatabase = gGlobalContext.mDatabase;
    message.mCounter = stepCount;
    // The milliseconds are cut, not carried over: a step of 1/30 s gives mDeltaMs 33, and thirty
    // of them add up to 990 while mTimeMs has moved by about 1000. Code that needs an exact total
    // has to read the time, not sum the deltas.
    message.mTimeMs = ScriptNumberToInt(double(time * 1000.0f));
    message.mTime = time;
    message.mDeltaMs = ScriptNumberToInt(double(timeStep * 1000.0f));
    message.mDelta = timeStep;
}

// Delivers the message to every object of the class in the world database.
void SendToClass(MsgBase& message, ClassDescriptor* objectClass)
{
    if (gGlobalContext.mDatabase != nullptr)
    {
        (void)gGlobalContext.mDatabase->SendMessageToClass(message, objectClass);
    }
}

// A level may lack the manager a message is meant for, so null is accepted here and the callers
// pass their pointers unchecked.
void SendToObject(MsgBase& message, CoreObject* object)
{
    if (object != nullptr)
    {
        (void)object->SendMessage(message);
    }
}

// One tick is two fields, which is why InitTimer makes a step two field periods long; the two must
// change together or game time drifts from the display. The division drops an odd field: a counter
// going from 120 to 123 takes the tick from 60 to 61, one step, and the field left over counts
// towards the next tick.
uint32_t ReadFieldTick()
{
    return HwRenderer::GetFrameState().mFieldCounter / 2;
}
} // namespace

// Counts by repeated subtraction, the way the steps themselves use up the time: a dt of two and a
// half sub-steps gives 2, and the half is dropped. A dt shorter than one sub-step, negative or not
// a number gives 0, since the comparison is written to fail for all of them.
int GameSystem::CountPhysicsSteps(float dt)
{
    if (!(dt >= PhysicsWorld::kSubStep))
    {
        return 0;
    }
    int steps = 0;
    float left = dt;
    // The limit also ends the loop for an infinite dt, or one so large that taking a sub-step off
    // no longer changes the float.
    while (left >= PhysicsWorld::kSubStep && steps < kMostPhysicsStepsPerFrame)
    {
        left -= PhysicsWorld::kSubStep;
        ++steps;
    }
    return steps;
}

// Starts from the whole target and moves one edge per split, so a single view keeps all of it. For
// a 640 by 448 target, two views get the rows 0 to 224 and 224 to 448 at full width. With three or
// four, indices 0 and 1 are the upper left and right quarters, 2 and 3 the lower ones; with three,
// the lower right quarter stays unused.
IntRect GameSystem::ComputePlayerViewport(const IntRect& target, int viewCount, int index)
{
    IntRect viewport = target;
    const int32_t middleX = (target.mX0 + target.mX1) / 2;
    const int32_t middleY = (target.mY0 + target.mY1) / 2;
    if (viewCount == 2)
    {
        (index == 0 ? viewport.mY1 : viewport.mY0) = middleY;
    }
    else if (viewCount >= 3)
    {
        (index <= 1 ? viewport.mY1 : viewport.mY0) = middleY;
        (index % 2 == 0 ? viewport.mX1 : viewport.mX0) = middleX;
    }
    return viewport;
}

// Puts the clock at the start of a level. The frame count of 1 is what makes the next BeginFrame
// run the preload, and the step count of 0 keeps the stepped part of Update from running until
// BeginFrame has measured a frame.
void GameSystem::InitTimer()
{
    mClock.mStepLength = 2.0f * HwRenderer::GetFrameState().mFieldPeriod;
    mClock.mTimeScale = 1.0f;
    mClock.mTime = 0.0f;
    mClock.mStepCount = 1;
    mClock.mFrameCount = 1;
    mClock.mStepsThisFrame = 0;
    mClock.mTick = ReadFieldTick();
    mClock.mLastTick = mClock.mTick;
    gGlobalContext.mTime = 0.0f;
}

// BeginFrame takes mTick as the end of the previous frame, so moving it to the present forgets the
// fields that have passed. After a wait of 300 fields the next frame would otherwise see 150 ticks
// and run at its maximum step count.
void GameSystem::SkipElapsedFields()
{
    mClock.mTick = ReadFieldTick();
}

void GameSystem::BeginFrame()
{
    // Read before PreStream can run: its EndFrame raises the frame count to 2, so the preload
    // happens once after each InitTimer.
    const bool first = mClock.mFrameCount == 1;
    mClock.mLastTick = mClock.mTick;
    const uint64_t start = UpdateTicks();
    for (;;)
    {
        mClock.mTick = ReadFieldTick();
        // Unsigned: the field counter may wrap between two frames.
        const uint32_t ticks = mClock.mTick - mClock.mLastTick;
        // Ticks above the maximum are lost, not owed, because mTick already stands at the present:
        // 5 ticks with a maximum of 2 give 2 steps, and the game runs slower than the clock on the
        // wall. The inner max keeps a maximum of 0 or less from holding the steps at 0, which
        // would keep this loop waiting until the halt below.
        mClock.mStepsThisFrame = int32_t(std::min<uint32_t>(ticks, uint32_t(std::max(mMaximumStepsPerFrame, 1))));
        if (mClock.mStepsThisFrame >= 1)
        {
            break;
        }
        HostPoll();
        if (UpdateTicks() - start > kLongestFieldWait)
        {
            HaltOnHardwareTimeout("VBLANK");
        }
    }
    GameFrameTrace::Record("BeginFrame");
    if (first)
    {
        PreStream(kPreStreamStart, kPreStreamEnd);
    }
}

// Advances the clock, simulates, then draws, as far as the mask allows. The clock moves whatever
// the mask holds, so each call spends the steps BeginFrame measured; the preload's call and the
// first frame's own call both spend the same count. Returns true once the level has finished and
// its fade is over.
bool GameSystem::Update(UpdateMask mask)
{
    // Kept because DrawScene, DrawPlayerView and EndFrame take no mask and test this one.
    mUpdateMask = mask;
    const int32_t steps = mClock.mStepsThisFrame;
    mClock.mStepCount += steps;
    // With a step of 1/30 s, 2 steps at a time scale of 0.5 add 1/30 s to the time, while the step
    // count still rises by 2. The step count therefore measures display time and mTime measures
    // game time.
    mClock.mTime += float(steps) * mClock.mStepLength * mClock.mTimeScale;
    gGlobalContext.mTime = mClock.mTime;
    const float time = mClock.mTime;

    MsgUpdate message;
    FillUpdateMessage(message, mClock.mStepCount, time, float(steps) * mClock.mStepLength * mClock.mTimeScale);
    MsgUpdate unscaled;
    FillUpdateMessage(unscaled, mClock.mStepCount, time, float(steps) * mClock.mStepLength);
    // This is the scaled step. What is passed dt or the first message slows down with the time
    // scale and stands still at 0; the fading alone is given the unscaled one.
    const float dt = message.mDelta;
    const GameFrameHooks& hooks = GetGameFrameHooks();
    const int players = GetPlayerCount();
    EntityManager* entities = GetEntityManager();
    ScriptMessageQueue* scriptMessages = GetScriptMessageQueue();

    // The numbered stages up to 15 need time to have passed. Those from 16 on, in the block after
    // this one, run on any simulating update, even one of 0 steps.
    if ((mask & kUpdateSimulate) != 0 && steps > 0)
    {
        // 1. Each view's HUD state of the frame (never its control state: the button history must stay).
        for (int i = 0; i < players; ++i)
        {
            if (CoreObject* view = GetPlayerEntry(i).mView)
            {
                GameFrameTrace::Record("HudState::Reset");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    firstPerson->GetHudState()->Reset();
                }
            }
        }
        // 2.
        GameFrameTrace::Record("ActivateSpawnedObjects");
        ActivateSpawnedObjects();
        // 3.
        if (hooks.mNotificationsUpdate != nullptr)
        {
            GameFrameTrace::Record("InGameNotifications::Update");
            hooks.mNotificationsUpdate(time);
        }
        if (hooks.mVoiceUpdate != nullptr)
        {
            GameFrameTrace::Record("VoiceChat::Update");
            hooks.mVoiceUpdate(time);
        }
        // 4.
        GameFrameTrace::Record("CutSceneInterface::Update");
        if (mCutSceneInterface)
        {
            mCutSceneInterface->Update(message);
        }
        // 5. The delivered messages are released by the queue's own update.
        if (scriptMessages != nullptr)
        {
            GameFrameTrace::Record("ScriptMessageQueue::Update");
            scriptMessages->Update(dt);
        }
        // 6.
        GameFrameTrace::Record("CountdownTimer::UpdateAll");
        CountdownTimer::UpdateAll(dt);
        // 7.
        GameFrameTrace::Record("UpdateLevelScripts");
        UpdateLevelScripts();
        // The messages the scripts' update had ready are released once it has read them.
        if (scriptMessages != nullptr)
        {
            GameFrameTrace::Record("ScriptMessageQueue::ClearReadyMessages");
            scriptMessages->ClearReadyMessages();
        }
        // 8. The controllers read their input.
        GameFrameTrace::Record("MsgUpdate to ActorControllerImp");
        // Sent ahead of the entity pass, so that the entities are updated with the input of this
        // frame and not of the one before.
        SendToClass(message, &ActorControllerImp::StaticClassDescriptor);
        // 9.
        if (entities != nullptr)
        {
            GameFrameTrace::Record("EntityManager::UpdatePass");
            entities->UpdatePass(dt);
        }
        for (int i = 0; i < players; ++i)
        {
            if (CoreObject* view = GetPlayerEntry(i).mView)
            {
                GameFrameTrace::Record("FirstPerson::Update");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    firstPerson->Update(dt);
                }
            }
        }
        // 10. Whole sub-steps only; the rest of the frame's time is not simulated by the physics world.
        if (PhysicsWorld* physics = PhysicsWorld::Find(gGlobalContext.mDatabase))
        {
            const int physicsSteps = CountPhysicsSteps(dt);
            if (physicsSteps == kMostPhysicsStepsPerFrame)
            {
                // Reported when the count reaches the limit, so a frame that needs exactly that
                // many steps is reported too.
                ReportUnder("GameSystem", "A frame of %g s is simulated as %d physics steps", double(dt),
                            kMostPhysicsStepsPerFrame);
            }
            for (int i = 0; i < physicsSteps; ++i)
            {
                GameFrameTrace::Record("PhysicsWorld::Step");
                physics->Step(PhysicsWorld::kSubStep);
            }
        }
        // 11.
        if (entities != nullptr)
        {
            GameFrameTrace::Record("EntityManager::PhaseZeroPass");
            // The entities' phase zero and the views' come after the physics steps, so they work
            // with the places the bodies have reached in this frame. The update pass above ran
            // before them.
            entities->PhaseZeroPass(dt);
        }
        for (int i = 0; i < players; ++i)
        {
            if (CoreObject* view = GetPlayerEntry(i).mView)
            {
                GameFrameTrace::Record("FirstPerson::UpdatePhase 0");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    firstPerson->UpdatePhase(0, dt);
                }
            }
        }
        // 12.
        if (entities != nullptr)
        {
            GameFrameTrace::Record("EntityManager::LatePass");
            entities->LatePass(dt);
        }
        GameFrameTrace::Record("ObjectMoverManager::Update");
        if (ObjectMoverManager* movers = GetObjectMoverManager())
        {
            movers->Update(dt);
        }
        if (hooks.mWriteLocalStates != nullptr)
        {
            GameFrameTrace::Record("NetworkActorTable::WriteLocalStates");
            hooks.mWriteLocalStates();
        }
        // 13.
        if (entities != nullptr)
        {
            GameFrameTrace::Record("EntityManager::PostPass");
            entities->PostPass(dt);
        }
        for (int i = 0; i < players; ++i)
        {
            if (GetPlayerEntry(i).mView != nullptr)
            {
                GameFrameTrace::Record("FirstPerson::PostUpdate");
                if (auto* firstPerson = RttiCast<FirstPerson>(GetPlayerEntry(i).mView))
                {
                    firstPerson->PostUpdate(dt);
                }
            }
        }
        GameFrameTrace::Record("MsgUpdate to WeaponFunctionInstance");
        SendToClass(message, &WeaponFunctionInstance::StaticClassDescriptor);
        GameFrameTrace::Record("BulletTrails::UpdateAll");
        BulletTrails::UpdateAll(dt);
        GameFrameTrace::Record("ImpactEffects::Update");
        ImpactEffects::Instance().Update();
        GameFrameTrace::Record("UpdateExplosionBlasts");
        UpdateExplosionBlasts(dt);
        // 14.
        GameFrameTrace::Record("TriggerManager::Update");
        if (TriggerManager* triggers = TriggerManager::GetCurrent())
        {
            triggers->Update(dt);
        }
        GameFrameTrace::Record("DeliverQueuedHits");
        // Delivered after the weapon functions, the trails, the explosions and the triggers have
        // been updated, so that hits they queue land in this frame. The AI's update follows and
        // meets the results.
        HitQueue::Instance().DeliverQueuedHits();
        // 15.
        if (AIManager* ai = AIManager::Get())
        {
            GameFrameTrace::Record("AIManager::UpdateWorld");
            ai->UpdateWorld(time);
        }
    }

    if ((mask & kUpdateSimulate) != 0)
    {
        // 16.
        GameFrameTrace::Record("GameEffects::Update");
        // The current world's manager, as for the physics world: a frame may run before the level's start found it.
        if (gGlobalContext.mDatabase != nullptr)
        {
            if (auto* effects = static_cast<GameEffectManager*>(
                    gGlobalContext.mDatabase->FindManagerOfClass(&GameEffectManager::StaticClassDescriptor)))
            {
                effects->ForEachEffect(dt);
            }
        }
        // 17 to 19.
        for (int i = 0; i < players; ++i)
        {
            if (CoreObject* view = GetPlayerEntry(i).mView)
            {
                GameFrameTrace::Record("FirstPerson::UpdatePhase 3");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    // The order of the four calls matters: the view is updated before the HUD and
                    // the screen effects, and all of them before the drawing below reads the
                    // camera's matrix, field of view and near plane.
                    firstPerson->UpdatePhase(3, dt);
                }
                GameFrameTrace::Record("FirstPerson::UpdateView");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    firstPerson->UpdateView(dt);
                }
                GameFrameTrace::Record("FirstPerson::UpdateHud");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    firstPerson->UpdateHud(message);
                }
                GameFrameTrace::Record("FirstPerson::UpdateScreenEffects");
                if (auto* firstPerson = RttiCast<FirstPerson>(view))
                {
                    // The screen effects write into the player's post-processing state before
                    // UpdatePostProcess runs further down, so GetPostProcessState creates the
                    // state if this is the view's first frame.
                    firstPerson->UpdateScreenEffects(GetPostProcessState(view));
                }
            }
        }
        // 20.
        GameFrameTrace::Record("RumbleManager::Update");
        if (mRumbleManager != nullptr)
        {
            mRumbleManager->Update(dt);
        }
        // 21, 22.
        if (entities != nullptr)
        {
            GameFrameTrace::Record("EntityManager::ViewPass");
            entities->ViewPass(dt);
            GameFrameTrace::Record("EntityManager::FinalPhasePass");
            entities->FinalPhasePass(dt);
        }
        // 23.
        GameFrameTrace::Record("MsgUpdate to MuzzleFlashInstance");
        SendToClass(message, &MuzzleFlashInstance::StaticClassDescriptor);
        GameFrameTrace::Record("UsbKeyboard::Poll");
        if (UsbKeyboard* keyboard = PadManager::GetInstance().GetKeyboard())
        {
            // The events are the on-screen keyboard's, which reads them itself; the frame only drains them.
            keyboard->Update();
            for (const KeyEvent* event = keyboard->FirstEvent(); event != nullptr; event = keyboard->NextEvent())
            {
            }
        }
        GameFrameTrace::Record("SkyScene::Update");
        if (mSkyScene != nullptr)
        {
            mSkyScene->Update(message);
        }
        GameFrameTrace::Record("UpdateFading");
        // The unscaled step keeps a fade running while the time scale slows or stops the game. The
        // end of a level waits for IsFadingDone, so a fade bound to the scaled time would hold the
        // level open at a scale of 0.
        UpdateFading(unscaled.mDelta);
        GameFrameTrace::Record("PostProcessState::Update");
        UpdatePostProcess(message);
        GameFrameTrace::Record("UpdateSubtitles");
        UpdateSubtitles(message.mDelta);
        GameFrameTrace::Record("MsgUpdate to zones, cameras, textures, geometry");
        SendToObject(message, mRenderZoneManager);
        SendToObject(message, GetCameraManager());
        SendToClass(message, &Texture::StaticClassDescriptor);
        SendToClass(message, &GeometryObject::StaticClassDescriptor);
    }

    DrawScene();

    // An aborted game draws no views.
    const bool aborted = mGamePlayInfo.Get() != nullptr && mGamePlayInfo->GetAbortGame();
    // The views follow the player count here as well, since an update without the simulate bit
    // does not pass through UpdatePostProcess, which sizes them too.
    mPlayerViews.Resize(std::max(players, 0));
    bool firstView = true;
    for (int i = 0; !aborted && i < players; ++i)
    {
        PlayerView& view = mPlayerViews[i];
        // A viewed player is drawn from its first-person view's matrix, which the view's update places.
        if (auto* firstPerson = RttiCast<FirstPerson>(GetPlayerEntry(i).mView))
        {
            view.mHasCamera = true;
            view.mCamera.mTransform = firstPerson->GetCameraWorldMatrix();
            view.mCamera.mFieldOfView = firstPerson->GetCameraFieldOfView();
            view.mCamera.mNear = firstPerson->GetCameraNearPlane();
            view.mFirstPerson = firstPerson;
        }
        else
        {
            // mHasCamera and mCamera are left as they are, so an entry that already had a camera
            // is still drawn from it, but without hands, HUD or a hidden body.
            view.mFirstPerson = nullptr;
        }
        if (view.mHasCamera)
        {
            const PlayerEntry* entry = mGamePlayInfo.Get() != nullptr ? mGamePlayInfo->GetPlayer(i) : nullptr;
            CoreObject* camera = entry != nullptr ? entry->mCamera.Get() : nullptr;
            view.mPlayerCamera = camera != nullptr ? RttiCast<Camera>(camera) : nullptr;
            view.mPadPort = FindPadPort(GetPlayerEntry(i));
            DrawPlayerView(message, view, firstView);
            firstView = false;
        }
    }

    if ((mask & kUpdateSimulate) != 0)
    {
        GameFrameTrace::Record("CacheResources");
        (void)CacheResources(message);
    }
    return mLevelFinished && IsFadingDone();
}

// Opens the picture and clears it. The mask is tested first in each condition, so the renderer is
// not touched for a stage the mask leaves out, and the trace records a stage only when it took
// effect.
void GameSystem::DrawScene()
{
    if ((mUpdateMask & kUpdateDrawScene) != 0 && GameFrame::Begin())
    {
        GameFrameTrace::Record("Renderer::BeginFrame");
    }
    if ((mUpdateMask & kUpdateClear) != 0 && GameFrame::Clear(kClearColour))
    {
        GameFrameTrace::Record("Renderer::Clear");
    }
}

// Gathered anew for each view drawn, from the globals and this object's managers, so it follows a
// change of world. The lighting manager is looked up in the current database and may be missing;
// users have to test for null.
GameViewWorld GameSystem::GetViewWorld() const
{
    GameViewWorld world;
    world.mDatabase = gGlobalContext.mDatabase;
    world.mVisibility = gGlobalContext.mVisibilitySystem;
    world.mQueue = gGlobalContext.mRenderQueue;
    world.mRenderZones = mRenderZoneManager;
    world.mSkyScene = mSkyScene;
    if (world.mDatabase != nullptr)
    {
        world.mLighting =
            static_cast<LightingManager*>(world.mDatabase->FindManagerOfClass(&LightingManager::StaticClassDescriptor));
    }
    return world;
}

void GameSystem::UpdatePostProcess(const MsgUpdate& message)
{
    const int players = GetPlayerCount();
    mPlayerViews.Resize(std::max(players, 0));
    for (int i = 0; i < players; ++i)
    {
        PlayerView& view = mPlayerViews[i];
        if (GetPlayerEntry(i).mView == nullptr)
        {
            // A player who loses the view also loses the post-processing state, so a later view
            // starts from a fresh one and not from the effects of the old.
            view.mPostProcess.reset();
            continue;
        }
        if (view.mPostProcess == nullptr)
        {
            view.mPostProcess = std::make_unique<PostProcessState>();
        }
        view.mPostProcess->Update(message);
    }
}

// The first pad controller in the view's stack decides. The result is -1 when there is no
// first-person view or no such controller, and DrawPlayerView then leaves the rumble alone.
int GameSystem::FindPadPort(const GamePlayerEntry& entry)
{
    // The pad controller drives the player's view, which hands the control state on to the actor.
    auto* view = RttiCast<FirstPerson>(entry.mView);
    if (view == nullptr)
    {
        return -1;
    }
    ControllerStack& controllers = view->GetControllers();
    for (int i = 0; i < controllers.GetCount(); ++i)
    {
        if (auto* pad = RttiCast<JoystickControllerPlayerImp>(controllers.GetController(i)))
        {
            return pad->GetPort();
        }
    }
    return -1;
}

// Draws one player's part of the picture. Outside an open frame it returns at once, as in the
// preload's update, whose mask has no drawing bits. The view is prepared and its camera made
// active before the mask's player-view bit is tested, so both stay current even when the views are
// not drawn.
void GameSystem::DrawPlayerView(const MsgUpdate& message, PlayerView& view, bool firstView)
{
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised() || !renderer->IsInFrame())
    {
        return;
    }
    // The first view relies on the clear DrawScene made; each later one would otherwise be tested
    // against the depth left by the view before it.
    if (!firstView)
    {
        GameFrameTrace::Record("ClearDepth");
        renderer->Clear(0, kClearColour, 1, 1.0f);
    }
    GameFrameTrace::Record("PrepareView");
    const GameViewWorld world = GetViewWorld();
    view.mView.Prepare(message, view.mCamera, view.mViewport, world);
    GameFrameTrace::Record("CameraManager::SetActiveCamera");
    if (CameraManager* cameras = GetCameraManager())
    {
        cameras->SetActiveCamera(view.mPlayerCamera);
    }
    view.mView.SetCamera(view.mViewport);
    if ((mUpdateMask & kUpdatePlayerViews) == 0)
    {
        return;
    }
    const GameFrameHooks& hooks = GetGameFrameHooks();
    GameFrameTrace::Record("RumbleManager::ApplyToPort");
    if (mRumbleManager != nullptr && view.mPadPort >= 0)
    {
        // The camera stands where the player's view is.
        const Matrix4x4& camera = view.mCamera.mTransform;
        mRumbleManager->ApplyToPort(view.mPadPort, camera.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)));
    }
    GameFrameTrace::Record("DrawSky");
    view.mView.DrawSky(world);
    GameFrameTrace::Record("DrawWorld");
    {
        // The player's own body stands around his eye: drawn in his view it would cover it (its head's two-sided faces
        // enclose the camera). It stays visible to everything else, the other players' views among them.
        Actor* body = view.mFirstPerson != nullptr ? view.mFirstPerson->GetOwner() : nullptr;
        // Noted only for a body that was visible, so one hidden for another reason is not switched
        // on again after the drawing.
        const bool hidden = body != nullptr && body->IsVisible();
        if (hidden)
        {
            body->SetVisible(false);
        }
        view.mView.DrawWorld(world);
        if (hidden)
        {
            body->SetVisible(true);
            // Hidden, the body was passed over when the world's drawables took their lights; the hands are lit by its
            // lighting record, so it takes this view's lights all the same.
            if (world.mLighting != nullptr && body->GetDrawable() != nullptr)
            {
                world.mLighting->LightDrawable(body->GetDrawable());
            }
        }
    }
    if (hooks.mNotificationsDrawView != nullptr)
    {
        hooks.mNotificationsDrawView();
    }
    GameFrameTrace::Record("DrawFirstPersonView");
    if (view.mFirstPerson != nullptr)
    {
        // The hands draw in the fog of the render zone at the eye, which the world's drawing has set.
        GameFrameTrace::Record("FirstPerson::DrawHands");
        view.mFirstPerson->DrawHands(&view.mView.GetRenderView());
    }
    GameFrameTrace::Record("DrawExtraViews");
    GameFrameTrace::Record("PostProcessState::Draw");
    if (view.mPostProcess != nullptr)
    {
        view.mPostProcess->Draw();
    }
    if (hooks.mNotificationsUpdateNotices != nullptr)
    {
        hooks.mNotificationsUpdateNotices(message.mDelta);
    }
    if ((mUpdateMask & kUpdatePresent) != 0)
    {
        if (hooks.mNotificationsDrawNotices != nullptr)
        {
            hooks.mNotificationsDrawNotices();
        }
        if (hooks.mDrawOnlineHud != nullptr)
        {
            hooks.mDrawOnlineHud(message.mDelta);
        }
    }
    GameFrameTrace::Record("PlayerHud::Draw");
    if (const PlayerHudHooks& hud = GetPlayerHudHooks();
        hud.mDraw != nullptr && view.mFirstPerson != nullptr && view.mFirstPerson->GetPlayerHud() != nullptr)
    {
        hud.mDraw(view.mFirstPerson->GetPlayerHud(), message.mDelta);
    }
    GameFrameTrace::Record("DrawSubtitles");
    DrawSubtitles(view.mViewport);
}

// Divides the render target among the players who have a view; the others are not counted and keep
// their old rectangle. The frame itself only reads the rectangles, so this has to be called again
// when a player gains or loses a view.
void GameSystem::SetupPlayerViewports()
{
    const int players = GetPlayerCount();
    mPlayerViews.Resize(std::max(players, 0));
    int viewCount = 0;
    for (int i = 0; i < players; ++i)
    {
        viewCount += GetPlayerEntry(i).mView != nullptr ? 1 : 0;
    }
    const IntRect target = HwRenderer::Get()->GetRenderTargetRect();
    for (int i = 0; i < players; ++i)
    {
        if (GetPlayerEntry(i).mView != nullptr)
        {
            mPlayerViews[i].mViewport = ComputePlayerViewport(target, viewCount, i);
        }
    }
}

// Gives null for an index outside the players. The pointer goes into mPlayerViews, which this and
// other methods resize, so it should not be kept across a change of the player count.
GameSystem::PlayerView* GameSystem::GetPlayerView(int index)
{
    if (index < 0 || index >= GetPlayerCount())
    {
        return nullptr;
    }
    mPlayerViews.Resize(GetPlayerCount());
    return &mPlayerViews[index];
}

// Finds the player by comparing view pointers and creates the state on first use. Null comes back
// for a null view, which would otherwise match a player without one, and for a view no player
// holds.
PostProcessState* GameSystem::GetPostProcessState(CoreObject* view)
{
    if (view == nullptr)
    {
        return nullptr;
    }
    for (int i = 0; i < GetPlayerCount(); ++i)
    {
        if (GetPlayerEntry(i).mView == view)
        {
            PlayerView* entry = GetPlayerView(i);
            if (entry->mPostProcess == nullptr)
            {
                entry->mPostProcess = std::make_unique<PostProcessState>();
            }
            return entry->mPostProcess.get();
        }
    }
    return nullptr;
}

// Closes the frame Update has run. It depends on the mask and the steps Update left behind and
// builds its message from the same clock, so the sound side sees the same time step as the
// simulation.
void GameSystem::EndFrame()
{
    const bool finished = mLevelFinished && IsFadingDone();
    if (finished)
    {
        GameFrameTrace::Record("GameSoundPlayer::StopGroups");
        // Everything but the music stops with the level; the music plays on over its end.
        mSoundPlayer->StopGroups(7);
    }
    MsgUpdate message;
    FillUpdateMessage(message, mClock.mStepCount, mClock.mTime,
                      float(mClock.mStepsThisFrame) * mClock.mStepLength * mClock.mTimeScale);
    const float dt = message.mDelta;

    // The listener stands still at its place while no time passes.
    if (std::fabs(dt) >= kSmallestListenerStep)
    {
        GameFrameTrace::Record("SoundListener::Set");
        SoundListener listener;
        // Emptied first, so that without a camera service no cameras of an earlier frame are used;
        // the device then receives a listener with its initial values.
        mCameras.Clear(false);
        if (CameraManagerService* cameras = CameraManagerService::Get())
        {
            cameras->GetActiveCameras(mCameras);
        }
        if (!mCameras.IsEmpty())
        {
            // The camera's place and axes; its speed from where it was a frame ago (at rest the first time).
            const Matrix4x4 camera = mCameras[0]->GetWorldTransform();
            const Vector3 position = camera.GetRow3(3);
            if (!mListenerPlaced)
            {
                mListenerPosition = position;
                mListenerPlaced = true;
            }
            listener.mPosition = Vector4(position, 1.0f);
            // Distance over the frame's scaled time: a camera that moved 0.2 units in 1/30 s has a
            // speed of 6 units a second. The division is the reason the block is skipped for a
            // tiny dt. On the first placement both positions are equal, which avoids a burst of
            // speed from wherever the stored position was.
            listener.mVelocity = Vector4((position - mListenerPosition) * (1.0f / dt), 0.0f);
            // The matrix holds its axes in rows: row 1 is forward, row 2 is up, and row 3 is the
            // place.
            listener.mForward = Vector4(camera.GetRow3(1), 0.0f);
            listener.mUp = Vector4(camera.GetRow3(2), 0.0f);
            mListenerPosition = position;
        }
        HwSoundDevice& device = GetSoundDevice();
        if (device.IsInitialised())
        {
            device.SetListener(listener.mPosition, listener.mVelocity, listener.mForward, listener.mUp);
        }
        GameFrameTrace::Record("GameSoundPlayer::Update");
        Array<Vector3> listeners;
        for (WorldNode* camera : mCameras)
        {
            listeners.Add(camera->GetWorldTransform().GetTranslation());
        }
        // The sound player gets the places of all the active cameras, while the device above has
        // one listener, the first camera.
        mSoundPlayer->Update(listeners, dt, mClock.mTimeScale);
    }
    GameFrameTrace::Record("AmbientSoundZoneManager::Update");
    if (mAmbientSoundZoneManager != nullptr)
    {
        // Every player's character is a listener.
        Array<Vector3> listeners;
        for (int i = 0; i < GetPlayerCount(); ++i)
        {
            if (Entity* actor = GetPlayerEntry(i).mActor)
            {
                listeners.Add(actor->GetWorldTransform().GetTranslation());
            }
        }
        mAmbientSoundZoneManager->Update(listeners, dt);
    }

    // The fades run from the last to the first, so that a finished one leaves the list without disturbing the walk.
    for (int i = mSoundFades.GetCount() - 1; i >= 0; --i)
    {
        SoundFade& fade = mSoundFades[i];
        // The clamp lets the exact comparison with 0 below work: level 0.05 at a rate of -3 over
        // 1/30 s would come to -0.05 and becomes 0, which stops the voice and drops the fade. An
        // instance that no longer exists is tolerated, and its fade still runs its course.
        fade.mLevel = std::clamp(fade.mLevel + dt * fade.mRate, 0.0f, 1.0f);
        SoundInstance* instance = RttiCast<SoundInstance>(fade.mInstance.Get());
        if (fade.mLevel == 0.0f)
        {
            if (instance != nullptr)
            {
                (void)instance->mVoice.Stop();
            }
            mSoundFades.RemoveAt(i);
        }
        else if (instance != nullptr)
        {
            instance->SetVolumeFactor(fade.mLevel);
        }
    }
    if (mSoundFades.IsEmpty())
    {
        mSoundFades.Clear(true);
    }
    SendToObject(message, mSoundManager);
    SendToObject(message, mReverbZoneManager);

    // Sending and presenting have bits of their own, and the send comes first. The preload's
    // update sets neither, so its EndFrame ends no picture and shows none.
    if ((mUpdateMask & kUpdateSend) != 0 && GameFrame::End())
    {
        GameFrameTrace::Record("Renderer::EndFrame");
    }
    if ((mUpdateMask & kUpdatePresent) != 0 && GameFrame::Present())
    {
        GameFrameTrace::Record("ApplyScreenOffsets");
        GameFrameTrace::Record("Renderer::Present");
    }
    if (FileModuleClient::IsBound())
    {
        (void)FileModuleClient::SendBatch(false);
    }
    // From here on BeginFrame no longer sees a first frame.
    ++mClock.mFrameCount;
    LightingManager::ResetStatistics();
    GameFrameTrace::Record("EndFrame");
}

// Loads what the first frame needs before it is shown. It waits for the streaming already under
// way, runs one update and end without a picture, then finishes whatever streaming that update has
// started, moving the progress bar from start to end. Both waits last until the streaming manager
// reports that it is done; neither has a time limit.
void GameSystem::PreStream(float start, float end)
{
    const GameFrameHooks& hooks = GetGameFrameHooks();
    // No frames run during the waits, so the network state and the notifications are kept going
    // from here.
    auto idle = [&hooks]()
    {
        if (hooks.mNetworkStateUpdate != nullptr)
        {
            hooks.mNetworkStateUpdate();
        }
        if (hooks.mNotificationsIdleUpdate != nullptr)
        {
            hooks.mNotificationsIdleUpdate();
        }
    };
    StreamingManager* streaming = gGlobalContext.mStreamingManager;
    while (streaming != nullptr && !streaming->IsIdle())
    {
        streaming->Advance(kPreStreamAdvanceMs);
        // EndFrame sends the file module's batch once a frame; in this loop no frame ends, so it
        // is sent by hand after each advance.
        if (FileModuleClient::IsBound())
        {
            (void)FileModuleClient::SendBatch(false);
        }
        if (gSystem != nullptr)
        {
            gSystem->Wait(int(kPreStreamPauseMs));
        }
        idle();
    }
    GameFrameTrace::Record("PreStream");
    (void)Update(kUpdateSimulate);
    EndFrame();
    // The update and the end have already run, so the first frame is the same with or without a
    // streaming manager; there is just nothing to finish.
    if (streaming == nullptr)
    {
        return;
    }
    LoadProgress progress("PreStream");
    // An empty range means that no progress is shown. The same test guards the end below, so that
    // begin and end stay paired.
    if (start != end)
    {
        GameFrameTrace::Record("BeginLoadProgress");
        BeginLoadProgress(progress, kLoadProgressContinue, start, end);
    }
    // Asked once and remembered, so that a mode switched on before the wait is switched off after
    // it.
    const bool module = FileModuleClient::IsBound();
    if (module)
    {
        FileModuleClient::SendControl(kStreamingModeOn);
    }
    // Each round gives control back after at most 100 ms, which sets how often the hooks are
    // served while the loading lasts.
    while (!streaming->Finish(kPreStreamFinishMs, &progress))
    {
        idle();
    }
    if (module)
    {
        FileModuleClient::SendControl(kStreamingModeOff);
    }
    if (start != end)
    {
        GameFrameTrace::Record("EndLoadProgress");
        EndLoadProgress();
    }
}
