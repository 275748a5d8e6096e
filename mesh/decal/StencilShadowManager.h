#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

class MsgInit;

// The manager of the dynamic stencil shadow resources, which also keeps the level's list of lights that cast dynamic
// shadows: at MsgInit every light of the database with "Cast Dynamic Shadows" set and a "Lit Flag" other than
// "Prelit Only", in the order found, and from then on every such light the manager of the lighting objects takes or
// gives up. Lights are recognised by their class ("Light" or a class derived from it) and read through their
// attributes, so the meshes need not know the lighting's classes. The list holds a counted reference on each light; a
// light added twice is listed twice. Nothing reads the list yet. Main thread only.
class StencilShadowManager : public ResourceManager
{
    DROVMARK_DECLARE_CLASS(StencilShadowManager)

public:
    // The "Lit Flag" value of lights that never cast at run time.
    static constexpr int32_t kLitPrelitOnly = 1;

    StencilShadowManager();
    ~StencilShadowManager() override;

    void OnInit(MsgInit& message);
    // Event 0: the object joined the lighting objects; otherwise it left them.
    void OnLightingObjectChanged(CoreObject* object, bool removed);
    const Array<Counted<CoreObject>>& GetShadowLights() const { return mShadowLights; }

private:
    // A light that casts dynamic shadows at run time.
    static bool IsShadowLight(CoreObject* object);
    static void OnManagerEvent(CoreObject* object, int event, void* manager);

    Array<Counted<CoreObject>> mShadowLights;
};
