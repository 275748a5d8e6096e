#pragma once

#include <string>

// The disc drive and the disc library. The disc is a folder of the host, chosen in this order:
//   HostCdvdSetDiscFolder (tests),
//   the host option --disc=PATH (HostOptions.h),
//   the environment variable DROVMARK_DISC,
//   the sample disc folder that the build makes (<build folder>/disc).
// The drive holds that disc, is always ready, and never writes to the folder.

// The type the drive reports for the game's DVD; kHostCdvdNoDisc when the disc folder is missing, is no folder,
// cannot be read or is empty.
constexpr int kHostCdvdDiscTypeDvd = 0x14;
constexpr int kHostCdvdNoDisc = 0;

enum class HostCdvdMediaMode
{
    Cd,
    Dvd,
};

// The disc folder as chosen above, without a trailing '/'.
std::string HostCdvdGetDiscFolder();
// Null or empty: back to the choice by option, environment and build.
void HostCdvdSetDiscFolder(const char* folder);

// Starts the disc library and waits for the drive.
void HostCdvdInit();
int HostCdvdGetDiscType();
// Why the drive holds no disc, in words ("it does not exist", "it is empty", ...); empty when it holds one.
std::string HostCdvdWhyNoDisc();
void HostCdvdSetMediaMode(HostCdvdMediaMode mode);
HostCdvdMediaMode HostCdvdGetMediaMode();
// Waits until the drive reports ready.
void HostCdvdWaitReady();

// Reads the disc's start-up configuration "SYSTEM.CNF" from the root of the disc (the name compared without regard
// to case), at most size bytes. The number of bytes read, or -1 when the disc has none, it cannot be read or it is a
// link that leads out of the disc folder. One that is not a regular file (a FIFO would wait for a writer for ever)
// is refused with a report.
[[nodiscard]] int HostCdvdReadSystemConfig(char* buffer, int size);
