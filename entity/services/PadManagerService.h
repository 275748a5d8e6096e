#pragma once

#include "core/world/InstalledService.h"

class ControllerDevice;

// The pad manager as the pad controllers call it: the pad device of each controller port (0 and 1), lent to the
// controller that drives a player from that port. game/ implements it and the start-up table installs it; while none
// is installed a pad controller has no pad and its update does nothing. Main thread only.
class PadManagerService : public InstalledService<PadManagerService>
{
public:
    virtual ~PadManagerService() = default;

    // The port's pad, marked in use; null (and the port left free) when the port has none or is out of range.
    virtual ControllerDevice* AcquirePad(int port) = 0;
    // Frees the port; answers whether it was in use (false for a port out of range).
    virtual bool ReleasePad(int port) = 0;

protected:
    PadManagerService() = default;
};
