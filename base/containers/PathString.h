#pragma once

#include "base/containers/String.h"

#include <utility>

// A String that names a file or a device: "device:dir/dir/name.ext". Same layout and behaviour as String; it adds
// the queries on such names. The last separator of a path is the last '\\', '/' or ':'.
class PathString : public String
{
public:
    static const PathString Empty;

    PathString() noexcept = default;
    PathString(const PathString& other) noexcept = default;
    PathString(PathString&& other) noexcept = default;
    PathString(const String& other) noexcept : String(other) {}
    PathString(String&& other) noexcept : String(std::move(other)) {}
    PathString(const char* text) : String(text) {}
    PathString(const char* text, int length) : String(text, length) {}

    PathString& operator=(const PathString& other) noexcept = default;
    PathString& operator=(PathString&& other) noexcept = default;
    PathString& operator=(const String& other) noexcept
    {
        String::operator=(other);
        return *this;
    }
    PathString& operator=(String&& other) noexcept
    {
        String::operator=(std::move(other));
        return *this;
    }
    PathString& operator=(const char* text)
    {
        String::operator=(text);
        return *this;
    }

    static PathString GetFileName(const String& path);
    static PathString GetDirectory(const String& path);
    static PathString GetWithoutExtension(const String& path);
    static PathString GetExtension(const String& path);
    static String GetBaseName(const String& path);
    static int GetDeviceEnd(const String& path);
    static PathString GetDevice(const String& path);
    static PathString GetPathAfterDevice(const String& path);
    static bool HasDevice(const String& path);
    static PathString MakeAbsolutePath(const String& path);

    // Where MakeAbsolutePath takes the current directory from. The system object installs its own; null restores the
    // default, "appdir:".
    using CurrentDirectoryFunction = String (*)();
    static void SetCurrentDirectoryFunction(CurrentDirectoryFunction function);

private:
    constexpr PathString(StringRep* rep, Adopt adopt) : String(rep, adopt) {}
};
