#pragma once

#include "core/object/CoreObject.h"
#include "entity/control/ActorControllerImp.h"
#include "entity/control/ControlState.h"
#include "tests/entity/EntityTestSupport.h"

#include <string>
#include <vector>

// Controllers and owners for the controller tests, and their fixture.

// The calls the recording controllers received, in order, as "label.Operation ...".
std::vector<std::string>& ControllerLog();

// A controller that keeps its own state and writes each stack call into ControllerLog. Its kind is what it was
// configured with, as the base's is.
class FxRecordingController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(FxRecordingController)

public:
    ~FxRecordingController() override;

    void Deactivate() override;
    void SetControlled(CoreObject* object) override;
    ControlState& GetControlState() override { return mControlState; }
    const ControlState& GetConstControlState() const override { return mControlState; }
    ActorControllerImp* Configure(int32_t kind, int32_t index, const String& name) override;
    void TakeOver(const ControlState& previous) override;

    std::string mLabel = "controller";
    ControlState mControlState;
};

// A controller that keeps no state of its own.
class FxPlainController : public ActorControllerImp
{
    DROVMARK_DECLARE_CLASS(FxPlainController)
};

// An object that can own a stack.
class FxControlledObject : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FxControlledObject)
};

// The entity world (EntityTestSupport.h: the entity library registered, a level database of the test's own) with the
// test controllers registered by name.
class ControllerFixture : public EntityWorld
{
protected:
    ControllerFixture();
    ~ControllerFixture() override;

    // The controllers in the level database.
    int CountControllersInLevel();
};
