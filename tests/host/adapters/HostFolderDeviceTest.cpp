/*
 * Runs the host folder device against a real temporary folder, through the file system's "host:"
 * paths and directly where a call exists only on the device. It covers matching names without
 * case, refusing paths and file kinds the device must not open, reading and writing, listings,
 * attributes and settings files. Names on disk are in mixed case and the tests ask for them in
 * another, then often look at the folder itself to see what really happened there. Tests of
 * refusals capture the reports and clear them before each case.
 */
#include "host/adapters/HostFolderDevice.h"

#include "base/files/File.h"
#include "base/files/IniFile.h"
#include "base/system/DateTime.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

class HostFolderDeviceTest : public MountTableTest
{
protected:
    // The folder and its files are made before the device is mounted on it. "File.TXT" is ten
    // characters of mixed case away from nothing else in its folder, so listings can be checked
    // exactly.
    void SetUp() override
    {
        MountTableTest::SetUp();
        ASSERT_FALSE(mFolder.GetPath().empty());
        ASSERT_TRUE(mFolder.MakeDirectory("Data"));
        ASSERT_TRUE(mFolder.WriteFile("Data/File.TXT", "hello"));
        ASSERT_TRUE(mFolder.WriteFile("top.bin", "0123456789"));
        mDevice = new HostFolderDevice(mFolder.GetPath(), "host:");
        ASSERT_TRUE(FileSystem::Mount("host:", mDevice, false));
    }

    HostTemporaryFolder mFolder;
    HostFolderDevice* mDevice = nullptr;
};

} // namespace

TEST_F(HostFolderDeviceTest, NamesResolveWithoutCase)
{
    // Besides case, the spellings vary the separators: a leading slash, a backslash, a "./" step
    // and a doubled slash all lead to the same file.
    for (const char* path :
         {"host:Data/File.TXT", "HOST:data/file.txt", "host:/DATA\\FILE.txt", "host:./data//file.txt"})
    {
        SCOPED_TRACE(path);
        File file(path, FileModeRead);
        ASSERT_TRUE(file.IsOpen());
        // The buffer has no room for a closing zero, so the string is built with its length.
        char buffer[5];
        EXPECT_TRUE(file.Read(buffer, 5));
        EXPECT_EQ(std::string(buffer, 5), "hello");
        EXPECT_TRUE(FileSystem::FileExists(path));
        EXPECT_EQ(FileSystem::GetFileSize(path), 5);
    }
    EXPECT_TRUE(FileSystem::DirectoryExists("host:DATA"));
    // A folder exists as a directory but never as a file.
    EXPECT_FALSE(FileSystem::FileExists("host:data"));
    EXPECT_FALSE(FileSystem::FileExists("host:data/other.txt"));
}

TEST_F(HostFolderDeviceTest, PathsLeavingTheRootAreRefusedAndReported)
{
    ReportCapture capture;
    // The link lies inside the root but points to the host's own root, so "host:Escape/etc" leaves
    // the folder without any "..".
    ASSERT_TRUE(mFolder.MakeSymbolicLink("/", "Escape"));
    // The escape target's name is the temporary folder's own plus a suffix, so nothing else can have made it.
    std::string escape = mFolder.GetPath().substr(mFolder.GetPath().rfind('/') + 1) + "-escape";
    // "data\..\top.bin" would end up inside the root again and is refused all the same: a ".."
    // step is enough, wherever it leads.
    std::string paths[] = {"host:../" + escape, "host:Data/../../" + escape, "host:..", "host:data\\..\\top.bin",
                           "host:Escape/etc"};
    for (const std::string& text : paths)
    {
        const char* path = text.c_str();
        SCOPED_TRACE(path);
        ReportCapture::Reports().clear();
        File file;
        // Create is the mode that would leave something behind outside the root if the path got
        // through.
        EXPECT_FALSE(file.Open(path, FileModeCreate));
        EXPECT_EQ(file.GetLastError(), "Can't open File");
        EXPECT_FALSE(FileSystem::FileExists(path));
        EXPECT_EQ(FileSystem::GetFileSize(path), -1);
        EXPECT_FALSE(FileSystem::CreateDirectory(path));
        // Must stop the test when nothing was reported, since the next line reads the first
        // report.
        ASSERT_FALSE(ReportCapture::Reports().empty());
        EXPECT_NE(ReportCapture::Reports()[0].find("Refused path"), std::string::npos);
    }
    PathString native;
    FileDevice* device = nullptr;
    EXPECT_FALSE(FileSystem::GetNativePath(paths[0].c_str(), native, device));
    // The refusals above are only answers; this looks on the disk and shows that neither the open
    // nor the directory call made anything.
    EXPECT_FALSE(mFolder.Exists("../" + escape));
}

TEST_F(HostFolderDeviceTest, WhatIsNeitherAFileNorAFolderIsRefusedWithoutWaiting)
{
    // Opening a FIFO that nobody writes (or, to write, that nobody reads) would wait for ever.
    ASSERT_TRUE(mFolder.MakeFifo("Data/Pipe.ini"));
    ReportCapture capture;
    struct Case
    {
        const char* mPath;
        int mMode;
    };
    // All three open modes are tried on the pipe because reading and writing could each block. A
    // folder takes the same way out and gets the same report.
    const Case cases[] = {
        {"host:data/pipe.ini", FileModeRead},
        {"host:data/pipe.ini", FileModeWrite},
        {"host:data/pipe.ini", FileModeCreate},
        {"host:data", FileModeRead},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mPath) + " mode " + std::to_string(c.mMode));
        ReportCapture::Reports().clear();
        File file;
        EXPECT_FALSE(file.Open(c.mPath, c.mMode));
        EXPECT_EQ(file.GetLastError(), "Can't open File");
        // Comparing the whole list also proves that one refused open makes exactly one report.
        EXPECT_EQ(ReportCapture::Reports(),
                  std::vector<std::string>{"(HostFolderDevice) Refused path \"" + std::string(c.mPath) +
                                           "\": it is not a regular file"});
    }
    // Settings files and copies open files by their own routes, which must not wait on the pipe
    // either.
    IniFile settings;
    EXPECT_FALSE(settings.Load("host:data/pipe.ini"));
    EXPECT_FALSE(FileSystem::FileExists("host:data/pipe.ini"));
    EXPECT_FALSE(mDevice->CopyFile("host:data/pipe.ini", "host:data/copy.ini"));
    // Nor is it listed.
    Array<String> files;
    Array<String> directories;
    FileSystem::ListFiles("host:data/*.*", &files, &directories);
    // Only the ordinary file is left. The missing copy.ini shows that the refused copy created no
    // target.
    ASSERT_EQ(files.GetCount(), 1);
    EXPECT_EQ(files[0], "host:data/File.TXT");
    EXPECT_EQ(directories.GetCount(), 0);
}

TEST_F(HostFolderDeviceTest, RefusedPathsArePrintedSafely)
{
    ReportCapture capture;
    File file;
    // The path holds an escape byte and a line break. They are printed as %1B and %0A, so a path
    // can neither control a terminal nor split the report into two lines; the printable "[2J"
    // stays.
    EXPECT_FALSE(file.Open("host:../\x1B[2J\n", FileModeRead));
    ASSERT_EQ(ReportCapture::Reports().size(), 1u);
    EXPECT_EQ(ReportCapture::Reports()[0],
              "(HostFolderDevice) Refused path \"host:../%1B[2J%0A\": it leaves the device's root");
}

TEST_F(HostFolderDeviceTest, WritingReadingAndSeeking)
{
    {
        // The inner scope closes the file before the folder is read from outside the device.
        File file("host:data/new.bin", FileModeCreate);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.Write("abcdef", 6));
    }
    std::string bytes;
    ASSERT_TRUE(mFolder.ReadFile("Data/new.bin", bytes));
    EXPECT_EQ(bytes, "abcdef");
    {
        // Creating again truncates.
        File file("host:data/NEW.bin", FileModeCreate);
        // The name differs in case from the file on disk, yet the existing file is the one
        // truncated; the host still finds it as "new.bin" below.
        EXPECT_TRUE(file.Write("z", 1));
    }
    ASSERT_TRUE(mFolder.ReadFile("Data/new.bin", bytes));
    EXPECT_EQ(bytes, "z");

    File missingFolder;
    // Creating a file does not create the folders on its way.
    EXPECT_FALSE(missingFolder.Open("host:nowhere/new.bin", FileModeCreate));

    File file("host:top.bin", FileModeRead);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.Seek(4), 4u);
    char buffer[20] = {};
    // Six bytes are left after position 4. Asking for 20 fails, yet those six are delivered, and
    // the zeroed buffer ends them as a string.
    EXPECT_FALSE(file.Read(buffer, 20));
    EXPECT_EQ(std::string(buffer), "456789");
    EXPECT_EQ(file.GetLastError(), "Input past end of file");

    File seeker("host:top.bin", FileModeRead);
    // A seek past the end stops at the length, 10, and leaves an error behind.
    EXPECT_EQ(seeker.Seek(50), 10u);
    EXPECT_EQ(seeker.GetLastError(), "Input past end of file");

    // Write mode opens the existing file without read access, so reading fails with an error other
    // than the one for the end of the file.
    File writeOnly("host:top.bin", FileModeWrite);
    EXPECT_FALSE(writeOnly.Read(buffer, 1));
    EXPECT_EQ(writeOnly.GetLastError(), "Failed");
}

TEST_F(HostFolderDeviceTest, OverlappedReadsCompleteAtOnce)
{
    File file("host:top.bin", FileModeRead);
    FileRequest request = nullptr;
    ASSERT_TRUE(file.CreateOverlappedRequest(request));
    char buffer[4] = {};
    ASSERT_TRUE(file.ReadNonBlocking(buffer, 4, 0, request));
    bool done = false;
    uint32_t transferred = 0;
    // The first query already finds the request finished with all four bytes, so callers that poll
    // never have to go round again.
    EXPECT_TRUE(file.GetOverlappedResult(false, done, transferred, request));
    EXPECT_TRUE(done);
    EXPECT_EQ(transferred, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_TRUE(file.FreeOverlappedRequest(request));
}

TEST_F(HostFolderDeviceTest, DirectoriesListingsAndAttributes)
{
    // The folder on disk is "Data". The new one is made inside it and not in a second folder
    // called "data".
    EXPECT_TRUE(FileSystem::CreateDirectory("host:data/Sub"));
    EXPECT_TRUE(mFolder.Exists("Data/Sub"));
    // A file one level down tells the plain listing, which leaves it out, from the tree listing,
    // which counts it.
    ASSERT_TRUE(mFolder.WriteFile("Data/Sub/deep.txt", "d"));
    ASSERT_TRUE(mFolder.WriteFile("Data/other.bin", "o"));

    Array<String> files;
    Array<String> directories;
    FileSystem::ListFiles("host:data/*.*", &files, &directories);
    ASSERT_EQ(files.GetCount(), 2);
    // A listed path keeps the folder as the caller spelled it and the name as the disk spells it.
    EXPECT_EQ(files[0], "host:data/File.TXT");
    EXPECT_EQ(files[1], "host:data/other.bin");
    ASSERT_EQ(directories.GetCount(), 1);
    EXPECT_EQ(directories[0], "host:data/Sub");

    Array<String> texts;
    // The pattern matches "File.TXT" without regard to case, and the list of directories may be
    // null.
    FileSystem::ListFiles("host:data/*.txt", &texts, nullptr);
    ASSERT_EQ(texts.GetCount(), 1);

    Array<String> tree;
    FileSystem::ListTreeNames("host:", tree, nullptr);
    // The four are File.TXT, other.bin, Sub/deep.txt and top.bin; folders are not counted.
    EXPECT_EQ(tree.GetCount(), 4);

    // A folder answers 2, an ordinary file 0, and a path that does not exist -1.
    EXPECT_EQ(mDevice->GetAttributes("host:data"), 2);
    EXPECT_EQ(mDevice->GetAttributes("host:top.bin"), 0);
    EXPECT_TRUE(mDevice->SetAttributes("host:top.bin", 1));
    EXPECT_EQ(mDevice->GetAttributes("host:top.bin"), 1);
    // Put back to 0 before the same file is given a new time and copied below.
    EXPECT_TRUE(mDevice->SetAttributes("host:top.bin", 0));
    EXPECT_EQ(mDevice->GetAttributes("host:nothing"), -1);

    DateTime date{0, 30, 20, 10, 5, 6, 2024};
    int64_t seconds = int64_t(DateToSeconds(date));
    EXPECT_TRUE(mDevice->SetModificationTime("host:top.bin", seconds));
    EXPECT_EQ(mDevice->GetModificationTime("host:top.bin"), seconds);
    // The device has no creation time to give and answers -1, even for a file that exists.
    EXPECT_EQ(mDevice->GetCreationTime("host:top.bin"), -1);

    EXPECT_TRUE(mDevice->CopyFile("host:top.bin", "host:data/copy.bin"));
    EXPECT_EQ(FileSystem::GetFileSize("host:data/copy.bin"), 10);
    EXPECT_TRUE(mDevice->RenameFile("host:data/copy.bin", "host:data/moved.bin"));
    // Deleting finds the file by a name in capitals, and the next check looks for it under its
    // real name.
    EXPECT_TRUE(mDevice->DeleteFile("host:DATA/MOVED.BIN"));
    EXPECT_FALSE(mFolder.Exists("Data/moved.bin"));
    EXPECT_TRUE(mFolder.Exists("Data/Sub/deep.txt"));
    // The folder still holds deep.txt, and a folder that is not empty is not removed.
    EXPECT_FALSE(FileSystem::RemoveDirectory("host:data/sub"));
}

TEST_F(HostFolderDeviceTest, SettingsFilesOnTheHost)
{
    ASSERT_TRUE(mFolder.WriteFile("game.ini", "[Game]\nLevel = 3\n"));
    IniFile ini;
    ASSERT_TRUE(ini.Load("host:GAME.INI"));
    // Section names match without regard to case: "game" finds "[Game]".
    ASSERT_TRUE(ini.SetSection("game", true));
    EXPECT_EQ(ini.GetInt("Level", 0, false), 3);
    // The key is missing, so the default of 5 is returned and also added to the section, as the
    // saved file shows.
    EXPECT_EQ(ini.GetInt("Lives", 5, true), 5);
    // The file was loaded as "GAME.INI", and saving under that name must rewrite "game.ini" and
    // not make a second file beside it.
    ASSERT_TRUE(ini.Save(ini.GetFileName()));
    std::string bytes;
    ASSERT_TRUE(mFolder.ReadFile("game.ini", bytes));
    // Saving turns the line ends into carriage return and line feed. The line that was there keeps
    // its spacing, while the added key is padded before its equals sign.
    EXPECT_EQ(bytes, "[Game]\r\nLevel = 3\r\nLives                           = 5\r\n");
}
