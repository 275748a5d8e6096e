#pragma once

#include <string>

// The options of the program's command line, all in one table: the host's own, which stand in for the console's
// settings and are taken out of the argument list before the game sees it, and the game's, which are left in it for
// the game to read from its command line.
//   --headless         no window, sound or pads: the program runs in virtual time (see HostSystem.h), unless it
//                      plays online (--online-plan)
//   --language=NAME    the console's language setting: japanese, english, french, spanish, german, italian, dutch
//                      or portuguese, in any case
//   --disc=PATH        the host folder that stands for the disc in the drive (see host/cdvd/HostCdvd.h)
//   --wav=PATH         the sound is written to this WAV file instead of played (see host/spu2/HostSpu.h)
//   --level=NAME       a level played headless from the game's start-up, with the game-mode script of --mode=NAME
//                      and the mission script of --mission=NAME (both needed with it); names of letters, digits,
//                      '_', '.' and '-'
//   --frames=N         the most frames one game runs (1 or more; without it a game runs until its level ends)
//   --games=N          the games played one after another (1 or more, default 1)
//   --seed=N           the seed of the program's random numbers (0 to 4294967295; default the clock)
//   --pad-script=FILE  the pad of port 0 plays this script, one line a frame range (see host/pad/HostPadScript.h),
//                      instead of a controller
//   --out=DIR          a level's frames are written to DIR as PNG files, "frame_NNNNN.png" after the frame numbered
//                      NNNNN (from 0); headless, its sound goes to DIR/sound.wav unless --wav names another file;
//                      DIR is made when missing
//   --png-every=K      with --out, only the frames whose number K divides are written (1 or more, default 1)
//   --profile=NAME     the player's profile on the memory card in port 0: loaded before the level (a new one is
//                      made as the level starts) and saved after it; a name as --level takes, of at most 24 characters
//   --checkpoint-roundtrip  the level's checkpoint is restored twice within the running level and checked (see
//                      main/CheckpointRoundTrip.h)
//   --checkpoint-roundtrip-after=N  with --checkpoint-roundtrip, the frames the level runs after the kept checkpoint
//                      before the round trip (0 or more: 0 restores it in the frame that took it; default 60)
//   --online-plan=FILE the online games are played from this plan instead of the lobby's menus: the role (host or
//                      join), the game mode, the level and its scripts, the bots and a frame limit (see
//                      online/main/OnlinePlan.h); headless, the program then runs in real time, as an online game
//                      keeps pace with the other consoles
//   -init_cmd          the game's: its start-up takes it off the command line and does nothing else with it
//   -localcache=NAME   the game's: the folder of the local cache in the disc archive
// They are read as every tool reads its options (host/commandline/OptionReader.h): a value may also be the next
// argument ("--disc PATH"), "--help" prints the usage and ends the program with status 0, and an unknown option, a
// value refused or a word that is no option ends it with status 2, the reason and the usage.

// Reads the options: applies the host's, takes them out of argv (as main receives it, null after the last) and leaves
// the game's in it for the game's own reading, argc updated. False when the program ends now, with exitStatus (0 after
// --help); nothing is applied then.
[[nodiscard]] bool HostTakeOptions(int& argc, char** argv, int& exitStatus);

// True once --headless was taken.
bool HostIsHeadless();

// The folder given with --disc=PATH; null when the option was not given.
const char* HostGetDiscOption();

// The file given with --wav=PATH; null when the option was not given.
const char* HostGetWavOption();

// The thread count given with --gs-threads=N; 0 when the option was not given.
int HostGetGsThreadsOption();

// The plan file given with --online-plan=FILE; null when the option was not given.
const char* HostGetOnlinePlanOption();

// Whether the program's time is virtual: headless and not online (an online game runs in real time).
bool HostRunsInVirtualTime();

// The level to play and how: what --level, --mode, --mission, --frames, --games, --seed, --pad-script, --out,
// --png-every, --profile and --checkpoint-roundtrip gave. The names live until the options are taken again or reset;
// null when not given.
struct HostLevelOptions
{
    const char* mLevel = nullptr;
    const char* mMode = nullptr;
    const char* mMission = nullptr;
    int mFrames = 0; // 0: no limit
    int mGames = 1;
    bool mHasSeed = false;
    unsigned mSeed = 0;
    const char* mPadScript = nullptr;
    const char* mOut = nullptr;
    int mPngEvery = 1;
    const char* mProfile = nullptr;
    bool mCheckpointRoundTrip = false;
    int mCheckpointRoundTripAfter = -1; // --checkpoint-roundtrip-after; -1: the round trip's own count
};
const HostLevelOptions& HostGetLevelOptions();

// Forgets --headless, --disc, --wav, --gs-threads, --online-plan and the level options (a language taken stays in
// HostConsoleSettings): the starting state, for tests.
void HostResetOptions();
