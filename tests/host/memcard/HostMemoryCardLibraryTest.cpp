/*
 * Checks which folder HostGetMemoryCardFolder picks from XDG_DATA_HOME and HOME, and what it
 * reports when it picks the one under the current folder. A table gives both variables for each
 * case; the test sets them, clears the captured reports, asks for the folder and compares the
 * folder and the reports. The variables belong to the whole process, so guards put them back when
 * the test ends, even after a failed assertion.
 */
#include "host/memcard/HostMemoryCardLibrary.h"

#include "tests/support/HostReportCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// An environment variable as the test found it, whatever the test sets.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char* name) : mName(name)
    {
        if (const char* value = std::getenv(name))
        {
            // Copied, because a later setenv or unsetenv may change or free what getenv pointed
            // to. An unset variable leaves mValue empty, which differs from one set to "".
            mValue = value;
        }
    }
    ~EnvironmentGuard()
    {
        if (mValue)
        {
            setenv(mName, mValue->c_str(), 1);
        }
        else
        {
            unsetenv(mName);
        }
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    void Set(const char* value) const
    {
        if (value)
        {
            setenv(mName, value, 1);
        }
        else
        {
            unsetenv(mName);
        }
    }

private:
    // Kept as a pointer, not copied, so the name must outlive the guard; the test passes literals.
    const char* mName;
    std::optional<std::string> mValue;
};

} // namespace

TEST(HostMemoryCardFolder, ComesFromTheEnvironmentAndSaysWhereWhenItFallsBack)
{
    EnvironmentGuard data("XDG_DATA_HOME");
    EnvironmentGuard home("HOME");
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    const std::string fallback = std::string(here) + "/drovmark-memory-cards";
    struct Case
    {
        const char* mData;
        const char* mHome;
        std::string mFolder;
        bool mReported;
    };
    const Case cases[] = {
        {"/data", "/home/player", "/data/drovmark/memory-cards", false},
        {nullptr, "/home/player", "/home/player/.local/share/drovmark/memory-cards", false},
        // Relative folders name no place: they would move with the current folder.
        {"data", "/home/player", "/home/player/.local/share/drovmark/memory-cards", false},
        {nullptr, nullptr, fallback, true},
        {"", "", fallback, true},
        {"data", "home", fallback, true},
    };
    HostReportCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mFolder + " from " + (c.mData ? c.mData : "(unset)") + ", " + (c.mHome ? c.mHome : "(unset)"));
        data.Set(c.mData);
        home.Set(c.mHome);
        // Earlier cases' reports are dropped, so each fallback case must produce its own.
        HostReportCapture::Clear();
        EXPECT_EQ(HostGetMemoryCardFolder(), c.mFolder);
        std::vector<std::string> reports;
        if (c.mReported)
        {
            reports.push_back("Memory cards: neither XDG_DATA_HOME nor HOME names a folder; the cards are kept in \"" +
                              fallback + "\"");
        }
        EXPECT_EQ(HostReportCapture::Reports(), reports);
    }
}
