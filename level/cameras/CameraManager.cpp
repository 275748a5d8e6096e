/*
 * Manages the camera objects and, beside them, a list of cameras in use and one active camera. The
 * list and the active camera are plain pointers, so the removal overrides drop them before the
 * base class lets go of the objects. Updates go by the managed objects and not by the list, so an
 * unlisted camera is updated too.
 */
#include "level/cameras/CameraManager.h"

#include "base/containers/Counted.h"
#include "core/object/MsgBase.h"
#include "level/cameras/Camera.h"

DROVMARK_DEFINE_CLASS(CameraManager, ObjectManager)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_MESSAGE_HANDLER(MsgMouse, OnMouse);
}

CameraManager::CameraManager() : ObjectManager(&Camera::StaticClassDescriptor) {}

CameraManager::~CameraManager() = default;

void CameraManager::AddCamera(Camera* camera)
{
    mCameras.Add(camera);
}

void CameraManager::RemoveCamera(Camera* camera)
{
    // One call takes out one entry, so a camera added twice stays listed once.
    const int index = mCameras.Find(camera);
    if (index < 0)
    {
        return;
    }
    // Removing B from A, B, C, D leaves A, D, C.
    mCameras[index] = mCameras[mCameras.GetCount() - 1];
    mCameras.RemoveAt(mCameras.GetCount() - 1);
    if (mActiveCamera == camera)
    {
        mActiveCamera = nullptr;
    }
}

void CameraManager::SetActiveCamera(Camera* camera)
{
    mActiveCamera = camera;
}

void CameraManager::AddActiveCamera(Camera* camera)
{
    AddCamera(camera);
    SetActiveCamera(camera);
}

bool CameraManager::RemoveObject(CoreObject* object)
{
    // Null and objects that are not cameras skip the list and go straight to the base class.
    if (Camera* camera = object != nullptr ? RttiCast<Camera>(object) : nullptr)
    {
        RemoveCamera(camera);
    }
    return ObjectManager::RemoveObject(object);
}

void CameraManager::RemoveAllObjects()
{
    // Nothing the list names outlives the manager's references.
    mCameras.Clear(false);
    mActiveCamera = nullptr;
    ObjectManager::RemoveAllObjects();
}

void CameraManager::OnUpdate(MsgUpdate& message)
{
    // Taken first, and held: a camera's update may add or remove cameras.
    Array<Counted<CoreObject>> cameras;
    for (ObjectManagerIterator it = Begin(nullptr); it.IsValid(); it.Next())
    {
        cameras.Add(Counted<CoreObject>(it.GetObject()));
    }
    for (Counted<CoreObject>& camera : cameras)
    {
        // A camera removed earlier in this pass still gets the message, since the local array
        // holds it.
        camera->SendMessage(message);
    }
}

void CameraManager::OnMouse(MsgMouse& message)
{
    if (mActiveCamera != nullptr)
    {
        mActiveCamera->SendMessage(message);
    }
}

void CameraManager::GetActiveCameras(Array<WorldNode*>& out)
{
    for (Camera* camera : mCameras)
    {
        // Entries are appended without clearing the output, and repeated ones are repeated there.
        out.Add(camera);
    }
}
