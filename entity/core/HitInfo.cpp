#include "entity/core/HitInfo.h"

#include "entity/core/Entity.h"

// Out of line, where Entity is complete, so that the counted references can be taken and given back.
HitInfo::HitInfo() = default;

HitInfo::HitInfo(const HitInfo& other) = default;

HitInfo& HitInfo::operator=(const HitInfo& other) = default;

HitInfo::~HitInfo() = default;
