#pragma once

#include "host/cdvd/HostCdvd.h"
#include "host/files/HostFolderDevice.h"
#include "host/quillet/QuilletPaths.h"

#include <gtest/gtest.h>
#include <string>

// A temporary folder that stands for the disc while the test runs.
class DiscFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(mDisc.GetPath().empty());
        HostCdvdSetDiscFolder(mDisc.GetPath().c_str());
    }
    void TearDown() override
    {
        HostCdvdSetDiscFolder(nullptr);
        QuilletUnmapFolders();
    }

    // Bytes i * 7 mod 251: no block of the file looks like another.
    static std::string Pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
        {
            bytes[i] = char(i * 7 % 251);
        }
        return bytes;
    }

    HostTemporaryFolder mDisc;
};

// What the code under test writes to the debug console.
class ConsoleCapture
{
public:
    ConsoleCapture() { testing::internal::CaptureStdout(); }
    ~ConsoleCapture()
    {
        if (!mTaken)
        {
            testing::internal::GetCapturedStdout();
        }
    }
    std::string Take()
    {
        mTaken = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool mTaken = false;
};
