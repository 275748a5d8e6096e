/*
 * Keeps the list of lights that cast dynamic shadows in step with the database. OnInit scans the
 * lights already there, then listens to the manager of the lighting objects for later arrivals and
 * departures. Both paths use IsShadowLight to decide which objects count, so the scan and the
 * events follow one rule.
 */
#include "mesh/decal/StencilShadowManager.h"

#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/decal/DynamicStencilShadowVolumeResource.h"

DROVMARK_DEFINE_CLASS(StencilShadowManager, ResourceManager)
{
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
}

namespace
{
const char* const kLightClass = "Light";
const char* const kLightingObjectClass = "LightingObject";
const char* const kCastDynamicShadows = "Interactivity.Cast Dynamic Shadows";
const char* const kLitFlag = "General.Lit Flag";
constexpr uint32_t kLitFlagTypeCode = MakeTypeCode("LITF");
} // namespace

StencilShadowManager::StencilShadowManager() : ResourceManager()
{
    mManagedClass = &DynamicStencilShadowVolumeResource::StaticClassDescriptor;
}

StencilShadowManager::~StencilShadowManager() = default;

bool StencilShadowManager::IsShadowLight(CoreObject* object)
{
    // The class is looked up by name on each call; while no such class is registered, no object
    // counts as a light.
    ClassDescriptor* lightClass = ClassRegistry::FindClass(String(kLightClass));
    if (object == nullptr || lightClass == nullptr || !object->GetClassDescriptor()->IsKindOf(lightClass))
    {
        return false;
    }
    // Both attributes must be readable: a failed read ends the test with false. A light that casts
    // with a lit flag of 0 passes, while a flag of 1 (kLitPrelitOnly) fails.
    bool casts = false;
    int32_t litFlag = kLitPrelitOnly;
    return object->GetAttributeValue(kCastDynamicShadows, &casts, kTypeCodeBool) && casts &&
           object->GetAttributeValue(kLitFlag, &litFlag, kLitFlagTypeCode) && litFlag != kLitPrelitOnly;
}

void StencilShadowManager::OnInit(MsgInit& message)
{
    ObjectDatabase* database = message.mTargetDatabase;
    ClassDescriptor* lightClass = ClassRegistry::FindClass(String(kLightClass));
    if (database == nullptr || lightClass == nullptr)
    {
        return;
    }
    Array<CoreObject*> lights;
    database->FindAllObjectsOfClass(lightClass, lights);
    for (CoreObject* light : lights)
    {
        if (IsShadowLight(light))
        {
            mShadowLights.Add(Counted<CoreObject>(light));
        }
    }
    ClassDescriptor* lightingClass = ClassRegistry::FindClass(String(kLightingObjectClass));
    // Without a lighting class or its manager, the list keeps what the scan found and gets no
    // events.
    ObjectManager* lighting = lightingClass != nullptr ? database->GetClassManager(lightingClass) : nullptr;
    if (lighting != nullptr)
    {
        lighting->AddListener(&StencilShadowManager::OnManagerEvent, this);
    }
}

// The listener is a plain function, so the manager travels as the untyped pointer that OnInit gave
// to AddListener.
void StencilShadowManager::OnManagerEvent(CoreObject* object, int event, void* manager)
{
    static_cast<StencilShadowManager*>(manager)->OnLightingObjectChanged(object, event != 0);
}

void StencilShadowManager::OnLightingObjectChanged(CoreObject* object, bool removed)
{
    if (!IsShadowLight(object))
    {
        return;
    }
    if (!removed)
    {
        mShadowLights.Add(Counted<CoreObject>(object));
        return;
    }
    // One departure removes one entry, the first that matches; the loop stops there because the
    // removal shifts the later entries.
    for (int i = 0; i < mShadowLights.GetCount(); ++i)
    {
        if (mShadowLights[i] == object)
        {
            mShadowLights.RemoveAt(i);
            break;
        }
    }
    if (mShadowLights.IsEmpty())
    {
        mShadowLights.Clear(false);
    }
}
