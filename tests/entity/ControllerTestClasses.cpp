/*
 * Gives controller tests a trace of the calls their controllers receive. The recording
 * controller's overrides append to one program-wide log, which the fixture empties on entry and
 * exit so that a test reads only its own calls.
 */
#include "tests/entity/ControllerTestClasses.h"

#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"

std::vector<std::string>& ControllerLog()
{
    static std::vector<std::string> log;
    return log;
}

DROVMARK_DEFINE_CLASS(FxRecordingController, ActorControllerImp) {}

FxRecordingController::~FxRecordingController() = default;

// Only logs; the base is not called, unlike in SetControlled and Configure.
void FxRecordingController::Deactivate()
{
    ControllerLog().push_back(mLabel + ".Deactivate");
}

void FxRecordingController::SetControlled(CoreObject* object)
{
    ActorControllerImp::SetControlled(object);
    ControllerLog().push_back(mLabel + ".SetControlled");
}

ActorControllerImp* FxRecordingController::Configure(int32_t kind, int32_t index, const String& name)
{
    ControllerLog().push_back(mLabel + ".Configure " + std::to_string(kind) + " " + std::to_string(index) + " " +
                              name.GetText());
    return ActorControllerImp::Configure(kind, index, name);
}

// Copies the previous state into this controller's own, so later changes to either stay separate.
// With weapon index 2 the entry reads "controller.TakeOver weapon 2" under the default label.
void FxRecordingController::TakeOver(const ControlState& previous)
{
    ControllerLog().push_back(mLabel + ".TakeOver weapon " + std::to_string(previous.mWeaponIndex));
    mControlState = previous;
}

DROVMARK_DEFINE_CLASS(FxPlainController, ActorControllerImp) {}

DROVMARK_DEFINE_CLASS(FxControlledObject, CoreObject) {}

ControllerFixture::ControllerFixture()
{
    ClassRegistry::RegisterClass(&FxRecordingController::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&FxPlainController::StaticClassDescriptor);
    ClassRegistry::RegisterClass(&FxControlledObject::StaticClassDescriptor);
    ControllerLog().clear();
}

ControllerFixture::~ControllerFixture()
{
    ControllerLog().clear();
}

int ControllerFixture::CountControllersInLevel()
{
    Array<CoreObject*> found;
    // Searching by the common base class covers recording and plain controllers alike.
    mDatabase->FindAllObjectsOfClass(&ActorControllerImp::StaticClassDescriptor, found);
    return found.GetCount();
}
