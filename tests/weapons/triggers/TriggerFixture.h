#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/Entity.h"
#include "tests/support/RecordingServices.h"
#include "weapons/triggers/Area.h"
#include "weapons/triggers/Trigger.h"
#include "weapons/triggers/TriggerManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A trigger whose input the test sets; the instigator is mWho while the input is active.
class InputTrigger : public Trigger
{
    DROVMARK_DECLARE_CLASS(InputTrigger)

public:
    bool EvaluateInput() override
    {
        mInstigator = mInput ? mWho : nullptr;
        return mInput;
    }
    void SetRecordFields(int32_t state, float stateTime, int32_t count, float pre, float duration, float reset,
                         int32_t level, float checkTimer, bool checkNow)
    {
        mState = state;
        mStateTime = stateTime;
        mActivationCount = count;
        mPreTriggerDelay = pre;
        mTriggerDuration = duration;
        mResetDelay = reset;
        mLevel = level;
        mCheckTimer = checkTimer;
        mCheckNow = checkNow;
    }

    bool mInput = false;
    Entity* mWho = nullptr;
};

// A function that writes "<function> <trigger> <flank>" into the shared log each time it is set off.
class RecordingFunction : public TriggeredFunction
{
    DROVMARK_DECLARE_CLASS(RecordingFunction)

public:
    void OnTriggered(Entity*, Trigger* trigger, int flank) override
    {
        if (mLog != nullptr)
        {
            mLog->push_back(std::string(GetName().GetText()) + " " + trigger->GetName().GetText() + " " +
                            std::to_string(flank));
        }
    }

    std::vector<std::string>* mLog = nullptr;
};

// An entity with a world box set by the test and its flags.
class BoxEntity : public Entity
{
    DROVMARK_DECLARE_CLASS(BoxEntity)

public:
    float GetDrawDistance() override { return -1.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return &mBox; }
    const Box* GetWorldBounds() override { return &mBox; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}

    Box mBox;
};

// A sphere area: an entity is inside when its box centre is; it looks at the entities the test lists.
class SphereTestArea : public Area
{
    DROVMARK_DECLARE_CLASS(SphereTestArea)

public:
    ~SphereTestArea() override { ++sDestroyed; }
    void GetBoundingSphere(Sphere& sphere) override { sphere = mSphere; }
    Entity* FindFirstEntity(int32_t mask) override
    {
        for (Entity* entity : mCandidates)
        {
            const Vector3 centre = (entity->GetWorldBounds()->mMin + entity->GetWorldBounds()->mMax) * 0.5f;
            if ((entity->GetFlags() & uint32_t(mask)) != 0 && entity->IsAlive() &&
                (centre - mSphere.mCentre).Length() <= mSphere.mRadius)
            {
                return entity;
            }
        }
        return nullptr;
    }

    Sphere mSphere;
    std::vector<Entity*> mCandidates;
    inline static int sDestroyed = 0;
};

// A level database with a trigger manager and a script message queue behind the recording services.
class TriggerFixture : public testing::Test
{
protected:
    TriggerFixture();
    ~TriggerFixture() override;

    // A new object in the database, before its MsgInit.
    template <typename T>
    T* Make(const char* name)
    {
        AddToDatabaseCallback callback(mDatabase);
        T* object = RttiCast<T>(ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback));
        object->SetName(String(name));
        return object;
    }
    static void Init(CoreObject* object)
    {
        MsgInit message;
        (void)object->SendMessage(message);
    }
    RecordingFunction* MakeFunction(const char* name, std::initializer_list<Trigger*> inputs);
    BoxEntity* MakeEntity(const char* name, uint32_t flags, const Vector3& centre, float halfSize);
    // The ids of the ready script messages, "Trigger_Up <target>".
    std::vector<std::string> ScriptMessages() const;

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    std::unique_ptr<TriggerManager> mManager;
    Counted<ScriptMessageQueue> mQueue;
    std::vector<std::string> mLog;
};
