#pragma once

#include "entity/services/ExplosionBlastService.h"
#include "tests/weapons/damage/TraceTestSupport.h"
#include "weapons/projectiles/ProjectileInstance.h"

#include <cmath>
#include <vector>

namespace steered_test
{

// The fixed steps the game runs at: 50 Hz, 60 Hz, two NTSC fields and two PAL fields.
inline const float kSteps[] = {0.02f, 1.0f / 60.0f, 0.0333668f, 0.04f};

class RecordingBlasts : public ExplosionBlastService
{
public:
    void ReplaceExplosionBlastReference(CoreObject*, CoreObject*) override {}
    void StartExplosion(const ExplosionBlastParams& params) override { mBlasts.push_back(params); }

    std::vector<ExplosionBlastParams> mBlasts;
};

// A level of analytic collision boxes for the projectiles that steer or aim (the weapons' registry, the entity
// manager, the recording services), whose explosions are recorded; the projectiles made are kept to the end.
class SteeredProjectileWorld : public trace_test::TraceWorld
{
protected:
    static constexpr uint16_t kGroundMaterial = 3;

    SteeredProjectileWorld() { mPreviousBlasts = ExplosionBlastService::Install(&mBlasts); }
    ~SteeredProjectileWorld() override
    {
        mKept.clear();
        ExplosionBlastService::Install(mPreviousBlasts);
    }

    // A wide slab whose top is the plane z = top.
    CollisionInstance* AddGround(float top = 0.0f)
    {
        return AddBox(Box(Vector3(-200.0f, -200.0f, -1.0f), Vector3(200.0f, 200.0f, 0.0f)), Vector3(0.0f, 0.0f, top),
                      kGroundMaterial);
    }

    template <typename T>
    T* Keep(CoreObject* object)
    {
        T* typed = object != nullptr ? RttiCast<T>(object) : nullptr;
        EXPECT_NE(typed, nullptr);
        if (typed != nullptr)
        {
            mKept.emplace_back(typed);
        }
        return typed;
    }

    // The angle in radians between two directions.
    static float AngleBetween(Vector3 a, Vector3 b)
    {
        a.Normalise();
        b.Normalise();
        const float c = Vector3::Dot(a, b);
        return std::acos(c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c));
    }

    RecordingBlasts mBlasts;
    ExplosionBlastService* mPreviousBlasts = nullptr;
    std::vector<Counted<CoreObject>> mKept;
};

} // namespace steered_test
