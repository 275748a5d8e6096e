#pragma once

#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/ScriptMessage.h"
#include "entity/core/Entity.h"
#include "tests/support/RecordingServices.h"
#include "weapons/triggers/Trigger.h"
#include "weapons/triggers/TriggerManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// An entity with a box set by the test, placed by its transform.
class LevelBoxEntity : public Entity
{
    DROVMARK_DECLARE_CLASS(LevelBoxEntity)

public:
    float GetDrawDistance() override { return -1.0f; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override {}
    const Box* GetLocalBounds() override { return &mBox; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}

    Box mBox = Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
};

// The level's classes in a database of their own, with a trigger manager and a script message queue behind the
// recording services.
class LevelObjectFixture : public testing::Test
{
protected:
    LevelObjectFixture();
    ~LevelObjectFixture() override;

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
    // A plain trigger whose edges the test fires by hand.
    Trigger* MakeInput(const char* name);
    LevelBoxEntity* MakeEntity(const char* name, uint32_t flags, const Vector3& position);
    // The manager's update n times, each of the span.
    void Run(int updates, float seconds);
    // The ready script messages, "Trigger_Up <trigger>".
    std::vector<std::string> ScriptMessages() const;
    // The stream's bytes from the position on.
    static std::vector<uint8_t> Bytes(const CheckpointStream& stream, int from = 0);

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
    std::unique_ptr<TriggerManager> mManager;
    Counted<ScriptMessageQueue> mQueue;
};
