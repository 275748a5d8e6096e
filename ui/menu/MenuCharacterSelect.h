#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/math/Matrix.h"
#include "core/object/ClassRegistration.h"
#include "ui/widgets/MenuDrawObject.h"

class Camera;
class DirectionalLight;
class MenuCharacterSelectModel;
class MenuListBox;

// The character select: the character of the list box's selected row shown as a lit, animated head behind the menu.
// A new row fades the shown character out (its reject mood) and the new one in (enter, then idle); the left stick
// turns the view about the character within a limited arc and lets it drift back; cross chooses (the accept mood),
// and the choice is finished after the character's accept duration. The four characters are the resources
// "Corwell", "Kovra", "Dace" and "Yrsel" of the menu's level, entries 0 to 3 and rows 0 to 3; any row or index
// outside the entries shows entry 0. Main thread only, inside the running menu.
class MenuCharacterSelect : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuCharacterSelect)

public:
    enum State
    {
        kFadingIn = 0,
        kFadingOut = 1,
        kShown = 2,
        kAccepting = 3,
        kFinished = 4,
    };
    struct Entry
    {
        Counted<MenuCharacterSelectModel> mModel;
        Counted<Camera> mCamera;
        bool mEnabled = true;
    };
    static constexpr int kCharacters = 4;
    // The turn's limits (radians), the stick's dead band and the turn's acceleration and top speed.
    static constexpr float kMinTurn = -0.3141593f;
    static constexpr float kMaxTurn = 0.9424779f;
    static constexpr float kStickBand = 0.5f;
    static constexpr float kTurnAcceleration = 0.02f;
    static constexpr float kMaxTurnSpeed = 0.5f;
    static constexpr float kTurnDecay = 0.9f;

    MenuCharacterSelect();
    ~MenuCharacterSelect() override;

    // The four characters of the menu's level, the list box, the default camera handed to the level's cameras and,
    // when the level has no light, a light of the widget's own.
    void Bind(MenuListBox* listBox);
    // The entry of the character's resource, -1 (nothing added) when the level lacks it.
    int AddCharacter(const String& name);

    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Appear(float seconds) override;

    // Script methods.
    void EnableCharacter(const String& name, bool enabled);
    bool IsSelectionValid() const;
    bool HasFinished() const { return mState == kFinished; }

    // The entry the list box's row names: 0 for a row outside the entries.
    int ClampToEntries(int row) const;
    // One draw's turn from the left stick's x.
    void StepTurn(float stickX);
    // The camera's transform turned by the angle about the vertical axis through the pivot.
    static Matrix4x4 OrbitAbout(const Matrix4x4& camera, const Vector3& pivot, float angle);
    // The alpha (0..255) of the background movie over the character at the fade: what the character does not cover,
    // more for a disabled one.
    static float GetMovieAlpha(float fade, bool enabled);
    // The entry 0..3 of a character name (any case), -1 for another name.
    static int EntryOfName(const String& name);

    MenuListBox* mListBox = nullptr;
    Counted<DirectionalLight> mLight;
    float mFade = 0.0f;
    float mFadeOutSpeed = 0.6f;
    float mFadeInSpeed = 4.0f;
    int mCurrent = 0;
    float mTurnAngle = 0.0f;
    float mTurnSpeed = 0.0f;
    int mState = kFadingIn;
    Array<Entry> mEntries;
    Counted<Camera> mDefaultCamera;
    float mStick[4] = {};
    int mMovieBandDraws = 0;

private:
    void EnterMood(int entry, int mood);
    void DrawView();
    // The background movie over the view in three bands: opaque at the left, a gradient, then faded.
    void DrawMovieBands(bool enabled);
};
