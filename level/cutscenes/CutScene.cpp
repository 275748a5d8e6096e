/*
 * Runs a timed scene around two script calls. Start calls the script and sets the linked meshes
 * going, AdvanceTime adds up the time that IsOver compares with the duration, and Finish calls the
 * script again and clears the owned objects out of the database. The object does not end itself:
 * its caller has to test IsOver and then call Finish.
 */
#include "level/cutscenes/CutScene.h"

#include "anim/skeletal/SkeletonAnimationResource.h"
#include "base/system/Report.h"
#include "core/object/AttributeTypes.h"
#include "core/object/GlobalContext.h"
#include "core/object/ListAttributes.h"
#include "core/object/ObjectDatabase.h"
#include "mesh/skinned/SimpleAnimatingSkinnedMeshInstance.h"

DROVMARK_DEFINE_CLASS(CutScene, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Animation Links", AnimationLink, AnimationLink::kFileWidth,
                                    DROVMARK_MEMBER(mAnimationLinks));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Owned Objects", CoreObject,
                                             DROVMARK_MEMBER_SETTER(mOwnedObjectList, SetOwnedObjects));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Script", CoreScript, DROVMARK_ACCESSORS(GetScript, SetScript));
    DROVMARK_FLOAT_ATTRIBUTE("Duration", mDuration, 0.0f);
}

CutScene::CutScene() = default;
CutScene::~CutScene() = default;

String CutScene::GetName() const
{
    return mName.GetLength() != 0 ? mName : CoreObject::GetName();
}

bool CutScene::SetName(const String& name)
{
    mName = name;
    return true;
}

void CutScene::SetOwnedObjects(const Array<CoreObject*>& objects)
{
    // The argument may be the view itself.
    Array<CoreObject*> list(objects);
    mOwnedObjects.Clear(false);
    // A null entry is kept as an empty reference, so both lists have the same length and order;
    // Finish skips it.
    for (CoreObject* object : list)
    {
        mOwnedObjects.Add(Counted<CoreObject>(object));
    }
    mOwnedObjectList = std::move(list);
}

void CutScene::CallScript(const char* function)
{
    if (!mScript)
    {
        // The flag is never cleared, so the missing script is reported at the first call and not
        // again at the second.
        if (!mReportedNoScript)
        {
            mReportedNoScript = true;
            ReportUnder("CutScene",
                        "The cut scene \"%s\" has no script: \"OnInitialize\" and \"OnFinish\" are not called",
                        GetName().GetText());
        }
        return;
    }
    (void)mScript->GetContext().CallFunction(function);
}

void CutScene::Start()
{
    // The script runs before the links are resolved, so the meshes are looked up in the level as
    // the script leaves it.
    CallScript("OnInitialize");
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        for (const AnimationLink& link : mAnimationLinks)
        {
            auto* mesh = RttiCast<SimpleAnimatingSkinnedMeshInstance>(database->FindObject(
                &SimpleAnimatingSkinnedMeshInstance::StaticClassDescriptor, link.mObjectName, String(), true));
            if (mesh != nullptr)
            {
                mesh->SetAnimation(link.mAnimation.Get());
            }
        }
    }
    // Set last, so that on a first start IsOver stays false while the script runs. With a duration
    // of 0 it turns true right here.
    mStarted = true;
}

void CutScene::AdvanceTime(float seconds)
{
    mElapsedTime += seconds;
}

void CutScene::Finish()
{
    // Called while the owned objects are still in place, and even when there is no database to
    // remove them from.
    CallScript("OnFinish");
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return;
    }
    // From a copy: an owned object that leaves may take others with it.
    Array<Counted<CoreObject>> owned(mOwnedObjects);
    for (const Counted<CoreObject>& object : owned)
    {
        // An earlier removal may have taken this object out already; the counted copy keeps the
        // pointer valid for the check.
        if (object && database->Contains(object.Get()))
        {
            database->RemoveObject(object.Get());
        }
    }
}
