#include "ui/menu/MenuCharacterSelectModel.h"

#include "anim/skeletal/Skeleton.h"
#include "base/math/Random.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "entity/animated/ModelSetBinding.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/skinned/BlendShapeAnimation.h"
#include "mesh/skinned/SkinnedBlendShapeResource.h"
#include "mesh/skinned/SkinnedMeshResources.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(MenuCharacterSelectResource, EntityResource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("EnterBlendShape", BlendShapeAnimationResource, DROVMARK_MEMBER(mEnter));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("IdleBlendShape", BlendShapeAnimationResource, DROVMARK_MEMBER(mIdle));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("AcceptBlendShape", BlendShapeAnimationResource,
                                               DROVMARK_MEMBER(mAccept));
    DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("RejectBlendShape", BlendShapeAnimationResource,
                                               DROVMARK_MEMBER(mReject));
    DROVMARK_FLOAT_ATTRIBUTE("AcceptDuration", mAcceptDuration, 3.0f);
}

MenuCharacterSelectResource::~MenuCharacterSelectResource()
{
    ReleaseCounted(mEnter);
    ReleaseCounted(mIdle);
    ReleaseCounted(mAccept);
    ReleaseCounted(mReject);
}

const Array<BlendShapeAnimationResource*>& MenuCharacterSelectResource::GetAnimations(int mood) const
{
    switch (mood)
    {
        case kIdle:
            return mIdle;
        case kAccept:
            return mAccept;
        case kReject:
            return mReject;
        default:
            return mEnter;
    }
}

void MenuCharacterSelectResource::AddAnimation(int mood, BlendShapeAnimationResource* animation)
{
    AddCounted(const_cast<Array<BlendShapeAnimationResource*>&>(GetAnimations(mood)), animation);
}

DROVMARK_DEFINE_CLASS(MenuCharacterSelectModel, GeometryObject)
{
    DROVMARK_BASE(AnimationMsgHandler);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

MenuCharacterSelectModel::MenuCharacterSelectModel()
{
    SetBinding(std::make_unique<ModelSetBinding>(this));
}

MenuCharacterSelectModel::~MenuCharacterSelectModel()
{
    SetBinding(nullptr);
}

SkinnedMeshResource* MenuCharacterSelectModel::GetMesh() const
{
    const ModelSetBinding* binding = GetBinding();
    return binding != nullptr ? binding->GetCurrentSet().mModel.Get() : nullptr;
}

void MenuCharacterSelectModel::SetupFromResource(MenuCharacterSelectResource* resource)
{
    mResource.Reset(resource);
    mBlendWeights.clear();
    GetBinding()->SetResource(resource);
    MultiSkinnedMeshResource* mesh = RttiCast<MultiSkinnedMeshResource>(GetMesh());
    if (mesh == nullptr)
    {
        return;
    }
    for (SkinnedMeshResource* part : mesh->GetParts())
    {
        if (const SkinnedBlendShapeResource* shapes = RttiCast<SkinnedBlendShapeResource>(part))
        {
            mBlendWeights.emplace_back(size_t(shapes->GetShapes().GetCount()), 0.0f);
        }
    }
}

void MenuCharacterSelectModel::SetAnimState(int state)
{
    if (state == mAnimState)
    {
        return;
    }
    mAnimations.Clear(false);
    if (mResource.Get() != nullptr)
    {
        for (BlendShapeAnimationResource* animation : mResource->GetAnimations(state))
        {
            mAnimations.Add(Counted<BlendShapeAnimationResource>(animation));
        }
    }
    mAnimTime = 0.0f;
    mAnimState = state;
}

void MenuCharacterSelectModel::OnUpdate(MsgUpdate& message)
{
    Update(message.mDelta);
}

void MenuCharacterSelectModel::Update(float dt)
{
    ModelSetBinding* binding = GetBinding();
    Vector3 root;
    Quaternion rotation = Quaternion::Identity;
    binding->UpdateAnimation(root, dt);
    binding->ApplyPose(root, rotation, GetName(), dt);
    mBounds = binding->GetPoseBounds();
    InvalidateBounds();

    if (mAnimations.GetCount() != 0)
    {
        mAnimTime += dt;
        std::vector<float> channels;
        const size_t arrays = std::min(size_t(mAnimations.GetCount()), mBlendWeights.size());
        for (size_t i = 0; i < arrays; ++i)
        {
            const BlendShapeAnimationResource* animation = mAnimations[int(i)].Get();
            if (animation == nullptr)
            {
                continue;
            }
            const float length = animation->GetLength();
            const float t = length > 0.0f ? std::fmod(mAnimTime, length) : 0.0f;
            // The animation writes one weight per channel; the part keeps those it has shapes for.
            channels.assign(size_t(animation->GetChannelCount()), 0.0f);
            animation->Evaluate(channels.data(), t);
            std::vector<float>& weights = mBlendWeights[i];
            std::fill(weights.begin(), weights.end(), 0.0f);
            std::copy_n(channels.begin(), std::min(channels.size(), weights.size()), weights.begin());
        }
    }
    else
    {
        for (std::vector<float>& weights : mBlendWeights)
        {
            std::fill(weights.begin(), weights.end(), 0.0f);
        }
    }

    if (mResource.Get() == nullptr || mResource->GetName() != "Kovra" || mBlendWeights.size() != 1)
    {
        return;
    }
    if (mBlinkTimer < 0.0f)
    {
        mBlinkTimer = 3.0f + 2.0f * RandomFloat();
    }
    mBlinkTimer -= dt;
    if (mBlinkTimer < 0.05f)
    {
        std::vector<float>& weights = mBlendWeights[0];
        for (size_t i = 0; i < 2 && i < weights.size(); ++i)
        {
            weights[i] = kBlinkWeight;
        }
        mBlinkTimer = -1.0f;
    }
}

void MenuCharacterSelectModel::Restart()
{
    ++mRestarts;
    GetBinding()->ResetStateMachine();
}

bool MenuCharacterSelectModel::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}

bool MenuCharacterSelectModel::FindBonePosition(const String& name, Vector3& position) const
{
    const ModelSetBinding* binding = GetBinding();
    const int bone = binding->FindBone(name);
    if (bone < 0)
    {
        return false;
    }
    Matrix4x4 world = const_cast<MenuCharacterSelectModel*>(this)->GetWorldTransform();
    position = (binding->GetBoneMatrix(bone) * world).GetTranslation();
    return true;
}

void MenuCharacterSelectModel::Draw(RenderView* view)
{
    GeometryObject::Draw(view);
    SkinnedMeshResource* mesh = GetMesh();
    ModelSetBinding* binding = GetBinding();
    const Matrix4x4* matrices = binding->GetMainPose().GetMatrices();
    if (mesh == nullptr || matrices == nullptr)
    {
        return;
    }
    ::DrawRecord record;
    record.mDrawable = this;
    record.mWorldMatrix = GetWorldTransform();
    record.mBounds = *GetWorldBounds();
    record.mLightInfo = &GetLightInfo();
    SkinnedMeshResource::SetBoneMatrices(record, matrices);
    Skeleton* skeleton = binding->GetSkeleton();
    MultiSkinnedMeshResource* multi = RttiCast<MultiSkinnedMeshResource>(mesh);
    if (multi == nullptr)
    {
        DrawWithSkeleton(*mesh, skeleton, view, record);
        return;
    }
    size_t shaped = 0;
    for (SkinnedMeshResource* part : multi->GetParts())
    {
        if (part == nullptr)
        {
            continue;
        }
        ::DrawRecord copy = record;
        const bool blended = RttiCast<SkinnedBlendShapeResource>(part) != nullptr;
        SkinnedMeshResource::SetShapeWeights(
            copy, blended && shaped < mBlendWeights.size() ? mBlendWeights[shaped].data() : nullptr);
        shaped += blended ? 1 : 0;
        DrawWithSkeleton(*part, skeleton, view, copy);
    }
}

bool MenuCharacterSelectModel::TestCondition(CoreObject* /*sender*/, const String& name, int /*id*/)
{
    if (name.EqualsNoCase("Accept"))
    {
        return mAnimState == MenuCharacterSelectResource::kAccept;
    }
    if (name.EqualsNoCase("Reject"))
    {
        return mAnimState == MenuCharacterSelectResource::kReject;
    }
    if (name.EqualsNoCase("Idle"))
    {
        return mAnimState == MenuCharacterSelectResource::kIdle;
    }
    return false;
}

int MenuCharacterSelectModel::OnAnimationEvent(CoreObject* /*sender*/, const String& /*text*/)
{
    return 0;
}

void MenuCharacterSelectModel::OnSound(Resource* /*sound*/) {}

void MenuCharacterSelectModel::EnterAnimState(MsgEnterAnimState& message)
{
    // A new state of the model's own machine starts the face's animations and its blink over.
    mAnimTime = 0.0f;
    mBlinkTimer = -1.0f;
    AnimationMsgHandler::EnterAnimState(message);
}
