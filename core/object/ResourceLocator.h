#pragma once

#include "base/containers/PathString.h"
#include "base/containers/String.h"

class ClassDescriptor;

// Turns the names that the tools give resources (relative to a source tree) into the paths of their converted files
// in the cache tree, and knows the extension of each kind of converted file. Names and roots are kept in lower case.
// One global instance serves the whole program; the start-up sets its roots.
class ResourceLocator
{
public:
    ResourceLocator() = default;
    virtual ~ResourceLocator();

    ResourceLocator(const ResourceLocator&) = delete;
    ResourceLocator& operator=(const ResourceLocator&) = delete;

    // The program's locator; both roots are empty until the start-up sets them.
    static ResourceLocator& GetGlobal();

    // The path of the resource in the source tree: a name on a device other than the source root's stays on it.
    virtual PathString MakeSourcePath(const PathString& name);
    // The path of the converted file, without extension: below the cache root, names from devices other than the
    // source root's under "full_path/".
    virtual PathString MakeFullPath(const PathString& name);
    // ".Core" for object files (no class), ".ctx" for textures (the class named "Texture" and its derived classes),
    // nothing for other classes.
    virtual String GetExtension(const ClassDescriptor* objectClass);

    // Removes the cache root from the front of the path; false when it is not there.
    bool StripRoot(PathString& path) const;
    // Removes the source root from the front of the path, also when the path names it through another device; false
    // when it is not there.
    bool StripSourceRoot(PathString& path) const;

    // Stored with '/' separators, single slashes, a trailing '/' unless empty or ending in ':', in lower case.
    void SetSourceRoot(const String& root);
    void SetCacheRoot(const String& root);
    const PathString& GetSourceRoot() const { return mSourceRoot; }
    const PathString& GetCacheRoot() const { return mCacheRoot; }

private:
    PathString Normalise(const PathString& name) const;

    PathString mSourceRoot;
    PathString mCacheRoot;
};
