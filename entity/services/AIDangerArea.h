#pragma once

#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "entity/services/AIObjectRef.h"

// A sphere the AI's individuals keep out of, usually left by a grenade, a projectile, a charge or a moving vehicle:
// the AI manager lists it from its creation (stamped with the manager's game time) until it is removed, or, when its
// expiry time is not -1, until more than that many seconds have passed since its creation. Its maker places and
// moves it; the source is the object it stands for. The AI manager makes and frees them
// (AIManagerService::AddDangerArea and RemoveDangerArea); levels may place them too. Main thread only.
class AIDangerArea : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AIDangerArea)

public:
    static constexpr float kNeverExpires = -1.0f;

    AIDangerArea();
    ~AIDangerArea() override;

    String GetName() const override { return mName; }
    bool SetName(const String& name) override
    {
        mName = name;
        return true;
    }
    bool HasOwnName() const override { return true; }

    String mName;
    Vector3 mPosition;
    float mRadius = 1.0f;
    float mExpiryTime = kNeverExpires;
    float mCreationTime = 0.0f;
    // Whose presence the area stands for.
    AIObjectRef mSource;
};
