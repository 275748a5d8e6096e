#pragma once

// ---------------------------------------------------------------------------------------------------------------
// STAND-IN until the disc device and the file module are wired in. Until then "cdrom0:" is a host folder device over
// the build's sample disc folder (DROVMARK_DISC_FOLDER, "build/disc"), mounted where the start-up mounts the default
// devices. To wire the real disc in:
//   - GameStartup calls FileSystem::MountDefaultDevices() in place of MountDiscStandIn() (the archive is then mounted
//     over the default alias "appdir:", which is why that mount replaces);
//   - main/DiscStandIn.h and main/DiscStandIn.cpp go, and so do the DROVMARK_DISC_FOLDER definition and the
//     host_files link in main/CMakeLists.txt (the host's disc folder setting defaults to the same "build/disc").
// ---------------------------------------------------------------------------------------------------------------

// Mounts "cdrom0:"; false, with a report, when the disc folder is missing.
bool MountDiscStandIn();
