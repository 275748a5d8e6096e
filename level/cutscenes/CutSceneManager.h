#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "level/cutscenes/CutSceneCamera.h"

class MsgUpdate;

// Names the level's cut-scene camera ("Camera", which may be unset); its update does nothing. Registered as
// "CutSceneManager". Main thread only.
class CutSceneManager : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CutSceneManager)

public:
    CutSceneManager();
    ~CutSceneManager() override;

    void OnUpdate(MsgUpdate&) {}

    CutSceneCamera* GetCamera() const { return mCamera.Get(); }
    void SetCamera(CutSceneCamera* camera) { mCamera.Reset(camera); }

private:
    Counted<CutSceneCamera> mCamera;
};
