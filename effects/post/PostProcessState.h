#pragma once

#include "base/containers/Counted.h"
#include "base/math/Matrix.h"
#include "effects/post/PostProcessPreset.h"
#include "effects/post/PostProcessValues.h"
#include "render/texture/Texture.h"

#include <cstdint>

class HwPalette;
class MsgUpdate;
class String;

// One forced effect of a PostProcessState: kind 0 is off, any other is the kind number its writer stores (2 hit tint,
// 3 flash, 4 motion-blur floor, 5 overlay blur, 9 fade blend, 6 to 8 override presets). The palette is not counted.
struct PostProcessSlot
{
    uint32_t mKind = 0;
    Counted<PostProcessPreset> mPreset;
    HwPalette* mColourTable = nullptr;
    Counted<Texture> mOverlay;
    float mValue = 0.0f;
    float mTimer = 0.0f;
};

// A local player's full-screen treatment after its view is drawn: it blends from base preset to base preset over
// time, lets the rest of the game force effects through eight slots (PostProcessSlot), smooths what it draws from
// update to update, and draws the glow of the frame's alpha, the colour grading, the palette glow of an override
// table, the blend of the previous frame, the overlay zoom blur and the grain. Update runs once per simulated frame,
// Draw once per drawn view of the player, inside an open frame after the scene (frame buffer 2, the depth memory, is
// its scratch). Main thread only.
class PostProcessState
{
public:
    static constexpr int kSlotCount = 8;
    enum SlotIndex : int
    {
        kSlotHitTint = 0,
        kSlotFlash = 1,
        kSlotBlurFloor = 2,
        kSlotOverlayBlur = 3,
        kSlotFade = 4,
        kSlotOverride5 = 5,
        kSlotOverride6 = 6,
        kSlotOverride7 = 7,
    };
    // The kind a fade stores in its slot while it has a filter.
    static constexpr uint32_t kFadeKind = 9;
    // The noise at or below which no grain is drawn.
    static constexpr float kGrainThreshold = 2.0f / 255.0f;
    static constexpr int kGrainStrip = 32;

    PostProcessState();
    ~PostProcessState();
    PostProcessState(const PostProcessState&) = delete;
    PostProcessState& operator=(const PostProcessState&) = delete;

    // The preset of that name in the current database, or null.
    static PostProcessPreset* FindPreset(const String& name);

    // Blends towards the preset over `blendTime` seconds (at once for 0 or less); a null preset changes nothing.
    void SetPreset(PostProcessPreset* preset, float blendTime);
    // Every slot but the fade's back to its kind alone: no timer, value, preset, table or overlay.
    void ResetSlots();
    void Update(const MsgUpdate& message);
    void Draw();

    PostProcessSlot& GetSlot(int index) { return mSlots[index]; }
    PostProcessPreset* GetBasePreset() const { return mBasePreset.Get(); }
    const PostProcessValues& GetCurrent() const { return mCurrent; }
    const PostProcessValues& GetOutput() const { return mOutput; }
    float GetBlendTimeLeft() const { return mBlendTimeLeft; }

private:
    struct SavedCamera
    {
        bool mValid = false;
        Matrix4x4 mProjection = Matrix4x4::Identity;
        Matrix4x4 mView = Matrix4x4::Identity;
        float mDistanceScale = 1.0f;
    };

    void DrawOverlayBlur(Texture& overlay, float strength);
    void DrawGrain();
    void SaveCamera();
    void RestoreCamera();

    SavedCamera mSavedCamera;
    Counted<PostProcessPreset> mBasePreset;
    PostProcessSlot mSlots[kSlotCount];
    PostProcessValues mCurrent;
    PostProcessValues mBlendRate;
    PostProcessValues mOutput;
    float mBlendTimeLeft = 0.0f;
};
