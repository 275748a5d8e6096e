#pragma once

#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/core/Entity.h"
#include "entity/core/ObjectMover.h"
#include "tests/support/RecordingServices.h"

#include <gtest/gtest.h>

// The least concrete entity: a box of local bounds and a draw distance that a test sets, and a count of the times it
// was queued for drawing.
class TestEntity : public Entity
{
    DROVMARK_DECLARE_CLASS(TestEntity)

public:
    float GetDrawDistance() override { return mDrawDistance; }
    void AddToRenderQueue(RenderView*, Array<DrawRecord>&, DrawableEntity&) override { ++mQueued; }
    const Box* GetLocalBounds() override { return &mLocalBounds; }
    float GetTuningValue() override { return 0.0f; }
    void UpdatePhase(int, float) override {}
    void LateUpdate(float) override {}
    void UpdateForView(const Vector3&, const Vector3&, bool, float*) override {}
    ObjectMover* CreateMover() override { return mMoverToMake; }

    Box mLocalBounds = Box(Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, 1.0f, 2.0f));
    float mDrawDistance = -1.0f;
    int mQueued = 0;
    // What CreateMover answers.
    ObjectMover* mMoverToMake = nullptr;
};

// A mover that remembers what it was attached to, with a word of its own after the base's record.
class TestMover : public ObjectMover
{
    DROVMARK_DECLARE_CLASS(TestMover)

public:
    void AttachTo(Entity* entity) override
    {
        mEntity = entity;
        ++mAttachCalls;
    }
    void SaveState(CheckpointStream& stream) override;
    void LoadState(CheckpointStream& stream) override;

    Entity* mEntity = nullptr;
    int mAttachCalls = 0;
    uint32_t mWord = 0;
};

// A registry with the entity library and the test classes, a current object database, and the recording services
// installed; the current world and the registry are put back as they were afterwards.
class EntityWorld : public testing::Test
{
protected:
    EntityWorld();
    ~EntityWorld() override;

    // A new test entity in the current database, named, with its MsgCreate and MsgInit.
    TestEntity* MakeEntity(const char* name);

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = nullptr;
    RecordingServices mServices;
};
