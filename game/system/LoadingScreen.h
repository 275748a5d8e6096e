#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"

#include <cstdint>

class CoreObject;
class LoadProgress;

// The loading screen shown while lumps load: a background picture (the objects of a "Background" lump) and a
// progress bar. The screen itself is drawn as whole frames when a load starts; after that the bar is drawn at every
// vertical blank, on top of the frame on display, from two words: the target progress that the object-file reader's
// progress callback writes and the shown progress that the bar eases towards it by 1/64 of the distance per field.
// Both are in 1/256 pixel of bar length (298 pixels). Everything else runs on the main thread; between
// BeginLoadProgress and EndLoadProgress the caller draws no frame of its own.
//
// The bar's row and height follow the display: 16:9 or 4:3, PAL or NTSC (and a fixed row on a trade-show disc), as
// the application object's settings say when the load begins.

// Progress modes.
constexpr int32_t kLoadProgressNone = 0;
constexpr int32_t kLoadProgressContinue = 1;
constexpr int32_t kLoadProgressFresh = 2;

// Length of the bar in 1/256 pixel: 298 pixels.
constexpr int32_t kLoadingBarUnits = 298 * 256;

struct LoadingBarGeometry
{
    int32_t mRow = 0;
    int32_t mHeight = 0;
};

// The bar's row and height for the display: aspect 1 is 16:9, video mode 1 PAL.
LoadingBarGeometry GetLoadingBarGeometry(int32_t aspect, int32_t videoMode, bool showfloor);

// The display the screen is drawn for; the application object sets it from its settings.
void SetLoadingScreenDisplay(int32_t aspect, int32_t videoMode, bool showfloor);

// Prepares the reader's progress record. Modes 1 and 2 show the bar (2 first chooses its colour, sets both progress
// words to 0 and draws the screen twice) and install the bar drawer at vertical blank; the record then counts the
// reader's fraction of the file (0 to 1, steps of 0.01), which the bar shows clamped to start to end. Any other mode
// gives the record a callback that does nothing.
void BeginLoadProgress(LoadProgress& progress, int32_t mode, float start, float end);
// Removes the bar drawer.
void EndLoadProgress();
// The bar drawer alone, for the level start's steps after its lumps have loaded: installed once until removed.
void InstallLoadingBarDrawer();
void RemoveLoadingBarDrawer();

// Loads the "Background" lump of that name, when it exists, and keeps its objects as the background.
void LoadBackgroundLump(const String& name);
// Removes the background objects from the object database and lets them go.
void ReleaseBackgroundLump();
const Array<Counted<CoreObject>>& GetBackgroundObjects();

// One whole frame of the loading screen: black, the background texture over the viewport, the bar's frame.
void DrawLoadingScreen();

// The reader's progress callback: the reader's fraction clamped to the load's part of the bar (start to end), times
// the bar length, becomes the target progress.
void LoadingBarProgress(LoadProgress* progress, bool forced);
// One field of the bar drawer: eases the shown progress and draws the bar.
void DrawLoadingBar();

int32_t GetLoadingBarTarget();
int32_t GetLoadingBarShown();
Colour GetLoadingBarColour();
// Both progress words, the colour and the display as at start; for tests.
void ResetLoadingScreen();
