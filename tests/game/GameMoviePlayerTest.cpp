/*
 * Checks how a movie name becomes a disc path and how playback tells success from failure. The
 * path cases only compare text, while the playback test first mounts the sample disc's folder as
 * "cdrom0:".
 */
#include "game/GameMoviePlayer.h"

#include "base/files/FileSystem.h"
#include "game/ScriptInterface.h"
#include "host/adapters/HostFolderDevice.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(GameMoviePlayer, AMovieNameIsADiscPathWithoutItsExtension)
{
    struct Case
    {
        const char* mMovie;
        const char* mPath;
    };
    // A name without a device gets "cdrom0:" in front and one with a device keeps its own. The
    // extension goes whether written "PSS" or "pss", so ".pss" alone leaves just the device.
    const Case cases[] = {
        {"MOVIE/INTRO", "cdrom0:MOVIE/INTRO"},
        {"MOVIE/INTRO.PSS", "cdrom0:MOVIE/INTRO"},
        {"movies/Anim_Intro.pss", "cdrom0:movies/Anim_Intro"},
        {"host:films/End", "host:films/End"},
        {".pss", "cdrom0:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMovie);
        EXPECT_STREQ(GameMoviePlayer::GetMoviePath(String(c.mMovie)).GetText(), c.mPath);
    }
}

// The disc's sample movie plays to its end, all its pictures decoded; a movie the disc lacks fails, which sends the
// script function on to its "Anim_" name.
TEST(GameMoviePlayer, TheDiscsMoviePlaysToItsEndAndAMissingOneFails)
{
    MountTableGuard mounts;
    SystemReportCapture reports;
    ASSERT_TRUE(FileSystem::Mount("cdrom0:", new HostFolderDevice(DROVMARK_DISC_DIR, "cdrom0:"), false));
    EXPECT_TRUE(GameMoviePlayer::Play(String("MOVIE/INTRO"), String("Localized/English/MOVIE/INTRO")));
    EXPECT_EQ(GameMoviePlayer::GetLastPictureCount(), 60) << "two seconds at 30 pictures a second";
    EXPECT_FALSE(GameMoviePlayer::Play(String("MOVIE/OUTRO"), String()));
    // The name was given without an extension, so the report also shows that playing puts ".pss"
    // back on the path.
    EXPECT_TRUE(SystemReportCapture::Contains("cannot open the movie \"cdrom0:MOVIE/OUTRO.pss\""));
}
} // namespace
