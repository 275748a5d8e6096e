/*
 * Maps resource names to source and cache paths by cutting a name down to its part below a root,
 * then putting the wanted root in front. Both path makers share that reduction, so a relative name
 * and a full path below the source root end alike. A colon that survives it marks a name still on
 * a device. Roots are read at each call, so they must be set beforehand.
 */
#include "core/object/ResourceLocator.h"

#include "base/containers/TextUtilities.h"
#include "base/files/FileSystem.h"
#include "core/object/ClassDescriptor.h"

namespace
{
// Case is ignored; an empty root is at the front of every path.

PathString MakeRoot(const String& root)
{
    PathString stored(root);
    stored.NormalisePath();
    // Without the slash, root "data/art" would also match "data/artwork/x" and leave "work/x".
    stored.AppendSlash();
    stored.MakeLower();
    return stored;
}
} // namespace

ResourceLocator::~ResourceLocator() = default;

ResourceLocator& ResourceLocator::GetGlobal()
{
    static ResourceLocator locator;
    return locator;
}

void ResourceLocator::SetSourceRoot(const String& root)
{
    mSourceRoot = MakeRoot(root);
}

void ResourceLocator::SetCacheRoot(const String& root)
{
    mCacheRoot = MakeRoot(root);
}

bool ResourceLocator::StripRoot(PathString& path) const
{
    if (!StartsWithNoCase(path, mCacheRoot))
    {
        return false;
    }
    // An empty root matches too: nothing is deleted and the result is still true.
    path.Delete(0, mCacheRoot.GetLength());
    return true;
}

bool ResourceLocator::StripSourceRoot(PathString& path) const
{
    if (StartsWithNoCase(path, mSourceRoot))
    {
        path.Delete(0, mSourceRoot.GetLength());
        return true;
    }
    // From here the caller's path is rewritten in normalised form even when the answer is false.
    path.NormalisePath();
    path.RemoveDeviceSlash();
    if (path.Find(':') < 0)
    {
        return false;
    }
    // The device may stand for a place below the source root ("appdir:" for the source tree, say): the path it
    // stands for, said again through the most specific device.
    PathString native;
    FileDevice* device = nullptr;
    PathString devicePath;
    if (!FileSystem::GetNativePath(path, native, device) || !FileSystem::GetDevicePath(native, devicePath, nullptr) ||
        !StartsWithNoCase(devicePath, mSourceRoot))
    {
        return false;
    }
    devicePath.Delete(0, mSourceRoot.GetLength());
    path = devicePath;
    return true;
}

PathString ResourceLocator::Normalise(const PathString& name) const
{
    PathString path(name);
    path.MakeLower();
    path.NormalisePath();
    path.RemoveDeviceSlash();
    // Results are ignored because a name already relative is valid as it stands.
    StripSourceRoot(path);
    StripRoot(path);
    return path;
}

PathString ResourceLocator::MakeFullPath(const PathString& name)
{
    PathString path = Normalise(name);
    int colon = path.Find(':');
    if (colon >= 0)
    {
        // With cache root "cache:", "other:art/rock" becomes "cache:full_path/art/rock"; the
        // device name is dropped.
        path = PathString(String("full_path/") + path.Mid(colon + 1));
    }
    return PathString(mCacheRoot + path);
}

PathString ResourceLocator::MakeSourcePath(const PathString& name)
{
    PathString path = Normalise(name);
    if (path.Find(':') >= 0)
    {
        return path;
    }
    return PathString(mSourceRoot + path);
}

String ResourceLocator::GetExtension(const ClassDescriptor* objectClass)
{
    if (objectClass == nullptr)
    {
        return String(".Core");
    }
    if (objectClass->IsKindOfName("Texture"))
    {
        return String(".ctx");
    }
    return String();
}
