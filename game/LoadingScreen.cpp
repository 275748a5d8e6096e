/*
 * Runs the loading bar in two halves that meet in one shared state. The load progress callback
 * turns the current progress into a target in bar units, and a vblank handler moves the shown
 * value towards that target. BeginLoadProgress connects both halves and EndLoadProgress takes the
 * vblank handler out again. The state also holds the background lump's objects from their loading
 * until their release.
 */
#include "game/LoadingScreen.h"

#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/LoadProgress.h"
#include "game/LumpLoader.h"
#include "render/core/RenderHardware.h"

#include <algorithm>

namespace
{
constexpr float kProgressStep = 0.01f;
constexpr int32_t kShowfloorBarRow = 407;

// The module's state: written by the main thread, except the shown progress, which only the bar drawer writes.
struct LoadingScreenState
{
    Array<Counted<CoreObject>> mBackground;
    Colour mBarColour = Colour(104, 147, 140, 255);
    // Volatile because the vblank handler reads the target while the loading code sets it.
    volatile int32_t mTarget = 0;
    volatile int32_t mShown = 0;
    int32_t mAspect = 0;
    int32_t mVideoMode = 0;
    bool mShowfloor = false;
    // A negative value means that no handler is installed; 0 counts as a valid handle.
    int mVblankHandler = -1;
};

// The state is built on the first call, so it does not depend on the start-up order of other
// globals.
LoadingScreenState& GetState()
{
    static LoadingScreenState state;
    return state;
}

int OnVblank(int, void*)
{
    DrawLoadingBar();
    return 0;
}

// The handle check keeps a second call from adding a second handler, which would move the bar
// twice per vblank.
void InstallBarDrawer()
{
    LoadingScreenState& state = GetState();
    if (state.mVblankHandler < 0)
    {
        state.mVblankHandler = AddVblankStartHandler(OnVblank, nullptr);
    }
}

void RemoveBarDrawer()
{
    LoadingScreenState& state = GetState();
    if (state.mVblankHandler >= 0)
    {
        RemoveVblankStartHandler(state.mVblankHandler);
        state.mVblankHandler = -1;
    }
}

void ChooseBarColour()
{
    LoadingScreenState& state = GetState();
    // The same colour stands in the state's initial value and in ResetLoadingScreen; change all
    // three together.
    state.mBarColour = Colour(104, 147, 140, 255);
}
} // namespace

LoadingBarGeometry GetLoadingBarGeometry(int32_t aspect, int32_t videoMode, bool showfloor)
{
    static constexpr LoadingBarGeometry kGeometry[] = {{328, 6}, {364, 8}, {398, 7}, {439, 9}};
    // Aspect 1 adds 1 and video mode 1 adds 2; other values add nothing. Aspect 1 with video mode
    // 1 gives index 3, the entry {439, 9}.
    int index = (aspect == 1 ? 1 : 0) + (videoMode == 1 ? 2 : 0);
    LoadingBarGeometry geometry = kGeometry[index];
    if (showfloor)
    {
        // Only the row is replaced; the rest of the chosen entry stays.
        geometry.mRow = kShowfloorBarRow;
    }
    return geometry;
}

void SetLoadingScreenDisplay(int32_t aspect, int32_t videoMode, bool showfloor)
{
    LoadingScreenState& state = GetState();
    state.mAspect = aspect;
    state.mVideoMode = videoMode;
    state.mShowfloor = showfloor;
}

void BeginLoadProgress(LoadProgress& progress, int32_t mode, float start, float end)
{
    // Any other mode gets a progress object without the bar callback, and neither the bar's values
    // nor its handler are touched.
    if (mode != kLoadProgressContinue && mode != kLoadProgressFresh)
    {
        progress = LoadProgress(String("Loading"));
        return;
    }
    LoadingScreenState& state = GetState();
    // Only a fresh load starts the bar from 0; a continued one goes on from the target and shown
    // values already reached.
    if (mode == kLoadProgressFresh)
    {
        ChooseBarColour();
        state.mTarget = 0;
        state.mShown = 0;
        DrawLoadingScreen();
        DrawLoadingScreen();
    }
    InstallBarDrawer();
    progress = LoadProgress(LoadingBarProgress, 0, String("Loading"), start, end, kProgressStep);
}

void EndLoadProgress()
{
    RemoveBarDrawer();
}

void LoadBackgroundLump(const String& name)
{
    String category(kLumpCategoryBackground);
    // A missing background lump is no error: the list of background objects stays as it was.
    if (!LumpExists(category, name))
    {
        return;
    }
    LoadLumpObjects(category, name, true, kLoadProgressNone, nullptr, &GetState().mBackground, nullptr, 0.0f, 0.0f);
}

void ReleaseBackgroundLump()
{
    LoadingScreenState& state = GetState();
    if (ObjectDatabase* database = gGlobalContext.mDatabase)
    {
        // The objects leave the database while the array still holds its references; clearing the
        // array first would leave nothing to walk. Without a database only the references are
        // dropped.
        for (const Counted<CoreObject>& object : state.mBackground)
        {
            database->RemoveObject(object.Get());
        }
    }
    state.mBackground.Clear(false);
}

const Array<Counted<CoreObject>>& GetBackgroundObjects()
{
    return GetState().mBackground;
}

void DrawLoadingScreen() {}

void LoadingBarProgress(LoadProgress* progress, bool)
{
    const Array<LoadStage>& stages = progress->GetStages();
    float value = progress->GetCurrent();
    if (!stages.IsEmpty())
    {
        // Keeps the value inside the first stage's range. std::clamp needs mFrom to be no greater
        // than mTo.
        value = std::clamp(value, stages[0].mFrom, stages[0].mTo);
    }
    GetState().mTarget = static_cast<int32_t>(value * static_cast<float>(kLoadingBarUnits));
}

void DrawLoadingBar()
{
    LoadingScreenState& state = GetState();
    // Each vblank closes about 1/64 of the gap, in whole numbers. With a target of 640 the shown
    // value goes from 0 to 10, then to (10 * 63 + 640) / 64 = 19, the fraction being dropped.
    state.mShown = (state.mShown * 63 + state.mTarget) / 64;
}

int32_t GetLoadingBarTarget()
{
    return GetState().mTarget;
}

int32_t GetLoadingBarShown()
{
    return GetState().mShown;
}

Colour GetLoadingBarColour()
{
    return GetState().mBarColour;
}

void ResetLoadingScreen()
{
    LoadingScreenState& state = GetState();
    // The handler goes first, so that it is no longer registered when the two values are zeroed.
    RemoveBarDrawer();
    state.mTarget = 0;
    state.mShown = 0;
    state.mBarColour = Colour(104, 147, 140, 255);
}
