/*
 * Drives a camera from a keyed animation. The track resource and its playing instance are held
 * apart: SetTrack stores the resource, StartTrack makes a fresh instance from it, and OnUpdate
 * advances that instance and applies it to the camera. mInitialised decides whether storing a
 * track also starts it.
 */
#include "level/cutscenes/CutSceneCamera.h"

#include "anim/keyed/ObjectAnimationResource.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "render/texture/Texture.h"

DROVMARK_DEFINE_CLASS(CutSceneCamera, Camera)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Track", ObjectAnimationResource, DROVMARK_ACCESSORS(GetTrack, SetTrack));
    DROVMARK_ATTRIBUTE_CATEGORY("Exposure");
    DROVMARK_FLOAT_ATTRIBUTE("Shutter Speed", mShutterSpeed, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Exposure Stop", mExposureStop, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Flare Buffer Stop", mFlareBufferStop, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Focus");
    DROVMARK_FLOAT_ATTRIBUTE("Depth of Field", mDepthOfField, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("Focus Distance", mFocusDistance, 1.0f);
    DROVMARK_FLOAT_ATTRIBUTE("F Stop", mFStop, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Filter");
    DROVMARK_FLOAT_ATTRIBUTE("Color Correction", mColorCorrection, 1.0f);
    DROVMARK_ATTRIBUTE_CATEGORY("Grain");
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Texture", Texture, DROVMARK_ACCESSORS(GetTexture, SetTexture));
    DROVMARK_ATTRIBUTE(StringAttribute, "Texture Name", DROVMARK_MEMBER(mTextureName), String());
    DROVMARK_FLOAT_ATTRIBUTE("Intensity", mIntensity, 1.0f);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

CutSceneCamera::CutSceneCamera() = default;

CutSceneCamera::~CutSceneCamera()
{
    // The playing track goes before the resource it plays.
    mTrackInstance.Reset();
}

void CutSceneCamera::StartTrack()
{
    // Dropped before the test for a track, so that setting the track to null also stops the one
    // playing.
    mTrackInstance.Reset();
    if (!mTrack)
    {
        return;
    }
    Counted<AnimationInstance> instance(mTrack->CreateInstance(nullptr));
    // An instance of another class casts to null and is released with the local reference, leaving
    // the camera without a playing track.
    mTrackInstance.Reset(instance ? RttiCast<ObjectAnimationInstance>(instance.Get()) : nullptr);
}

void CutSceneCamera::OnInit(MsgInit& message)
{
    // Attributes come before the flag is set: a track stored by them does not start by itself, and
    // StartTrack below starts it once.
    ApplyAttributes(message);
    mInitialised = true;
    StartTrack();
}

void CutSceneCamera::SetTrack(ObjectAnimationResource* track)
{
    // Setting the same track again returns early, so it does not restart the animation.
    if (track == mTrack.Get())
    {
        return;
    }
    mTrack.Reset(track);
    // Set before MsgInit, the track starts there; set later, it starts now.
    if (mInitialised)
    {
        StartTrack();
    }
}

void CutSceneCamera::SetTexture(Texture* const& texture, int mode)
{
    if (texture != mTexture.Get())
    {
        mTexture.Reset(texture);
    }
    // The name follows on a change even when the texture is the one already held, since this test
    // stands apart from the one above.
    if (mode == kAttributeReasonChange)
    {
        SetChanged();
        mTextureName = texture != nullptr ? ObjectReferenceTracker::Lookup(texture) : String();
    }
}

void CutSceneCamera::OnUpdate(MsgUpdate& message)
{
    if (!mTrackInstance)
    {
        return;
    }
    // Advanced first, so that the placement applied belongs to the end of this time step.
    mTrackInstance->Advance(nullptr, message.mDelta);
    mTrackInstance->Apply(this);
}
