#include "host/cdvd/HostCdvd.h"

namespace
{
HostCdvdMediaMode gMediaMode = HostCdvdMediaMode::Cd;
} // namespace

void HostCdvdInit() {}

int HostCdvdGetDiscType()
{
    return kHostCdvdDiscTypeDvd;
}

void HostCdvdSetMediaMode(HostCdvdMediaMode mode)
{
    gMediaMode = mode;
}

HostCdvdMediaMode HostCdvdGetMediaMode()
{
    return gMediaMode;
}

void HostCdvdWaitReady() {}
