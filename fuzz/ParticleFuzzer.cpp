// Particle resources from outside: any bytes are read as an object file, and every particle resource it holds (with
// its settings, value-variance pairs, curves, emitters, modifiers and children, cycles included) is instanced,
// stepped ten times and drawn. Nothing may crash, read outside its data, hang, or grow beyond the limits the
// resources set: each state holds no more particles than its capacity, and every chain no more states than a tree may
// make. The last byte of the input chooses: bit 0 spawns the instances before the resources are initialised (as a
// spawn during loading would), bit 1 puts a camera in the level (the emitters' and the manager's camera tests).

#include "base/files/FileSystem.h"
#include "base/math/Random.h"
#include "base/math/ViewFrustum.h"
#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/world/CameraViewService.h"
#include "effects/EffectsLibrary.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleSystemInstance.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostSystem.h"
#include "mesh/drawable/RenderView.h"
#include "render/core/HwRenderer.h"
#include "render/core/RenderTarget.h"
#include "tests/support/MemoryFileDevice.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr int kFrames = 10;
// Over the ten frames of kFrames, an instance is advanced by 1.0 in total.
constexpr float kStep = 0.1f;
// The generator is reseeded with this at the start of each non-empty input, so a failure repeats
// from its input alone, whatever ran before it.
constexpr uint32_t kSeed = 0x0F0F1E5u;
constexpr uint8_t kSpawnBeforeInit = 0x1;
constexpr uint8_t kWithCamera = 0x2;

// One camera at the origin looking along +y, when the input asks for one.
class FuzzCamera : public CameraViewService
{
public:
    // While mOn is false the list is left as it came, so the level reports no camera.
    void GetViewVolumes(ObjectDatabase*, Array<ConvexVolume>& volumes) override
    {
        if (mOn)
        {
            volumes.Add(mVolume);
        }
    }
    ConvexVolume mVolume;
    bool mOn = false;
};

// Null until Setup has run; the entry point uses this pointer to tell whether setup is still due.
MemoryFileDevice* gDevice = nullptr;
FuzzCamera* gCamera = nullptr;

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "particle_fuzzer: %s\n", what);
    std::abort();
}

// Runs once per process, and what it creates lives until the process ends. The system comes first
// because the next lines write through gSystem.
void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    HostSetTimeMode(HostTimeMode::Virtual);
    HwRenderer* renderer = HwRenderer::Create();
    DisplaySettings settings;
    // The size, 70 degree angle and 0.5 to 200 depth range recur in the frustum below and in the
    // projection of DrawFrame. Change them together, or the camera tests and the drawing will
    // disagree about what is in view.
    settings.mWidth = 128;
    settings.mHeight = 112;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mVideoMode = 1;
    settings.mDisplayListSize = 2 * 1024 * 1024;
    settings.mMicroprogramBudget = 262144;
    if (renderer->Init(settings) != 1)
    {
        Fail("the renderer did not start");
    }
    gDevice = new MemoryFileDevice("fuzz:");
    if (!FileSystem::Mount("fuzz:", gDevice, false))
    {
        Fail("the memory device did not mount");
    }
    ResourceLocator::GetGlobal().SetCacheRoot("fuzz:");
    RegisterEffects();
    ObjectReferenceTracker::Create();
    gCamera = new FuzzCamera();
    ViewFrustum frustum;
    frustum.Set(Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), ViewPerspective, 0.5f, 200.0f, 70.0f,
                128.0f / 112.0f);
    ConvexVolume::Build(gCamera->mVolume, frustum);
    CameraViewService::Install(gCamera);
}

// The limits every state of the instance must keep.
void CheckLimits(ParticleSystemInstance* instance)
{
    int states = 0;
    // The count is tested inside the walk, so a chain linked back to itself ends in a failure
    // after kMaxStates + 1 steps instead of looping for ever.
    for (ParticleSystemState* state = instance->GetState(); state != nullptr; state = state->mNext.get())
    {
        if (++states > ParticleSystemResource::kMaxStates)
        {
            Fail("a chain holds more states than a tree may make");
        }
        // A full state passes, as does an empty one of capacity 0. The capacity has its own
        // ceiling, since a count below an enormous capacity would prove nothing.
        if (state->mCount < 0 || state->mCount > state->mCapacity ||
            state->mCapacity > ParticleSystemResource::kMaxParticlesLimit)
        {
            Fail("a state holds more particles than its capacity");
        }
        for (int index = 0; index < ParticleChannel::kSlots; ++index)
        {
            // A slot without a channel is skipped. One that is present must match the state's
            // count, or an index valid for the state could miss in the channel.
            if (ParticleChannel* channel = state->GetChannel(index);
                channel != nullptr && channel->Count() != state->mCount)
            {
                Fail("a channel's count differs from the state's");
            }
        }
    }
}

void DrawFrame(const Array<ParticleSystemInstance*>& instances)
{
    HwRenderer* renderer = HwRenderer::Get();
    renderer->BeginFrame();
    renderer->ResetRenderState();
    renderer->SetCamera(kCamera3D);
    Matrix4x4 projection;
    projection.SetPerspectiveFov(70.0f, 128.0f / 112.0f, 0.5f, 200.0f);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(Matrix4x4::Identity);
    RenderView view;
    view.mEyePosition = Vector3(0.0f, 0.0f, 0.0f);
    view.mDepthAxis = Vector3(0.0f, 1.0f, 0.0f);
    for (ParticleSystemInstance* instance : instances)
    {
        instance->Draw(&view);
    }
    FrameState& frame = HwRenderer::GetFrameState();
    // Read before EndFrame, so the wait below watches the list this frame was recorded into even
    // if the index moves on.
    const uint32_t list = frame.mDrawIndex;
    renderer->EndFrame();
    // Drawing has to finish here because RunInput releases the drawn objects right after this
    // function returns.
    while (frame.mListState[list] != ListState::Free)
    {
        HostPoll();
    }
    GraphicsPath::Get().GetGs().Flush();
}

int RunInput(const uint8_t* data, size_t size)
{
    // Without this, size - 1 would wrap round and the options byte would be read out of bounds.
    if (size < 1)
    {
        return 0;
    }
    // The options sit at the end, so the file's own offsets are not shifted. For example, 100
    // bytes ending in 0x03 give a 99 byte file, an early spawn and a camera; a single byte gives
    // an empty file.
    const uint8_t options = data[size - 1];
    gDevice->SetFile("level.core", std::string(reinterpret_cast<const char*>(data), size - 1));
    gCamera->mOn = (options & kWithCamera) != 0;
    SetRandomSeed(kSeed);
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    // Set before loading and cleared before the delete, so the global never points at a dead
    // database.
    gGlobalContext.mDatabase = database;
    Array<CoreObject*> loaded;
    if (LoadBinaryFile("level", database, nullptr, &loaded, nullptr, nullptr))
    {
        Array<ParticleSystemResource*> resources;
        Array<ParticleSystemInstance*> instances;
        for (CoreObject* object : loaded)
        {
            if (auto* resource = RttiCast<ParticleSystemResource>(object))
            {
                resources.Add(resource);
            }
            // Instances stored in the file itself join the list too, and are checked and drawn
            // like the spawned ones.
            if (auto* instance = RttiCast<ParticleSystemInstance>(object))
            {
                instances.Add(instance);
            }
        }
        // Called exactly once, on one side or the other of the initialisation loop. The place is
        // 10 along +y, which is ahead of the camera and within its depth range.
        auto spawn = [&]
        {
            Matrix4x4 place = Matrix4x4::Identity;
            place.SetTranslation(Vector3(0.0f, 10.0f, 0.0f));
            for (ParticleSystemResource* resource : resources)
            {
                // The database holds the instance; the list only names it.
                ParticleSystemInstance* instance =
                    ParticleSystemInstance::Spawn(resource, place, true, true, true, true);
                // A resource that yields no instance is passed over, so the later loops never meet
                // a null from here.
                if (instance != nullptr)
                {
                    instance->ActivateAt(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 1.0f));
                    instances.Add(instance);
                }
            }
        };
        if ((options & kSpawnBeforeInit) != 0)
        {
            spawn();
        }
        // Only loaded objects get the message from this loop; instances spawned earlier are not in
        // the list.
        for (CoreObject* object : loaded)
        {
            MsgInit init(nullptr, database);
            object->SendMessage(init);
        }
        if ((options & kSpawnBeforeInit) == 0)
        {
            spawn();
        }
        auto* manager =
            RttiCast<ParticleSystemManager>(database->GetClassManager(&ParticleSystemInstance::StaticClassDescriptor));
        for (int frame = 0; frame < kFrames && manager != nullptr; ++frame)
        {
            manager->Update(kStep);
            // Checked after every step rather than once at the end, so a limit broken only briefly
            // is still caught.
            for (ParticleSystemInstance* instance : instances)
            {
                CheckLimits(instance);
            }
        }
        DrawFrame(instances);
    }
    // Reached after a failed load as well, so objects from a partial load are released too.
    // Spawned instances are not released here, because they go when the database is emptied.
    for (CoreObject* object : loaded)
    {
        object->Release();
    }
    database->RemoveAllObjects();
    gGlobalContext.mDatabase = nullptr;
    delete database;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDevice == nullptr)
    {
        Setup();
    }
    // Setup stays outside the leak check, so its lasting allocations are not counted against the
    // first input.
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
