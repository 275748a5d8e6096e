#pragma once

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "render/RenderLibrary.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "tests/render/vertex/BatchTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/RenderHooksGuard.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>
#include <string>

// Fixtures of the material tests: the renderer started (layers bind hardware textures only when one exists), the
// object model's registry, reference tracker and current database of the test's own, and object files read from a
// memory device "mem:".

// A texture whose hardware texture the test chooses; null stands for one that is not loaded.
class FakeTexture : public Texture
{
    DROVMARK_DECLARE_CLASS(FakeTexture)

public:
    HwTexture* GetHwTexture() override { return mFakeHw; }
    HwTexture* mFakeHw = nullptr;
};

// The registry, the reference tracker and the global context as the guard found them, empty at both ends.
class MaterialObjectStateGuard
{
public:
    MaterialObjectStateGuard() : mSaved(gGlobalContext)
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
    }
    ~MaterialObjectStateGuard()
    {
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSaved);
    }
    MaterialObjectStateGuard(const MaterialObjectStateGuard&) = delete;
    MaterialObjectStateGuard& operator=(const MaterialObjectStateGuard&) = delete;

private:
    GlobalContext mSaved;
};

class MaterialObjectTest : public BatchTest
{
protected:
    MaterialObjectTest()
    {
        StartRenderer();
        RegisterRender();
        // The materials' own layer passes are under test, not the projected passes the registration installs.
        Material::SetLayeredDraw(nullptr);
        ClassRegistry::RegisterClass(&FakeTexture::StaticClassDescriptor);
        gGlobalContext.mDatabase = mDatabase;
        mDevice = new MemoryFileDevice("mem:");
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }
    ~MaterialObjectTest() override
    {
        for (CoreObject* object : mLoaded)
        {
            object->Release();
        }
        mLoaded.Clear(false);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
    }

    // Builds the file and reads it; the objects it made are in mLoaded, in file order.
    bool Load(CoreFileWriter& writer)
    {
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("test.core", bytes);
        return ReadBinaryFile("mem:test.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr);
    }

    // A texture of the database, with its name and file.
    FakeTexture* AddTexture(const char* name, const char* file, HwTexture* hw)
    {
        FakeTexture* texture = new FakeTexture();
        texture->SetName(String(name));
        texture->mFakeHw = hw;
        ObjectReferenceTracker::SetFile(texture, String(file));
        mDatabase->AddObject(texture);
        return texture;
    }

    MaterialObjectStateGuard mGuard;
    RenderHooksGuard mHooks;
    MountTableGuard mMounts;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    MemoryFileDevice* mDevice = nullptr;
    Array<CoreObject*> mLoaded;
};
