#pragma once

// The camera manager's service is declared in core/world, since the particle systems beneath the entities call it
// too; this header stays for the files that name it here.
#include "core/world/CameraManagerService.h"
