/*
 * Gives the localizer tests a fresh class registry and an in-memory device, and writes topic files
 * at the path the localizer reads. Tests set their topics first and load them afterwards.
 */
#pragma once

#include "base/files/FileSystem.h"
#include "core/object/ClassRegistry.h"
#include "game/GameLibrary.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/simpletext/SimpleTextWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The game's classes registered and an in-memory "appdir:" whose localized topics the tests write; reports are kept.
class LocalizerWorld : public ::testing::Test
{
protected:
    LocalizerWorld()
    {
        // Classes left by an earlier test are dropped first, so the registration starts from an
        // empty registry.
        ClassRegistry::Destroy();
        RegisterGameClasses();
        mDevice = new MemoryFileDevice("appdir:");
        EXPECT_TRUE(FileSystem::Mount("appdir:", mDevice, false));
    }
    ~LocalizerWorld() override { ClassRegistry::Destroy(); }

    void SetTopic(const std::string& language, const std::string& topic, const std::string& bytes)
    {
        mDevice->SetFile("Localized/" + language + "/" + topic + "/SimpleText.dat", bytes);
    }
    // Encodes well-formed entries; damaged files go through the overload that takes raw bytes.
    void SetTopic(const std::string& language, const std::string& topic, const std::vector<simpletext::Entry>& entries)
    {
        SetTopic(language, topic, simpletext::Encode(entries));
    }

    SystemReportCapture mReports;
    // As a member it is built before the constructor's body runs, so the guard is in place before
    // the mount.
    MountTableGuard mMounts;
    MemoryFileDevice* mDevice = nullptr;
};
