#pragma once

#include <string>

// The disc drive and the disc library. The disc is a folder of the host, chosen in this order:
//   HostCdvdSetDiscFolder (tests),
//   the host option --disc=PATH (HostOptions.h),
//   the environment variable DROVMARK_DISC,
//   the sample disc folder that the build makes (<build folder>/disc).
// The drive always holds that disc and is always ready; the folder is read, never written.

// A PlayStation 2 DVD; kHostCdvdNoDisc when the disc folder is missing.
constexpr int kHostCdvdDiscTypeDvd = 0x14;
constexpr int kHostCdvdNoDisc = 0;

// The media modes of the drive.
constexpr int kHostCdvdMediaCd = 1;
constexpr int kHostCdvdMediaDvd = 2;

// The disc folder as chosen above, without a trailing '/'.
std::string HostCdvdGetDiscFolder();
// Null or empty: back to the choice by option, environment and build.
void HostCdvdSetDiscFolder(const char* folder);

// The disc library's start-up. True: the drive answers.
bool HostCdvdInit();
int HostCdvdGetDiscType();
void HostCdvdSetMediaMode(int mode);
int HostCdvdGetMediaMode();
// True once the drive can read; the host's drive is ready at once.
bool HostCdvdIsReady();

// Reads the disc's start-up configuration "SYSTEM.CNF" from the root of the disc (the name compared without regard
// to case), at most size bytes. The number of bytes read, or -1 when the disc has none, it cannot be read or it is a
// link that leads out of the disc folder.
int HostCdvdReadSystemConfig(char* buffer, int size);
