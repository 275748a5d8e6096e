#pragma once

#include "base/math/Box.h"
#include "base/math/Quaternion.h"
#include "base/math/Random.h"
#include "core/object/MsgBase.h"
#include "core/script/ScriptMessage.h"
#include "mesh/drawable/MeshResource.h"
#include "sound/SoundResource.h"
#include "tests/weapons/damage/TraceTestSupport.h"
#include "tests/weapons/devices/KeepingVisibility.h"
#include "weapons/damage/ExplosionBlast.h"
#include "weapons/devices/Explosive.h"
#include "weapons/devices/SensorInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace sensor_test
{

// A model of a fixed box that draws nothing: all a sensor reads of its mesh.
class BoxMesh : public MeshResource
{
public:
    explicit BoxMesh(const Box& box) : mBox(box) {}
    const Box* GetLocalBounds() override { return &mBox; }
    void DrawRecords(RenderView*, DrawRecord*, const uint32_t*, int) override {}
    void AddToDrawList(RenderView*, const Matrix4x4&, const Box&, Array<DrawRecord>&, LightingRecord*,
                       const void*) override
    {
        ++mQueued;
    }
    uint32_t GetMemorySize() override { return sizeof(*this); }

    Box mBox;
    int mQueued = 0;
};

// The trace level (analytic walls, actors, an entity manager) with a script message queue, a charge resource whose
// fuse burns 2 s, a small model and the three sounds. Sensors are made by their resource and placed.
class SensorWorld : public trace_test::TraceWorld
{
protected:
    static constexpr float kFuse = 2.0f;

    SensorWorld()
    {
        SetRandomSeed(4242);
        gGlobalContext.mVisibilitySystem = &mVisibility;
        mQueue.Reset(new ScriptMessageQueue());
        mServices.mGameSystem.mScriptMessageQueue = mQueue.Get();
        mCharge.Reset(new ExplosiveResource());
        mCharge->SetName(String("Charge"));
        mCharge->mFuseTime = kFuse;
        mModel.Reset(new BoxMesh(Box(Vector3(-0.2f, -0.2f, -0.1f), Vector3(0.2f, 0.2f, 0.1f))));
        for (const char* name : {"Hum", "On", "Off"})
        {
            mSounds.emplace_back(new SoundResource());
            mSounds.back()->SetName(String(name));
        }
    }
    ~SensorWorld() override
    {
        mQueue->ClearReadyMessages();
        mServices.mGameSystem.mScriptMessageQueue = nullptr;
        ClearExplosionBlasts();
        mSensors.clear();
        // The entities let go of their drawables while the visibility system is still there.
        mDatabase->RemoveAllObjects();
        gGlobalContext.mVisibilitySystem = nullptr;
        mQueue.Reset();
    }

    // The resource's settings: a charge, the model and the sounds unless asked otherwise.
    void Fill(SensorResource& resource, bool withCharge = true, bool withModel = true)
    {
        resource.SetName(String("Mine"));
        resource.mTriggerMask = SensorResource::kDefaultMask;
        resource.mExplosive.Reset(withCharge ? mCharge.Get() : nullptr);
        resource.mModel.Reset(withModel ? mModel.Get() : nullptr);
        resource.mHumming.Reset(mSounds[0].Get());
        resource.mActivation.Reset(mSounds[1].Get());
        resource.mDeactivation.Reset(mSounds[2].Get());
    }

    // A sensor of the resource in the database, placed at the position with the rotation.
    template <typename T = SensorInstance>
    T* Place(SensorResource& resource, const Vector3& at, const Quaternion& rotation = Quaternion::Identity)
    {
        auto* sensor = RttiCast<T>(resource.CreateInstance(mDatabase, true));
        EXPECT_NE(sensor, nullptr);
        if (sensor != nullptr)
        {
            mSensors.emplace_back(sensor);
            (void)sensor->Teleport(at, rotation, true);
        }
        return sensor;
    }

    // The "OnSensor" messages posted so far, as their targets.
    std::vector<CoreObject*> SensorMessages() const
    {
        std::vector<CoreObject*> targets;
        for (int i = 0; i < mQueue->GetMessageCount(); ++i)
        {
            ScriptMessage* message = mQueue->GetMessage(i);
            if (std::string(message->GetID().GetText()) == "OnSensor")
            {
                targets.push_back(message->GetObject());
            }
        }
        return targets;
    }

    // Updates the sensor in steps of dt until its state is the one asked (true) or the limit passes (false).
    static bool UpdateUntil(SensorInstance& sensor, int32_t state, float dt, int limit, int* steps = nullptr)
    {
        for (int n = 1; n <= limit; ++n)
        {
            sensor.Update(dt);
            if (sensor.GetState() == state)
            {
                if (steps != nullptr)
                {
                    *steps = n;
                }
                return true;
            }
        }
        return false;
    }

    KeepingVisibility mVisibility;
    Counted<ScriptMessageQueue> mQueue;
    Counted<ExplosiveResource> mCharge;
    Counted<BoxMesh> mModel;
    std::vector<Counted<SoundResource>> mSounds;
    std::vector<Counted<SensorInstance>> mSensors;
};

// Turns an object's Y axis (its forward) onto +x.
inline Quaternion FacingPlusX()
{
    Quaternion rotation;
    Matrix4x4 frame = Matrix4x4::Identity;
    frame.SetRow3(0, Vector3(0.0f, -1.0f, 0.0f));
    frame.SetRow3(1, Vector3(1.0f, 0.0f, 0.0f));
    frame.SetRow3(2, Vector3(0.0f, 0.0f, 1.0f));
    rotation.FromMatrix4x4(frame);
    return rotation;
}

} // namespace sensor_test
