/*
 * Checks how paths of the form device, directories and file name are split, edited in place and
 * made absolute. The splitting functions are static and return new strings, so each table row
 * feeds one path to all of them and then confirms that the path itself is unchanged.
 * NormalisePath, AppendSlash and RemoveDeviceSlash change the object they are called on, so each
 * gets its own copy. The current-directory function is shared by the whole program and has to be
 * put back after use.
 */
#include "base/containers/PathString.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Copies the pointer out of the object's bytes, which works because a String consists of nothing
// but the pointer to its representation.
StringRep* RepOf(const String& s)
{
    StringRep* rep;
    std::memcpy(&rep, &s, sizeof rep);
    return rep;
}

std::string Text(const String& s)
{
    // Takes the stored length rather than stopping at a NUL, so a wrong length shows up as a
    // mismatch.
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Made during static initialisation, whatever the order of the translation units.
PathString gEarlyDirectory = PathString::GetDirectory(PathString::Empty);
} // namespace

TEST(PathString, EmptySharesTheEmptyRepresentation)
{
    EXPECT_EQ(RepOf(PathString::Empty), &String::EmptyRep);
    EXPECT_EQ(RepOf(gEarlyDirectory), &String::EmptyRep);
    EXPECT_EQ(RepOf(PathString()), &String::EmptyRep);
    // PathString adds no data of its own, which is also why RepOf can read one through a String
    // reference.
    EXPECT_EQ(sizeof(PathString), sizeof(String));
}

TEST(PathString, PartsOfAName)
{
    struct Case
    {
        const char* path;
        const char* fileName;
        const char* directory;
        const char* withoutExtension;
        const char* extension;
        const char* baseName;
        const char* device;
        const char* afterDevice;
    };
    // The device ends at the first colon, so "host:a:b/c.d.e" gives "host:" and leaves
    // "a:b/c.d.e". A dot counts only after the last separator, so "dir.d/file" has no extension.
    // For ".hidden" the base name keeps the whole name, although the extension is "hidden" and the
    // text without it is empty. A lone leading slash, as in "/abc", yields no directory.
    const Case cases[] = {
        {"cdrom0:DIR/FILE.EXT", "FILE.EXT", "cdrom0:DIR/", "cdrom0:DIR/FILE", "EXT", "FILE", "cdrom0:", "DIR/FILE.EXT"},
        {"/abc", "/abc", "", "/abc", "", "abc", "", "/abc"},
        {"dir.d/file", "file", "dir.d/", "dir.d/file", "", "file", "", "dir.d/file"},
        {".hidden", ".hidden", "", "", "hidden", ".hidden", "", ".hidden"},
        {"file", "file", "", "file", "", "file", "", "file"},
        {"cdrom0:", "", "cdrom0:", "cdrom0:", "", "", "cdrom0:", ""},
        {"a\\b.c", "b.c", "a\\", "a\\b", "c", "b", "", "a\\b.c"},
        {"appdir:x.y/", "", "appdir:x.y/", "appdir:x.y/", "", "", "appdir:", "x.y/"},
        {"host:a:b/c.d.e", "c.d.e", "host:a:b/", "host:a:b/c.d", "e", "c.d", "host:", "a:b/c.d.e"},
        {"", "", "", "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        PathString path(c.path);
        EXPECT_EQ(Text(PathString::GetFileName(path)), c.fileName) << c.path;
        EXPECT_EQ(Text(PathString::GetDirectory(path)), c.directory) << c.path;
        EXPECT_EQ(Text(PathString::GetWithoutExtension(path)), c.withoutExtension) << c.path;
        EXPECT_EQ(Text(PathString::GetExtension(path)), c.extension) << c.path;
        EXPECT_EQ(Text(PathString::GetBaseName(path)), c.baseName) << c.path;
        EXPECT_EQ(Text(PathString::GetDevice(path)), c.device) << c.path;
        EXPECT_EQ(Text(PathString::GetPathAfterDevice(path)), c.afterDevice) << c.path;
        // The device end is the index just past the colon: 7 for "cdrom0:" and 0 when there is no
        // device.
        EXPECT_EQ(PathString::GetDeviceEnd(path), int(std::strlen(c.device))) << c.path;
        EXPECT_EQ(PathString::HasDevice(path), c.device[0] != 0) << c.path;
        EXPECT_EQ(Text(path), c.path);
    }
}

TEST(PathString, EditingInPlace)
{
    struct Case
    {
        const char* path;
        const char* normalised;
        const char* withSlash;
        const char* withoutDeviceSlash;
    };
    // Normalising turns each run of slashes and backslashes into one '/'. AppendSlash leaves an
    // empty text, a trailing '/' and a trailing ':' alone. RemoveDeviceSlash drops the '/' after
    // each colon, so "a:/b:/c" becomes "a:b:c".
    const Case cases[] = {
        {"a\\\\\\b", "a/b", "a\\\\\\b/", "a\\\\\\b"},
        {"cdrom0:", "cdrom0:", "cdrom0:", "cdrom0:"},
        {"a/", "a/", "a/", "a/"},
        {"a", "a", "a/", "a"},
        {"", "", "", ""},
        {"cache:/x//y\\/z", "cache:/x/y/z", "cache:/x//y\\/z/", "cache:x//y\\/z"},
        {"a:/b:/c", "a:/b:/c", "a:/b:/c/", "a:b:c"},
        {"////", "/", "////", "////"},
    };
    for (const Case& c : cases)
    {
        PathString normalised(c.path);
        normalised.NormalisePath();
        EXPECT_EQ(Text(normalised), c.normalised) << c.path;
        PathString slashed(c.path);
        slashed.AppendSlash();
        EXPECT_EQ(Text(slashed), c.withSlash) << c.path;
        String plain(c.path);
        plain.RemoveDeviceSlash();
        EXPECT_EQ(Text(plain), c.withoutDeviceSlash) << c.path;
    }
}

TEST(PathString, MakeAbsolutePathUsesTheCurrentDirectory)
{
    EXPECT_EQ(Text(PathString::MakeAbsolutePath(PathString("data/x"))), "appdir:data/x");
    EXPECT_EQ(Text(PathString::MakeAbsolutePath(PathString("cache:x"))), "cache:x");
    PathString::SetCurrentDirectoryFunction([]() { return String("host:work/dir"); });
    // The current directory lacks a trailing slash, so its last part counts as a file name and is
    // dropped: "host:work/dir" contributes only "host:work/".
    EXPECT_EQ(Text(PathString::MakeAbsolutePath(PathString("x.txt"))), "host:work/x.txt");
    // Null brings back the "appdir:" default; without it the lambda would stay in force for later
    // tests in the same process.
    PathString::SetCurrentDirectoryFunction(nullptr);
    EXPECT_EQ(Text(PathString::MakeAbsolutePath(PathString("x.txt"))), "appdir:x.txt");
}
