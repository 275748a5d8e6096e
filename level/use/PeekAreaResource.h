#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

// Which sides the peek areas placed from it let a user lean out to: left and right standing or crouched, and over the
// cover (crouched only). The user's stance does not choose between the stand and crouch flags: either permits its
// side. Registered as "PeekAreaResource" (parent "Resource").
class PeekAreaResource : public Resource
{
    DROVMARK_DECLARE_CLASS(PeekAreaResource)

public:
    static constexpr uint32_t kClassFlags = 1;

    // A "PeekAreaInstance" holding this resource.
    CoreObject* CreateInstance(ObjectDatabase* database, bool addToDatabase) override;
    uint32_t GetMemorySize() override { return sizeof(*this); }

    bool PermitsLeft() const { return mStandLeft || mCrouchLeft; }
    bool PermitsRight() const { return mStandRight || mCrouchRight; }
    bool PermitsOver() const { return mCrouchOver; }

    bool mStandLeft = true;
    bool mStandRight = true;
    bool mCrouchLeft = true;
    bool mCrouchRight = true;
    bool mCrouchOver = false;
};
