#pragma once

#include "base/containers/String.h"
#include "base/system/ApplicationVersion.h"
#include "host/memcard/HostFakeMemoryCards.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class MemoryCardInterface;
class PlayerProfileRecord;

// A fake memory card in port 0 mounted as "mc00:" (the interface's "MC00:" finds it), the save icons on a "source:"
// device in memory, and the disc's edition set so that saves are called "BEGQWT-61830" and an id. Commands finish at
// the first host poll after they started (SetDelay makes them busy for longer), so the step machines step: each
// frame is one HostPoll and one step.
class ProfileCardTest : public testing::Test
{
protected:
    static constexpr const char* kPrefix = "BEGQWT-61830";

    void SetUp() override;
    void TearDown() override;

    // Frames of HostPoll and UpdateCmd until the command stops running; its last answer (99 when it never ended).
    int Run(MemoryCardInterface& cards, int* frames = nullptr);
    // The host file of a card path ("DIR/FILE"), whole; empty when missing.
    std::string ReadCardFile(const std::string& path) const;
    bool CardFileExists(const std::string& path) const;
    // Deletes a file of the card through its device ("mc00:" + path).
    static bool DeleteCardFile(const std::string& path);
    // The save directory of a name.
    static std::string SaveDirectory(const char* name);
    // Writes a save of the record through the card device: the profile file (with the given version), the icons and
    // "icon.sys" unless told to leave it out.
    void WriteSave(const PlayerProfileRecord& record, int version = 258, bool withIconSys = true);

    MountTableGuard mMounts;
    ApplicationVersion mSavedVersion;
    std::unique_ptr<HostFakeMemoryCards> mCards;
};
