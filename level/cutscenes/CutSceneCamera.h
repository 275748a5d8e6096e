#pragma once

#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "level/cameras/Camera.h"

class MsgInit;
class MsgUpdate;
class ObjectAnimationInstance;
class ObjectAnimationResource;
class Texture;

// A level camera whose placement follows a keyed object animation, its "Track", and which carries the photographic
// settings of a cut-scene shot (exposure, focus, colour filter, film grain), stored for whoever reads them. The track
// plays from MsgInit when "Track" is set then, and from the moment it is set later; every update advances it by the
// simulated span and places the camera; a camera without a track stays where its Camera part puts it. "Texture" set
// by a reference replacement (mode 2) renames "Texture Name" after the new texture's file (empty for none); other
// writes keep the name. Registered as "CutSceneCamera". Main thread only.
class CutSceneCamera : public Camera
{
    DROVMARK_DECLARE_CLASS(CutSceneCamera)

public:
    CutSceneCamera();
    ~CutSceneCamera() override;

    void OnInit(MsgInit& message);
    void OnUpdate(MsgUpdate& message);

    void SetTrack(ObjectAnimationResource* track);
    ObjectAnimationResource* GetTrack() const { return mTrack.Get(); }
    void SetTexture(Texture* const& texture, int mode);
    Texture* GetTexture() const { return mTexture.Get(); }
    ObjectAnimationInstance* GetTrackInstance() const { return mTrackInstance.Get(); }

    float mShutterSpeed = 1.0f;
    float mExposureStop = 1.0f;
    float mFlareBufferStop = 1.0f;
    float mDepthOfField = 1.0f;
    float mFocusDistance = 1.0f;
    float mFStop = 1.0f;
    float mColorCorrection = 1.0f;
    String mTextureName;
    float mIntensity = 1.0f;

private:
    void StartTrack();

    Counted<ObjectAnimationResource> mTrack;
    Counted<Texture> mTexture;
    Counted<ObjectAnimationInstance> mTrackInstance;
    bool mInitialised = false;
};
