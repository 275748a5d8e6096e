/*
 * Sets up the process-wide services a scene needs, runs the caller's body and takes them down
 * again. RunWithScene only chooses a folder device and hands over to RunWithSceneDevice, which
 * holds the whole sequence. The database passed to the body is valid only until the body returns.
 */
#include "tools/sceneview/SceneProgram.h"

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "core/streaming/Resource.h"
#include "host/adapters/HostFolderDevice.h"
#include "tools/sceneview/SceneRunner.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr uint32_t kDisplayListBytes = 1024 * 1024;
constexpr uint32_t kMicroprogramBudget = 262144;
} // namespace

int RunWithScene(const char* program, const std::string& folder, const std::function<int(ObjectDatabase*)>& body)
{
    return RunWithSceneDevice(program, new HostFolderDevice(folder, "scene:"), folder, body);
}

int RunWithSceneDevice(const char* program, FileDevice* device, const std::string& where,
                       const std::function<int(ObjectDatabase*)>& body)
{
    SceneRunner::RegisterClasses();
    if (!FileSystem::Mount("scene:", device, false))
    {
        std::fprintf(stderr, "%s: %s cannot be mounted\n", program, where.c_str());
        // Only the classes have been set up at this point, so they alone are undone.
        ClassRegistry::Destroy();
        return 1;
    }
    ResourceLocator::GetGlobal().SetCacheRoot("scene:");
    ObjectReferenceTracker::Create();
    auto database = std::make_unique<ObjectDatabase>();
    database->AddManagerOfClass(&ResourceManager::StaticClassDescriptor);
    gGlobalContext.mDatabase = database.get();
    const int status = body(database.get());
    // The objects go while the global context, the reference tracker and the class registry are
    // all still there. The context's pointer is cleared before the database is freed, so it never
    // dangles, and the registry goes last.
    database->RemoveAllObjects();
    gGlobalContext.mDatabase = nullptr;
    database.reset();
    ObjectReferenceTracker::Destroy();
    FileSystem::UnmountAll();
    ClassRegistry::Destroy();
    return status;
}

DisplaySettings SceneDisplaySettings(int width, int height)
{
    DisplaySettings settings;
    settings.mWidth = width;
    settings.mHeight = height;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mVideoMode = 1;
    settings.mDisplayListSize = kDisplayListBytes;
    settings.mMicroprogramBudget = kMicroprogramBudget;
    return settings;
}
