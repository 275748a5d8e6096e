#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/script/CoreScript.h"
#include "level/cutscenes/AnimationLink.h"

// A level's cut scene: when it starts it calls its script's "OnInitialize", then makes each linked animated mesh play
// its animation from the start (a later link to the same mesh wins; a missing mesh is skipped); it counts the
// simulated time its player passes it; when "Duration" has passed it calls "OnFinish" and takes its owned objects out
// of the level, in order. A cut scene without a "Script" skips both calls and reports it once. Only the
// CutSceneInterface plays cut scenes. Registered as "CutScene". Main thread only.
class CutScene : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CutScene)

public:
    CutScene();
    ~CutScene() override;

    // Named on its own, so that scripts can play it by name.
    String GetName() const override;
    bool SetName(const String& name) override;
    bool HasOwnName() const override { return true; }

    void Start();
    void AdvanceTime(float seconds);
    void Finish();
    // Started and its duration reached.
    bool IsOver() const { return mStarted && mDuration <= mElapsedTime; }

    bool IsStarted() const { return mStarted; }
    float GetElapsedTime() const { return mElapsedTime; }
    CoreScript* GetScript() const { return mScript.Get(); }
    void SetScript(CoreScript* script) { mScript.Reset(script); }

    // The attribute's setter: the list, with a reference on each object.
    void SetOwnedObjects(const Array<CoreObject*>& objects);
    const Array<Counted<CoreObject>>& GetOwnedObjects() const { return mOwnedObjects; }

    Array<AnimationLink> mAnimationLinks;
    // The attribute's view of the owned objects (what object files and the editor read and write).
    Array<CoreObject*> mOwnedObjectList;
    float mDuration = 0.0f;

private:
    void CallScript(const char* function);

    String mName;
    Array<Counted<CoreObject>> mOwnedObjects;
    Counted<CoreScript> mScript;
    bool mStarted = false;
    bool mReportedNoScript = false;
    float mElapsedTime = 0.0f;
};
