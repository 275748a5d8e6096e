#pragma once

#include "base/containers/Array.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ObjectManager.h"
#include "entity/services/CameraManagerService.h"

class Camera;
class MsgMouse;
class MsgUpdate;

// The object database's manager of the cameras: besides the camera objects it manages, it keeps the list of the
// cameras in use (in the order they were added, a camera listed as often as it was added; no references) and the
// active camera, which need not be listed. The update message goes to every managed camera, mouse input to the active
// one only. A camera removed from the database leaves the list first, and a removed active camera leaves no active
// camera. The entities see the list through CameraManagerService (GetActiveCameras), which the game system installs
// for its world's manager. Main thread only.
class CameraManager : public ObjectManager, public CameraManagerService
{
    DROVMARK_DECLARE_CLASS(CameraManager)

public:
    CameraManager();
    ~CameraManager() override;

    // No check for a camera listed already.
    void AddCamera(Camera* camera);
    // The last entry takes the camera's place; a camera not listed changes nothing.
    void RemoveCamera(Camera* camera);
    // Null is allowed: no active camera.
    void SetActiveCamera(Camera* camera);
    void AddActiveCamera(Camera* camera);
    Camera* GetActiveCamera() const { return mActiveCamera; }
    const Array<Camera*>& GetCameras() const { return mCameras; }

    // A listed camera leaves the list before it leaves the manager.
    bool RemoveObject(CoreObject* object) override;
    void RemoveAllObjects() override;

    void OnUpdate(MsgUpdate& message);
    void OnMouse(MsgMouse& message);

    // CameraManagerService: the listed cameras, in list order.
    void GetActiveCameras(Array<WorldNode*>& out) override;

private:
    Array<Camera*> mCameras;
    Camera* mActiveCamera = nullptr;
};
