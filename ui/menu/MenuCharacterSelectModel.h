#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/math/Box.h"
#include "core/object/ClassRegistration.h"
#include "entity/animated/AnimationMsgHandler.h"
#include "entity/animated/EntityResource.h"
#include "mesh/drawable/GeometryObject.h"
#include "mesh/skinned/SkinnedMeshResource.h"
#include "render/material/DrawableRenderState.h"

#include <vector>

class BlendShapeAnimationResource;
class MsgUpdate;

// One playable character of the character select, placed in the menu's level and named after the character: the
// blend-shape animations of its four moods (played while it comes up, idles, is chosen and is left) and how long the
// choice plays before the selection ends. Its base model is the character's head, a multi-part mesh when it carries
// blend shapes. Main thread only.
class MenuCharacterSelectResource : public EntityResource
{
    DROVMARK_DECLARE_CLASS(MenuCharacterSelectResource)

public:
    enum Mood
    {
        kEnter = 0,
        kIdle = 1,
        kAccept = 2,
        kReject = 3,
    };
    static constexpr int kMoods = 4;

    MenuCharacterSelectResource() = default;
    ~MenuCharacterSelectResource() override;

    // The list of that mood; the enter list for a mood out of range.
    const Array<BlendShapeAnimationResource*>& GetAnimations(int mood) const;
    void AddAnimation(int mood, BlendShapeAnimationResource* animation);

    // Counted by hand: a reference-list attribute writes them by offset (CountedLists.h).
    Array<BlendShapeAnimationResource*> mEnter;
    Array<BlendShapeAnimationResource*> mIdle;
    Array<BlendShapeAnimationResource*> mAccept;
    Array<BlendShapeAnimationResource*> mReject;
    float mAcceptDuration = 3.0f;
    // Menu seconds at the choice.
    float mAcceptStartTime = 0.0f;
};

// The 3D model of one character in the select: the resource's model bound and animated as an animated entity's is,
// its blend shapes weighted by the animations of the current mood (each looping over its own length), and, for
// "Kovra" alone, a blink every 3 to 5 seconds. It updates on the menu database's update message and draws each part
// of its mesh in order, the blend-shape parts with their weights. Main thread only.
class MenuCharacterSelectModel : public GeometryObject, public AnimationMsgHandler
{
    DROVMARK_DECLARE_CLASS(MenuCharacterSelectModel)

public:
    // Weights set for one frame when the blink timer runs out.
    static constexpr float kBlinkWeight = 0.7f;

    MenuCharacterSelectModel();
    ~MenuCharacterSelectModel() override;

    void SetupFromResource(MenuCharacterSelectResource* resource);
    // A counted copy of the mood's list, with its time from 0; the mood it is in already changes nothing.
    void SetAnimState(int state);
    void Update(float dt);
    // The binding's state machine made again.
    void Restart();
    void OnUpdate(MsgUpdate& message);

    // The drawable: the mesh's parts in order.
    const Box* GetLocalBounds() override { return &mBounds; }
    void Draw(RenderView* view) override;
    const DrawableRenderState* GetRenderState() const override { return &mRenderState; }
    bool SetRenderState(const DrawableRenderState& state) override;

    // The animation owner's hooks: the moods as named states.
    bool TestCondition(CoreObject* sender, const String& name, int id) override;
    int OnAnimationEvent(CoreObject* sender, const String& text) override;
    void OnSound(Resource* sound) override;
    void EnterAnimState(MsgEnterAnimState& message) override;

    // The mesh of the bound model set, null without one.
    SkinnedMeshResource* GetMesh() const;
    // The bone's position in the model's present pose, in the world; false without such a bone.
    bool FindBonePosition(const String& name, Vector3& position) const;

    Counted<MenuCharacterSelectResource> mResource;
    // No mood before the first: a model made in the enter mood would never load the enter mood's list.
    int mAnimState = -1;
    Array<Counted<BlendShapeAnimationResource>> mAnimations;
    float mAnimTime = 0.0f;
    // One array per blend-shape part of the mesh, as long as its shapes.
    std::vector<std::vector<float>> mBlendWeights;
    float mBlinkTimer = -1.0f;
    Box mBounds = Box::Unit;
    DrawableRenderState mRenderState;
    int mRestarts = 0;
};
