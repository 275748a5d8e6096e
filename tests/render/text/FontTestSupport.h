#pragma once

#include "base/files/FileSystem.h"
#include "core/object/ResourceLocator.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"

#include <gtest/gtest.h>

// Font files in a memory device mounted as "mem:", which is also the resource locator's cache root (so a font's
// texture file name is its name in the device), for the life of the object; the mounts and roots are put back after.
class MemoryFontFiles
{
public:
    MemoryFontFiles()
        : mCacheRoot(ResourceLocator::GetGlobal().GetCacheRoot()),
          mSourceRoot(ResourceLocator::GetGlobal().GetSourceRoot()), mDevice(new MemoryFileDevice("mem:"))
    {
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("mem:");
        ResourceLocator::GetGlobal().SetSourceRoot("");
    }
    ~MemoryFontFiles()
    {
        ResourceLocator::GetGlobal().SetCacheRoot(mCacheRoot);
        ResourceLocator::GetGlobal().SetSourceRoot(mSourceRoot);
    }
    MemoryFontFiles(const MemoryFontFiles&) = delete;
    MemoryFontFiles& operator=(const MemoryFontFiles&) = delete;

    MemoryFileDevice& Device() { return *mDevice; }

private:
    MountTableGuard mMounts;
    PathString mCacheRoot;
    PathString mSourceRoot;
    MemoryFileDevice* mDevice;
};
