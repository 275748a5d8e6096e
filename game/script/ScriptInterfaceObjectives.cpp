/*
 * Keeps the mission's objective list and puts notices, tutorials and camera pictures on players'
 * first-person views. Objectives are addressed by name when changed and by index when read,
 * through GetObjectiveIndex and GetObjective. Adding, failing or succeeding changes the list first
 * and then queues a localised notice for the first player. The view functions reach an actor's
 * HudState through its first-person view, append to or remove from its lists, and do nothing when
 * there is no HUD.
 */
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectDatabase.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/ScriptInterface.h"
#include "game/text/QJLocalizer.h"
#include "render/core/HwRenderer.h"

#include <algorithm>
#include <utility>

// The script functions for objectives, notices, tutorials and remote views.

namespace
{
constexpr int32_t kSmallestRemoteView = 8;

// Null covers two cases, an actor without a first-person view and a view without a HUD, so callers
// need one test.
HudState* HudOf(CoreObject* actor)
{
    FirstPerson* view = FirstPerson::FindForActor(actor);
    return view != nullptr ? view->GetHudState() : nullptr;
}

// Normalised (corners swapped where reversed), inside the screen and at least 8 by 8.
IntRect ClampToScreen(IntRect rectangle, const IntRect& screen)
{
    // Must come before the size is taken: a reversed axis would give a negative size, which the
    // minimum would turn into 8.
    if (rectangle.mX0 > rectangle.mX1)
    {
        std::swap(rectangle.mX0, rectangle.mX1);
    }
    if (rectangle.mY0 > rectangle.mY1)
    {
        std::swap(rectangle.mY0, rectangle.mY1);
    }
    auto clampAxis = [](int32_t& low, int32_t& high, int32_t screenLow, int32_t screenHigh)
    {
        // A view that sticks out is moved, not cropped. On a screen from 0 to 640, 600..700 has
        // size 100 and becomes 540..640, while 636..640 grows to 8 and becomes 632..640. On a
        // screen narrower than 8 the screen's own width wins.
        const int32_t size = std::min(std::max(high - low, kSmallestRemoteView), screenHigh - screenLow);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        low = std::clamp(low, screenLow, std::max(screenLow, screenHigh - size));
        high = low + size;
    };
    clampAxis(rectangle.mX0, rectangle.mX1, screen.mX0, screen.mX1);
    clampAxis(rectangle.mY0, rectangle.mY1, screen.mY0, screen.mY1);
    return rectangle;
}
} // namespace

// The pointer goes straight into the list, so use it before an objective is added or removed.
const ScriptInterface::Objective* ScriptInterface::GetObjective(int32_t index) const
{
    return index >= 0 && index < mObjectives.GetCount() ? &mObjectives[index] : nullptr;
}

// With two objectives of one name, the later one can't be reached by name until the first is
// removed.
int32_t ScriptInterface::GetObjectiveIndex(const String& name)
{
    for (int32_t i = 0; i < mObjectives.GetCount(); ++i)
    {
        if (mObjectives[i].mName == name)
        {
            return i;
        }
    }
    return -1;
}

void ScriptInterface::AddObjective(int32_t type, const String& name, const String& description)
{
    Objective objective;
    // Type 0 is primary and any other number is not. The state is left at its default, active.
    objective.mPrimary = type == 0;
    objective.mName = name;
    objective.mDescription = description;
    mObjectives.Add(objective);
    ShowObjectiveNotice("Objective Added");
}

// Unlike the other changes this shows no notice. Indexes a script fetched earlier may no longer
// fit afterwards, so they should be asked for again.
void ScriptInterface::RemoveObjective(const String& name)
{
    const int32_t index = GetObjectiveIndex(name);
    if (index >= 0)
    {
        mObjectives.RemoveAt(index);
    }
}

void ScriptInterface::SetObjectiveFailed(const String& name)
{
    const int32_t index = GetObjectiveIndex(name);
    if (index >= 0)
    {
        // The former state is not looked at: a succeeded objective can still be failed, and
        // repeating the call shows the notice again.
        mObjectives[index].mState = kObjectiveFailed;
        ShowObjectiveNotice("Objective Failed");
    }
}

void ScriptInterface::SetObjectiveSucceeded(const String& name)
{
    const int32_t index = GetObjectiveIndex(name);
    if (index >= 0)
    {
        mObjectives[index].mState = kObjectiveSucceeded;
        ShowObjectiveNotice("Objective Succeeded");
    }
}

int32_t ScriptInterface::GetNumObjectives()
{
    return mObjectives.GetCount();
}

bool ScriptInterface::IsObjectivePrimary(int32_t index)
{
    // False means either a secondary objective or an index outside the list; GetObjectiveState
    // tells them apart with its -1.
    const Objective* objective = GetObjective(index);
    return objective != nullptr && objective->mPrimary;
}

String ScriptInterface::GetObjectiveDescription(int32_t index)
{
    const Objective* objective = GetObjective(index);
    return objective != nullptr ? objective->mDescription : String();
}

int32_t ScriptInterface::GetObjectiveState(int32_t index)
{
    const Objective* objective = GetObjective(index);
    return objective != nullptr ? objective->mState : -1;
}

void ScriptInterface::ShowObjectiveNotice(const char* key)
{
    GamePlayInfo* game = GetGamePlayInfo();
    const PlayerEntry* first = game != nullptr ? game->GetPlayer(0) : nullptr;
    // The view and its HUD can each be missing, for instance before CreatePlayer has run. The
    // objective change stands even though no notice appears.
    if (first == nullptr || first->mView.Get() == nullptr || first->mView->GetHudState() == nullptr)
    {
        return;
    }
    HudState::Notification notice;
    // The key is translated now, so the queued notice holds finished text and not the key.
    notice.mText = LookUpInGameText(String(key));
    notice.mValues[0] = 0.3f;
    notice.mValues[1] = 2.0f;
    notice.mValues[2] = 0.3f;
    first->mView->GetHudState()->mNotifications.Add(notice);
}

// The text is shown as the script gives it, without the lookup that objective notices go through.
void ScriptInterface::AddNotification(CoreObject* actor, const String& text, float a, float b, float c)
{
    if (HudState* hud = HudOf(actor))
    {
        HudState::Notification notice;
        notice.mText = text;
        notice.mValues[0] = a;
        notice.mValues[1] = b;
        notice.mValues[2] = c;
        hud->mNotifications.Add(notice);
    }
}

void ScriptInterface::ShowTutorial(int32_t number, float value)
{
    GamePlayInfo* game = GetGamePlayInfo();
    // Goes to each player that has a view, not just the first. The null test sits in the loop
    // condition, so without game info the body never runs.
    for (int32_t i = 0; game != nullptr && i < game->GetNrOfPlayers(); ++i)
    {
        if (FirstPerson* view = game->GetPlayer(i)->mView.Get())
        {
            view->SetTutorialRequest(number, value);
        }
    }
}

void ScriptInterface::AddRemoteView(CoreObject* actor, const String& cameraName, int32_t x, int32_t y, int32_t width,
                                    int32_t height)
{
    HudState* hud = HudOf(actor);
    // The camera class is found by its registered name; if none is registered, no view is added.
    ClassDescriptor* cameraClass = ClassRegistry::FindClass(String("Camera"));
    ObjectDatabase* database = GetWorldDatabase();
    if (hud == nullptr || cameraClass == nullptr || database == nullptr)
    {
        return;
    }
    CoreObject* camera = database->FindObject(cameraClass, cameraName, String(), false);
    if (camera == nullptr)
    {
        return;
    }
    for (const HudState::RemoteView& view : hud->mRemoteViews)
    {
        // Compared by object, not by name, so two different cameras that share a name don't block
        // each other here.
        if (view.mCamera.Get() == camera)
        {
            return;
        }
    }
    // The height is scaled by the menus' horizontal text scale, as the menus lay out their panels.
    IntRect rectangle{x, y, x + width, y + static_cast<int32_t>(float(height) * GetMenuTextScaleX())};
    // Without an initialised renderer there is no screen size to fit to, and the rectangle is
    // stored as computed, even if reversed or tiny.
    HwRenderer* renderer = HwRenderer::Get();
    if (renderer != nullptr && renderer->IsInitialised())
    {
        rectangle = ClampToScreen(rectangle, renderer->GetRenderTargetRect());
    }
    HudState::RemoteView view;
    view.mRectangle = rectangle;
    view.mCamera.Reset(camera);
    hud->mRemoteViews.Add(view);
}

void ScriptInterface::RemoveRemoteView(CoreObject* actor, const String& cameraName)
{
    HudState* hud = HudOf(actor);
    if (hud == nullptr)
    {
        return;
    }
    // The index moves on only when an entry is kept. After a removal the next entry sits at the
    // same index, and advancing would skip it.
    for (int i = 0; i < hud->mRemoteViews.GetCount();)
    {
        CoreObject* camera = hud->mRemoteViews[i].mCamera.Get();
        // An entry whose camera reference is empty matches no name and stays until all views are
        // removed. Several cameras of the name all go.
        if (camera != nullptr && camera->GetName() == cameraName)
        {
            hud->mRemoteViews.RemoveAt(i);
            continue;
        }
        ++i;
    }
    if (hud->mRemoteViews.IsEmpty())
    {
        hud->mRemoteViews.Clear(false);
    }
}

void ScriptInterface::RemoveAllRemoteViews(CoreObject* actor)
{
    if (HudState* hud = HudOf(actor))
    {
        hud->mRemoteViews.Clear(false);
    }
}

String ScriptInterface::LookUpInGameText(const String& key)
{
    // Without a localizer the answer is the topic-not-found text rather than an empty one, so a
    // notice still shows something.
    QJLocalizer* localizer = GetLocalizer();
    return localizer != nullptr ? localizer->GetStringByInGameID(String("InGame"), key)
                                : String(QJLocalizer::kTopicNotFound);
}
