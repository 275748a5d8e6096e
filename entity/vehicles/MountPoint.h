#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/CoreObject.h"

#include <cstdint>

class VehicleBase;

// One named place on a vehicle's model where an object rides (a gun, a dismount area, a soldier standing on it): the
// model's attachment point it follows and whether the rider takes the point's whole transform (align) or only its
// position. Owned by its vehicle, which declared it; the owner is not counted, since the vehicle deletes its records
// before it goes. Main thread only.
struct MountPoint
{
    // Attachment points at or above this are never followed.
    static constexpr int32_t kMaxAttachmentPoint = 1024;

    VehicleBase* mOwner = nullptr;
    Counted<CoreObject> mAttached;
    String mName;
    int32_t mAttachmentPoint = -1;
    bool mAlign = true;
};
