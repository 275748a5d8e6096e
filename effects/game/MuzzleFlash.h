#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"
#include "mesh/drawable/GeometryObject.h"

#include <cstdint>

class DynamicOmniLight;
class LightingObject;
class MsgInit;
class MsgUpdate;
class StaticMeshResource;
struct StreamingRequest;

// Muzzle flashes: the burst of light and flame at a weapon's muzzle on a shot. A flash resource names the meshes shown
// one per drawn frame and a light that ramps from black up to its colour and back; a multi-flash picks one flash at
// random per shot. The instance is the drawable a weapon keeps at its muzzle and fires. A flash without meshes shows
// only its light; a multi-flash without any usable flash picks none, so the shot shows nothing. Main thread only.
class MuzzleFlashResource : public Resource
{
    DROVMARK_DECLARE_CLASS(MuzzleFlashResource)

public:
    MuzzleFlashResource();
    ~MuzzleFlashResource() override;

    uint32_t GetMemorySize() override;

    // The flash to show after the previous one: this one here.
    virtual MuzzleFlashResource* PickFlash(MuzzleFlashResource* previous);
    // The meshes' streaming.
    virtual void RequestStreaming(StreamingRequest* request, const Matrix4x4& world, const Box& bounds);

    float mRadius = 3.0f;
    float mAttackDuration = 0.1f;
    float mDecayDuration = 0.2f;
    Colour mColour = Colour(0xFFFFFFFFu);
    // Counted by hand (CountedLists.h): the loader writes the list.
    Array<StaticMeshResource*> mMeshes;
};

class MultiMuzzleFlashResource : public MuzzleFlashResource
{
    DROVMARK_DECLARE_CLASS(MultiMuzzleFlashResource)

public:
    MultiMuzzleFlashResource();
    ~MultiMuzzleFlashResource() override;

    // A random non-null flash, not the previous one when recurrence is prevented and there are two to choose from;
    // null when the list holds no flash.
    MuzzleFlashResource* PickFlash(MuzzleFlashResource* previous) override;
    void RequestStreaming(StreamingRequest* request, const Matrix4x4& world, const Box& bounds) override;

    bool mPreventRecurrence = true;
    Array<MuzzleFlashResource*> mFlashes; // counted by hand, as the meshes
};

class MuzzleFlashInstance : public GeometryObject
{
    DROVMARK_DECLARE_CLASS(MuzzleFlashInstance)

public:
    static constexpr uint32_t kClassFlags = 1;

    enum LightPhase : int32_t
    {
        kAttack = 0,
        kDecay = 1,
        kOff = 2,
    };

    MuzzleFlashInstance();
    ~MuzzleFlashInstance() override;

    // Each channel moves n = (int)(255 k) 256ths of the way: k = 1 stops one step short of most targets.
    static Colour Blend(Colour from, Colour to, float k);

    void SetResource(MuzzleFlashResource* resource);
    void SetAttachTransform(const Matrix4x4& transform);
    // A player's weapon hides its meshes from the world's draw: the first-person hands draw them (DrawAt).
    void SetMeshesHidden(bool hidden) { mMeshesHidden = hidden; }
    bool AreMeshesHidden() const { return mMeshesHidden; }
    // Back to no flash: the mesh sequence ended and the light off (hidden, as at the end of its decay).
    void ClearFlashState();
    // One shot: the meshes start again; the light starts its attack unless it is still burning.
    void Fire();
    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    const Box* GetLocalBounds() override;
    void Draw(RenderView* view) override;
    // The next mesh of an active flash at the matrix instead of the node's place (the first-person hands draw their
    // weapon's flash so, with their own projection, also when its meshes are hidden from the world); nothing while the
    // flash is not active.
    void DrawAt(RenderView* view, const Matrix4x4& world);
    void Prefetch(StreamingRequest* request) override;
    const DrawableRenderState* GetRenderState() const override;
    bool SetRenderState(const DrawableRenderState&) override { return false; }

    LightingObject* GetLightAttribute() const;
    void SetLightAttribute(LightingObject* const& light, int reason);

    bool IsActive() const { return mActive; }
    int GetMeshIndex() const { return mMeshIndex; }
    int GetLightPhase() const { return mLightPhase; }
    DynamicOmniLight* GetLight() const { return mLight.Get(); }
    MuzzleFlashResource* GetCurrentFlash() const { return mCurrentFlash.Get(); }

private:
    // The next mesh of the sequence at the matrix with the world bounds (drawn only when shown), ending the sequence
    // after the last one.
    void DrawNextMesh(RenderView* view, const Matrix4x4& world, const Box& bounds, bool shown);

    int32_t mMeshIndex = 0;
    bool mActive = false;
    bool mMeshesHidden = false;
    int32_t mLightPhase = kOff;
    Matrix4x4 mAttachTransform = Matrix4x4::Identity;
    Counted<DynamicOmniLight> mLight;
    Counted<MuzzleFlashResource> mResource;
    Counted<MuzzleFlashResource> mCurrentFlash;
    float mPhaseTime = 0.0f;
};
