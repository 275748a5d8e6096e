/*
 * Builds a separate object world around a weapons test and takes it down afterwards. The global
 * context is saved before anything changes; the class registry is set up first, because the
 * database is created from it, and is destroyed last. LoadDescription turns text into object-file
 * bytes, puts them on the memory device and reads them back through the binary loader.
 */
#include "tests/weapons/WeaponTestWorld.h"

#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"
#include "weapons/WeaponsLibrary.h"

WeaponTestWorld::WeaponTestWorld() : mSaved(gGlobalContext)
{
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterWeapons();
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    mSavedRoot = ResourceLocator::GetGlobal().GetCacheRoot();
    mDevice = new MemoryFileDevice("weapons:");
    EXPECT_TRUE(FileSystem::Mount("weapons:", mDevice, false));
    ResourceLocator::GetGlobal().SetCacheRoot("weapons:");
}

WeaponTestWorld::~WeaponTestWorld()
{
    // The references held by the loads go first, while the database and the class registry still
    // exist.
    ReleaseAll(mLoaded);
    mDatabase->RemoveAllObjects();
    delete mDatabase;
    ResourceLocator::GetGlobal().SetCacheRoot(mSavedRoot);
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
}

bool WeaponTestWorld::LoadDescription(const char* name, const std::string& description,
                                      const std::function<void(std::string& bytes, const CoreFileMap& map)>& spoil)
{
    CoreFileWriter writer;
    std::string error;
    if (!ParseCoreFileText(description, writer, error))
    {
        ADD_FAILURE() << error;
        return false;
    }
    std::string bytes;
    CoreFileMap map;
    if (!writer.Build(bytes, error, &map))
    {
        ADD_FAILURE() << error;
        return false;
    }
    if (spoil)
    {
        spoil(bytes, map);
    }
    mDevice->SetFile(std::string(name) + ".core", bytes);
    Array<CoreObject*> loaded;
    // A refused file returns false without a test failure, unlike the parse and build errors
    // above, because tests of malformed files expect this outcome.
    if (!LoadBinaryFile(PathString(name), mDatabase, nullptr, &loaded, nullptr, nullptr))
    {
        return false;
    }
    for (CoreObject* object : loaded)
    {
        MsgInit init(nullptr, mDatabase);
        object->SendMessage(init);
        mLoaded.Add(object);
    }
    return true;
}
