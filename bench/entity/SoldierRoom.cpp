/*
 * Swaps a private database, collision world, camera service and game system into the process-wide
 * slots, loads the room and the soldier from the mounted disc, and puts the earlier state back on
 * destruction. PlaceSoldiers fills mSoldiers from the loaded resource and has to run before the
 * first Frame, which indexes that list for the speakers. Frame then drives the manager's passes
 * and the movers at a fixed step. Steer is separate: Frame does not call it.
 */
#include "bench/entity/SoldierRoom.h"

#include "base/files/ArchiveDevice.h"
#include "base/files/FileSystem.h"
#include "base/math/Quaternion.h"
#include "bench/support/SampleRoomCollision.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "entity/EntityLibrary.h"
#include "entity/core/EntityManager.h"
#include "entity/core/ObjectMoverManager.h"
#include "entity/humanoid/HumanoidActor.h"
#include "entity/humanoid/HumanoidActorResource.h"
#include "entity/movers/ActorMover.h"
#include "host/adapters/HostFolderDevice.h"

#include <cmath>
#include <cstdio>

namespace
{

constexpr float kPi = 3.14159265f;

} // namespace

SoldierRoom::SoldierRoom() : mSaved(gGlobalContext)
{
    // External links between the soldier's files are resolved through the reference tracker.
    ObjectReferenceTracker::Reset();
    RegisterEntity();
    bool mounted = FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false);
    // The archive is itself a file on cdrom0:, so that device is mounted first. With mounted as
    // the right-hand operand, this mount is attempted even when the first one failed, and either
    // failure still ends in false.
    mounted = FileSystem::Mount("appdir:", new ArchiveDevice("cdrom0:FILES.DAT", "appdir:"), false) && mounted;
    mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
    ResourceLocator::GetGlobal().SetCacheRoot("appdir:");
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    gGlobalContext.mCollisionInterface = &mWorld;
    mManager = static_cast<EntityManager*>(mDatabase->FindManagerOfClass(&EntityManager::StaticClassDescriptor));
    mMovers =
        static_cast<ObjectMoverManager*>(mDatabase->FindManagerOfClass(&ObjectMoverManager::StaticClassDescriptor));
    mPreviousCameras = CameraManagerService::Install(&mCamera);
    mGame.mEntityManager = mManager;
    mGame.mSoundPlayer = &mSounds;
    mPreviousGame = GameSystemService::Install(&mGame);
    // Stops at the first failure, so mRoom can stay empty and mResource null in an object that is
    // otherwise fully built.
    mReady = mounted && LoadRoom() && LoadSoldier();
}

SoldierRoom::~SoldierRoom()
{
    // The objects go while the world, cameras and game system they ran with are still installed.
    mDatabase->RemoveAllObjects();
    delete mDatabase;
    ReleaseAll(mLoaded);
    if (mRoom.Get() != nullptr)
    {
        mWorld.Remove(mRoom.Get());
    }
    mRoom.Reset();
    CameraManagerService::Install(mPreviousCameras);
    GameSystemService::Install(mPreviousGame);
    ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    // Reverse order of mounting, as the archive reads from cdrom0:.
    FileSystem::Unmount("appdir:");
    FileSystem::Unmount("cdrom0:");
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
}

bool SoldierRoom::LoadDiscFile(const char* path)
{
    Array<CoreObject*> loaded;
    if (!LoadBinaryFile(PathString(path), mDatabase, nullptr, &loaded, nullptr, nullptr))
    {
        std::fprintf(stderr, "bench_entity: %s does not load\n", path);
        return false;
    }
    // Initialisation waits until the whole file has loaded, so no object gets its MsgInit while
    // others of the file are still being read.
    for (CoreObject* object : loaded)
    {
        MsgInit init(nullptr, mDatabase);
        object->SendMessage(init);
        mLoaded.Add(object);
    }
    return true;
}

void SoldierRoom::Frame(const FrameHooks& hooks)
{
    mSounds.mNow += kDt;
    mGame.mTime += kDt;
    // The timers start at 0 and 0.7 s, so the first speaker starts in the first frame and the
    // second about 0.7 s later.
    for (int i = 0; i < kSpeakers; ++i)
    {
        // The line again as soon as the last one is over.
        mSpeechLeft[i] -= kDt;
        if (mSpeechLeft[i] <= 0.0f)
        {
            mSoldiers[size_t(i)]->PlaySoundByName(String("speech_hello"), 2);
            // A period of 2 s, about 60 frames, outlasts the 1.5 s for which SilentSoundPlayer
            // reports a sound as active.
            mSpeechLeft[i] = 2.0f;
        }
    }
    if (hooks.mControllers)
    {
        hooks.mControllers();
    }
    mManager->UpdatePass(kDt);
    if (hooks.mAfterUpdate)
    {
        hooks.mAfterUpdate();
    }
    mManager->PhaseZeroPass(kDt);
    if (hooks.mAfterPhaseZero)
    {
        hooks.mAfterPhaseZero();
    }
    mManager->LatePass(kDt);
    // The movers run between the late and post passes, so the post, view and final passes work on
    // this frame's movement.
    mMovers->Update(kDt);
    mManager->PostPass(kDt);
    if (hooks.mAfterPost)
    {
        hooks.mAfterPost();
    }
    mManager->ViewPass(kDt);
    mManager->FinalPhasePass(kDt);
}

void SoldierRoom::Steer()
{
    for (HumanoidActor* soldier : mSoldiers)
    {
        const Vector3 at = soldier->GetPosition();
        if (std::fabs(at.x) > 3.3f || std::fabs(at.y) > 2.3f)
        {
            // Turns local -Y towards the room's origin: at (3.4, 0) the yaw is atan2(-3.4, 0), or
            // -90 degrees, which takes -Y to -X.
            const float yaw = std::atan2(-at.x, at.y);
            soldier->SetPlacement(at, Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f)));
        }
    }
}

HumanoidActorResource* SoldierRoom::FindResource(const char* name) const
{
    return RttiCast<HumanoidActorResource>(
        mDatabase->FindObject(&HumanoidActorResource::StaticClassDescriptor, String(name), String(), true));
}

bool SoldierRoom::LoadRoom()
{
    // Kept so that the destructor can take the instance out of mWorld again.
    mRoom = LoadSampleRoomCollision(mWorld, "bench_entity");
    return mRoom.Get() != nullptr;
}

// The disc's humanoid resource "Soldier", with its face from the file beside it.
bool SoldierRoom::LoadSoldier()
{
    if (!LoadDiscFile("chars/soldier/soldier_entity"))
    {
        return false;
    }
    mResource = FindResource("Soldier");
    if (mResource == nullptr || mResource->GetExpressionSet() == nullptr)
    {
        std::fprintf(stderr, "bench_entity: no humanoid resource \"Soldier\" with a face on the disc\n");
        return false;
    }
    return true;
}

// Needs mReady, since mResource goes to each soldier unchecked. A second call would append another
// 100 to mSoldiers.
void SoldierRoom::PlaceSoldiers(ClassDescriptor* soldierClass,
                                const std::function<void(HumanoidActor& soldier, int index)>& prepare)
{
    for (int i = 0; i < kSoldiers; ++i)
    {
        // As the humanoid resource makes its instances, and the level's start initialises them.
        SendCreateCallback callback(mDatabase);
        auto* soldier = RttiCast<HumanoidActor>(ClassRegistry::CreateObject(soldierClass, callback));
        mDatabase->AddObject(soldier);
        soldier->SetResource(mResource);
        // The grid spans x -3.2 to 3.1 and y -2.2 to 2.12, inside the limits at which Steer turns
        // a soldier.
        const Vector3 at(-3.2f + 0.7f * float(i % 10), -2.2f + 0.48f * float(i / 10), 0.0f);
        // As 37 and 100 share no factor, the 100 headings all differ: soldier 57 gets 2109 % 100 =
        // 9, or 32.4 degrees.
        const float yaw = 2.0f * kPi * float((i * 37) % 100) / 100.0f;
        soldier->SetPlacement(at, Quaternion(0.0f, 0.0f, std::sin(yaw * 0.5f), std::cos(yaw * 0.5f)));
        MsgInit init(nullptr, mDatabase);
        soldier->SendMessage(init);
        soldier->EnsureMover();
        if (auto* mover = RttiCast<ActorMover>(soldier->GetMover()))
        {
            mover->mMoveMode = i >= kSoldiers - kSliders ? ActorMover::kSlide : ActorMover::kSnapToGround;
        }
        soldier->AddAnimationAction("Move");
        if (prepare)
        {
            prepare(*soldier, i);
        }
        // Comes after prepare, so a placement changed there is in the record before the tree is
        // rebuilt.
        mManager->RefreshKdRecord(soldier->GetKdRecord());
        mSoldiers.push_back(soldier);
    }
    mManager->RebuildTree();
}
