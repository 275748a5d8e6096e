#pragma once

// ---------------------------------------------------------------------------------------------------------------
// STAND-IN, to be replaced when the disc device and the file module are wired in: until then "cdrom0:" is a host
// folder device over the build's sample disc folder (DROVMARK_DISC_FOLDER, "build/disc"), mounted where the start-up
// would mount the default devices. Once the disc device exists, GameStartup calls FileSystem::MountDefaultDevices()
// instead, the disc root comes from the host's disc root setting, and this file goes.
// ---------------------------------------------------------------------------------------------------------------

// Mounts "cdrom0:"; false, with a report, when the disc folder is missing.
bool MountDiscStandIn();
