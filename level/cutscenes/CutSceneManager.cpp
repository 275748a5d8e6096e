/*
 * Registers a class whose one setting is a counted reference to a cut-scene camera, reached
 * through the accessors named in the attribute.
 */
#include "level/cutscenes/CutSceneManager.h"

#include "core/object/MsgBase.h"

DROVMARK_DEFINE_CLASS(CutSceneManager, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Animation");
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Camera", CutSceneCamera, DROVMARK_ACCESSORS(GetCamera, SetCamera));
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
}

CutSceneManager::CutSceneManager() = default;
CutSceneManager::~CutSceneManager() = default;
