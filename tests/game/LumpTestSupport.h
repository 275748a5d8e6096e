#pragma once

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "game/GameLibrary.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileScript.h"
#include "tools/corefile/CoreFileText.h"
#include "tools/corefile/CoreFileWriter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

// A world for lumps: the game's classes registered, a current object database, and an in-memory device mounted as
// "cache:" whose files the tests write (lump files are "Lumps/<Category>.<Name>.core" on it). Everything is put back
// when the test ends.
class LumpWorld : public ::testing::Test
{
protected:
    LumpWorld() : mSavedContext(gGlobalContext), mSavedCacheRoot(ResourceLocator::GetGlobal().GetCacheRoot())
    {
        ClassRegistry::Destroy();
        ObjectReferenceTracker::Reset();
        RegisterGameClasses();
        mDevice = new MemoryFileDevice("cache:");
        EXPECT_TRUE(FileSystem::Mount("cache:", mDevice, false));
        ResourceLocator::GetGlobal().SetCacheRoot("cache:");
        mDatabase = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = mDatabase;
    }
    ~LumpWorld() override
    {
        gGlobalContext.mDatabase = nullptr;
        delete mDatabase;
        ResourceLocator::GetGlobal().SetCacheRoot(mSavedCacheRoot);
        ObjectReferenceTracker::Destroy();
        ClassRegistry::Destroy();
        gGlobalContext.Assign(mSavedContext);
    }

    // A sample object file's text source under data/ built into object-file bytes. A source whose sound resources
    // carry their samples is read as the data build made it, the samples in the place of its "@sound" and "@stream"
    // lines (data/lumps/SoundBlocks.cmake).
    static void Build(const std::string& sourceFolder, const std::string& name, std::string& bytes)
    {
        const std::string folder = std::string(DROVMARK_TEST_DATA) + "/../../data/" + sourceFolder;
        std::ifstream sounded(std::string(DROVMARK_SOUNDED_TEXTS) + "/" + sourceFolder + "/" + name + ".txt");
        std::ifstream source(folder + "/" + name + ".txt");
        std::ifstream& file = sounded.good() ? sounded : source;
        ASSERT_TRUE(file.good()) << name;
        std::stringstream text;
        text << file.rdbuf();
        CoreFileWriter writer;
        std::string error;
        ASSERT_TRUE(ParseCoreFileText(text.str(), writer, error, folder)) << error;
        ASSERT_TRUE(writer.Build(bytes, error)) << error;
    }

    // The pickups' kinds the level's pickups name, and the meshes the data build packed for them.
    void AddSamplePickups()
    {
        std::string bytes;
        Build("weapons", "pickups", bytes);
        mDevice->SetFile("weapons/pickups.Core", bytes);
        for (const char* mesh : {"HealthPickup", "AmmoPickup", "GrenadePickup", "RiflePickup"})
        {
            for (const char* extension : {".Core", ".smesh"})
            {
                std::ifstream file(std::string(DROVMARK_SAMPLE_MESHES) + "/" + mesh + extension, std::ios::binary);
                ASSERT_TRUE(file.good()) << mesh << extension;
                std::stringstream packed;
                packed << file.rdbuf();
                mDevice->SetFile(std::string("meshes/") + mesh + extension, packed.str());
            }
        }
    }

    // The scenery the level places ("weapons/destructibles", "weapons/scenery" with their meshes, and the soldier the
    // crate's destruction shows) and its guards (the models of "entity/"), as the data build leaves them beside the
    // lumps.
    void AddSampleScenery()
    {
        const std::filesystem::path cache = std::filesystem::path(DROVMARK_SAMPLE_MESHES) / ".." / "LocalCache.PS2";
        for (const char* folder : {"weapons", "chars/soldier", "entity"})
        {
            ASSERT_TRUE(std::filesystem::is_directory(cache / folder)) << folder;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(cache / folder))
            {
                if (!entry.is_regular_file())
                {
                    continue;
                }
                std::ifstream file(entry.path(), std::ios::binary);
                std::stringstream bytes;
                bytes << file.rdbuf();
                mDevice->SetFile(std::filesystem::relative(entry.path(), cache).generic_string(), bytes.str());
            }
        }
    }

    // An object file of `count` DrovMarkScript objects, each with the source compiled.
    static std::string ScriptLump(int count, const std::string& source)
    {
        using namespace CoreFileType;
        CoreFileWriter writer;
        CoreFileWriter::Record& record = writer.AddRecord("DrovMarkScript");
        record.AddEntry("General.Name", Code("STR "), kText);
        for (int i = 0; i < count; ++i)
        {
            CoreFileWriter::Object& object = record.AddObject(static_cast<uint32_t>(i + 1));
            object.Set("General.Name", CoreFileValue::Text("Script" + std::to_string(i)));
            std::string error;
            EXPECT_TRUE(AppendCompiledScript(object.OwnData(), "Script", source, error)) << error;
        }
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        return bytes;
    }

    void SetLump(const std::string& category, const std::string& name, const std::string& bytes)
    {
        mDevice->SetFile("Lumps/" + category + "." + name + ".core", bytes);
    }

    SystemReportCapture mReports;
    MountTableGuard mMounts;
    GlobalContext mSavedContext;
    PathString mSavedCacheRoot;
    MemoryFileDevice* mDevice = nullptr;
    ObjectDatabase* mDatabase = nullptr;
};
