#pragma once

// The disc drive as the program's entry sees it: start-up, the disc's type and the media mode. The host's disc is a
// folder, always ready, and always the game's DVD.

// The type the drive reports for the game's DVD.
constexpr int kHostCdvdDiscTypeDvd = 0x14;

enum class HostCdvdMediaMode
{
    Cd,
    Dvd,
};

// Starts the disc library and waits for the drive.
void HostCdvdInit();
int HostCdvdGetDiscType();
void HostCdvdSetMediaMode(HostCdvdMediaMode mode);
HostCdvdMediaMode HostCdvdGetMediaMode();
// Waits until the drive reports ready.
void HostCdvdWaitReady();
