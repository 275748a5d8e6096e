/*
 * Checks how a ResourceLocator turns resource names into cache and source paths, strips its roots
 * from paths and chooses a file extension by class. Most tests set the roots on a locator of their
 * own, while the extensions are asked of the global one. One test mounts a small device through
 * which the source tree has a second name, to see that such paths still lead to the source root.
 */
#include "core/object/ResourceLocator.h"

#include "base/files/AliasDevice.h"
#include "base/files/FileSystem.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

namespace
{
class Texture : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Texture)
};

// Has no extension of its own in the test's eyes: it is there to show that a derived class gets
// that of Texture.
class FxCubeTexture : public Texture
{
    DROVMARK_DECLARE_CLASS(FxCubeTexture)
};

DROVMARK_DEFINE_CLASS(Texture, CoreObject) {}

DROVMARK_DEFINE_CLASS(FxCubeTexture, Texture) {}

// A disc-like device whose native names ("fxdisc0:...") the file system says again as paths of the source root: the
// source tree reached through another device.
class SourceDiscDevice : public AliasDevice
{
public:
    SourceDiscDevice() : AliasDevice("nowhere:", "fxdisc0:", true) {}

    // Claims every path for this device and keeps it unchanged, so no other device is asked.
    bool FindOwner(const PathString& path, PathString& ownerPath, FileDevice*& owner) override
    {
        ownerPath = path;
        owner = this;
        return true;
    }
    // The native name keeps its "fxdisc0:" prefix, which MakeDevicePath needs to recognise it.
    bool ResolvePath(const PathString& path, PathString& native) override
    {
        native = path;
        return true;
    }
    // Turns "fxdisc0:Levels/Town" into "SOURCE:Levels/Town". The upper case is left for the
    // locator to lower.
    bool MakeDevicePath(const PathString& native, PathString& path) override
    {
        // Compares the 8 characters of the prefix without regard to case, so "FXDISC0:" passes
        // too. Any other name is refused and path stays untouched.
        if (!native.EqualsNoCase(String("fxdisc0:"), 8))
        {
            return false;
        }
        path = String("SOURCE:") + native.Mid(8);
        return true;
    }
};
} // namespace

TEST(ResourceLocator, RootsAreStoredNormalisedAndLowerCase)
{
    struct Case
    {
        const char* root;
        const char* stored;
    };
    // Backslashes become slashes, doubled ones become one, and a root with a folder ends in a
    // slash, so "CACHE:Data" with "Sub" is stored as "cache:data/sub/". A bare device gets no
    // slash, and an empty root stays empty.
    for (Case c : {Case{"source:", "source:"}, Case{"CACHE:Data\\\\Sub", "cache:data/sub/"},
                   Case{"cache:data/", "cache:data/"}, Case{"", ""}})
    {
        ResourceLocator locator;
        locator.SetSourceRoot(c.root);
        locator.SetCacheRoot(c.root);
        EXPECT_EQ(locator.GetSourceRoot(), c.stored) << c.root;
        EXPECT_EQ(locator.GetCacheRoot(), c.stored) << c.root;
    }
}

TEST(ResourceLocator, FullAndSourcePaths)
{
    ASSERT_TRUE(FileSystem::Mount("fxdisc0:", new SourceDiscDevice(), true));
    ResourceLocator locator;
    locator.SetSourceRoot("source:");
    locator.SetCacheRoot("cache:");
    struct Case
    {
        const char* name;
        const char* fullPath;
        const char* sourcePath;
    };
    // A cache path and a source path of the same resource give the same pair. A path on a foreign
    // device keeps that device as its source, while in the cache it goes under "full_path" without
    // the device's name.
    for (Case c : {
             Case{"SOURCE:Levels\\Town\\Main", "cache:levels/town/main", "source:levels/town/main"},
             Case{"levels/a", "cache:levels/a", "source:levels/a"},
             Case{"cache:levels/a", "cache:levels/a", "source:levels/a"},
             Case{"source:/levels//a", "cache:levels/a", "source:levels/a"},
             Case{"xyz:/data/x", "cache:full_path/data/x", "xyz:data/x"},
             Case{"FXDISC0:Levels/Town", "cache:levels/town", "source:levels/town"}, // the source tree elsewhere
         })
    {
        EXPECT_EQ(locator.MakeFullPath(c.name), c.fullPath) << c.name;
        EXPECT_EQ(locator.MakeSourcePath(c.name), c.sourcePath) << c.name;
    }
    // The file system is shared by the whole program, so the device must not stay mounted for
    // later tests.
    FileSystem::Unmount("fxdisc0:");
}

TEST(ResourceLocator, StripOnlyAtTheFront)
{
    ResourceLocator locator;
    locator.SetSourceRoot("source:");
    locator.SetCacheRoot("cache:data");
    struct Case
    {
        const char* path;
        bool stripped;
        const char* rest;
    };
    // The root is stored as "cache:data/", so the slash goes with it and "levels/a" is left.
    // "cache:" alone is shorter than the root and does not match. When nothing is stripped, the
    // path comes back as it was.
    for (Case c : {Case{"cache:data/levels/a", true, "levels/a"}, Case{"CACHE:Data/x", true, "x"},
                   Case{"levels/cache:data/a", false, "levels/cache:data/a"}, Case{"cache:", false, "cache:"}})
    {
        PathString path(c.path);
        EXPECT_EQ(locator.StripRoot(path), c.stripped) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
    }
    // A path on a device the file system does not know stays as it is, normalised.
    PathString unknown("xyz:/data\\x");
    EXPECT_FALSE(locator.StripSourceRoot(unknown));
    EXPECT_EQ(unknown, "xyz:data/x");
    // Names no device, so there is no source root at its front to take away.
    PathString relative("levels/a");
    EXPECT_FALSE(locator.StripSourceRoot(relative));
}

TEST(ResourceLocator, ExtensionsByClass)
{
    ResourceLocator& locator = ResourceLocator::GetGlobal();
    FxCubeTexture::StaticClassDescriptor.EnsureRegistered();
    // Without a class the answer is ".Core", whereas a class with no extension known, such as
    // FxPlain, gives an empty string.
    EXPECT_EQ(locator.GetExtension(nullptr), ".Core");
    EXPECT_EQ(locator.GetExtension(&Texture::StaticClassDescriptor), ".ctx");
    EXPECT_EQ(locator.GetExtension(&FxCubeTexture::StaticClassDescriptor), ".ctx");
    EXPECT_EQ(locator.GetExtension(&FxPlain::StaticClassDescriptor), "");
}
