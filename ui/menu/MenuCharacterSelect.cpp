/*
 * Shows one character model at a time behind a menu, following the row selected in a list box, and
 * changes characters by fading them under the background movie. Bind must come first: it loads the
 * models and cameras into the entries that the other methods index, takes the list box and sets
 * the fallback camera. Update then runs the states that drive one shared fade value. Draw turns
 * the camera by the stick, renders the current model and lays the movie over it with an opacity
 * taken from that fade.
 */
#include "ui/menu/MenuCharacterSelect.h"

#include "base/math/Quaternion.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "game/system/GameView.h"
#include "game/system/MoviePicture.h"
#include "level/cameras/Camera.h"
#include "level/cameras/CameraManager.h"
#include "lighting/Light.h"
#include "lighting/LightingManager.h"
#include "render/ScreenPass.h"
#include "render/core/HwRenderer.h"
#include "render/core/RenderTarget.h"
#include "sound/movie/MoviePlayer.h"
#include "ui/menu/MenuCharacterSelectModel.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuWidgetContext.h"

#include <algorithm>
#include <cmath>

namespace
{

// The order matters: a name's place here is used both as its entry's index and as its row in the
// list box, so the rows must follow the same order.
constexpr const char* kCharacterNames[MenuCharacterSelect::kCharacters] = {"Corwell", "Kovra", "Dace", "Yrsel"};
// The part of the fade that is lost over a whole accept, not a rate per second; Update divides it
// by the accept's duration.
constexpr float kAcceptFadeRate = 0.2f;
constexpr uint32_t kLightFlags = 3;
constexpr uint32_t kGrey = 0xFF808080u;
// The background movie's bands over the screen's 512 units: opaque to the first edge, a gradient to the second, then
// faded with the character; the gradient in strips.
constexpr float kScreenUnits = 512.0f;
constexpr float kOpaqueEdge = 100.0f;
constexpr float kGradientEdge = 300.0f;
constexpr int kGradientStrips = 8;

CameraManager* LevelCameras()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    return database != nullptr
               ? static_cast<CameraManager*>(database->FindManagerOfClass(&CameraManager::StaticClassDescriptor))
               : nullptr;
}

} // namespace

DROVMARK_DEFINE_CLASS(MenuCharacterSelect, MenuDrawObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_FLOAT_ATTRIBUTE("FadeOutSpeed", mFadeOutSpeed, 0.6f);
    DROVMARK_FLOAT_ATTRIBUTE("FadeInSpeed", mFadeInSpeed, 4.0f);
    DROVMARK_SCRIPT_METHOD(EnableCharacter, "sb", "");
    DROVMARK_SCRIPT_METHOD(IsSelectionValid, "", "b");
    DROVMARK_SCRIPT_METHOD(HasFinished, "", "b");
}

MenuCharacterSelect::MenuCharacterSelect() : mDefaultCamera(new Camera)
{
    mDrawOrder = 0;
    mDefaultCamera->SetLookAt(Vector3(-0.664981f, -0.733301f, 0.141672f), Vector3(0.6f, 0.6f, 1.5f),
                              Vector3(0.095169f, 0.104947f, 0.989914f));
    mDefaultCamera->mNearPlane = 0.01f;
    mDefaultCamera->mFarPlane = 30.0f;
}

// The camera manager may outlive this object, so a camera that goes away with it must not stay the
// active one. An entry without a camera matches only when none is active, and null is then set
// again.
MenuCharacterSelect::~MenuCharacterSelect()
{
    if (CameraManager* cameras = LevelCameras(); cameras != nullptr)
    {
        for (const Entry& entry : mEntries)
        {
            if (cameras->GetActiveCamera() == entry.mCamera.Get())
            {
                cameras->SetActiveCamera(nullptr);
            }
        }
        if (cameras->GetActiveCamera() == mDefaultCamera.Get())
        {
            cameras->SetActiveCamera(nullptr);
        }
    }
}

int MenuCharacterSelect::EntryOfName(const String& name)
{
    for (int i = 0; i < kCharacters; ++i)
    {
        if (name.EqualsNoCase(kCharacterNames[i]))
        {
            return i;
        }
    }
    return -1;
}

// Gives the new entry's index, or -1 when the database, the resource or the model is missing. An
// entry is added only once its model exists, which is why the other methods use the model of a
// valid index without testing it.
int MenuCharacterSelect::AddCharacter(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return -1;
    }
    auto* resource = RttiCast<MenuCharacterSelectResource>(
        database->FindObject(&MenuCharacterSelectResource::StaticClassDescriptor, name, String(), true));
    if (resource == nullptr)
    {
        return -1;
    }
    SendCreateCallback create(database);
    Counted<MenuCharacterSelectModel> model(RttiCast<MenuCharacterSelectModel>(
        ClassRegistry::CreateObject(&MenuCharacterSelectModel::StaticClassDescriptor, create)));
    if (model.Get() == nullptr)
    {
        return -1;
    }
    model->SetupFromResource(resource);
    database->AddObject(model.Get());
    Entry entry;
    entry.mModel = model;
    // The camera is looked up as the character's name with "Camera" after it, "DaceCamera" for
    // Dace. It may be missing; Draw and DrawView then take the default one.
    entry.mCamera.Reset(
        RttiCast<Camera>(database->FindObject(&Camera::StaticClassDescriptor, name + "Camera", String(), true)));
    mEntries.Add(entry);
    return mEntries.GetCount() - 1;
}

void MenuCharacterSelect::Bind(MenuListBox* listBox)
{
    mEntries.Reserve(kCharacters);
    for (const char* name : kCharacterNames)
    {
        (void)AddCharacter(String(name));
    }
    mListBox = listBox;
    if (CameraManager* cameras = LevelCameras(); cameras != nullptr)
    {
        cameras->SetActiveCamera(mDefaultCamera.Get());
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    // A light is made only when the database holds none. Otherwise mLight stays null and Draw
    // leaves the lighting that is there alone.
    if (database == nullptr || database->FindFirstObjectOfClass(&Light::StaticClassDescriptor) != nullptr)
    {
        return;
    }
    SendCreateCallback create(database);
    mLight.Reset(
        RttiCast<DirectionalLight>(ClassRegistry::CreateObject(&DirectionalLight::StaticClassDescriptor, create)));
    if (mLight.Get() == nullptr)
    {
        return;
    }
    mLight->SetFlags(kLightFlags);
    const float one = 1.0f;
    mLight->SetIntensity(one, 1);
    Matrix4x4 rotation = Matrix4x4::Identity;
    // The quaternion takes half the angle: -45 degrees here turn the light by -90 degrees about x.
    const float half = -3.14159265f / 4.0f;
    rotation.SetRotationFromQuaternion(Quaternion(std::sin(half), 0.0f, 0.0f, std::cos(half)));
    mLight->SetLocalTransform(rotation);
    mLight->SetChanged();
    // The light gets its flags, intensity and transform before it enters the database, and the
    // init message goes out once it is in.
    database->AddObject(mLight.Get());
    MsgInit init;
    (void)mLight->SendMessage(init);
}

// A row such as -1 or one past the end becomes 0. With no entries the result is 0 as well, so
// callers still compare it with the count before they index.
int MenuCharacterSelect::ClampToEntries(int row) const
{
    return row >= 0 && row < mEntries.GetCount() && row < kCharacters ? row : 0;
}

void MenuCharacterSelect::EnterMood(int entry, int mood)
{
    if (entry >= 0 && entry < mEntries.GetCount() && mEntries[entry].mModel.Get() != nullptr)
    {
        mEntries[entry].mModel->SetAnimState(mood);
    }
}

// Starts from a fade of 0, where the movie covers the character, so the model comes into view
// through the fading-in state. The row is taken at once, without fading out an earlier character.
void MenuCharacterSelect::Appear(float seconds)
{
    MenuDrawObject::Appear(seconds);
    mFade = 0.0f;
    mCurrent = ClampToEntries(mListBox != nullptr ? mListBox->GetSelectedItemIndex() : 0);
    mState = kFadingIn;
    EnterMood(mCurrent, MenuCharacterSelectResource::kEnter);
}

void MenuCharacterSelect::Update(int32_t elapsedMs)
{
    MenuDrawObject::Update(elapsedMs);
    const float dt = float(elapsedMs) * 0.001f;
    // A row outside the entries shows entry 0, so that it is not left again and again.
    const int selected = ClampToEntries(mListBox != nullptr ? mListBox->GetSelectedItemIndex() : 0);
    if (ZORMenu::Current != nullptr && ZORMenu::Current->IsPressed(8))
    {
        mState = kAccepting;
        EnterMood(mCurrent, MenuCharacterSelectResource::kAccept);
        if (mCurrent >= 0 && mCurrent < mEntries.GetCount())
        {
            // The start time is kept on the resource, and the accepting state below reads it back
            // from there to tell when the accept is over.
            mEntries[mCurrent].mModel->mResource->mAcceptStartTime = float(GetMenuSeconds());
        }
        if (mListBox != nullptr)
        {
            mListBox->SetActive(false);
        }
    }
    else if (selected != mCurrent && mState != kAccepting && mState != kFinished)
    {
        // Once accepting or finished, a change of row no longer counts, so the accepted character
        // stays. Before that, the old character fades out first and remains current until it is
        // gone.
        EnterMood(mCurrent, MenuCharacterSelectResource::kReject);
        mState = kFadingOut;
    }
    switch (mState)
    {
        case kFadingOut:
            // The speeds are fades per second: at the default 0.6 a full fade-out takes about 1.7
            // s, at the default 4 a fade-in takes 0.25 s.
            mFade -= dt * mFadeOutSpeed;
            if (mFade < 0.0f)
            {
                mFade = 0.0f;
                mState = kFadingIn;
                // The row is read only now, so several changes during one fade-out lead straight
                // to the last. Going back to the old row does not stop the fade; the same
                // character restarts.
                mCurrent = selected;
                if (mCurrent < mEntries.GetCount())
                {
                    mEntries[mCurrent].mModel->Restart();
                }
            }
            break;
        case kFadingIn:
            mFade += dt * mFadeInSpeed;
            if (mFade >= 1.0f)
            {
                mFade = 1.0f;
                mState = kShown;
                EnterMood(mCurrent, MenuCharacterSelectResource::kIdle);
            }
            break;
        case kAccepting:
        {
            const MenuCharacterSelectResource* resource =
                mCurrent >= 0 && mCurrent < mEntries.GetCount() ? mEntries[mCurrent].mModel->mResource.Get() : nullptr;
            const float duration = resource != nullptr ? resource->mAcceptDuration : 3.0f;
            if (mFade > 0.0f)
            {
                // Over the whole duration the fade loses 0.2: in a 3 s accept about 0.067 a
                // second, so a fully shown character ends near 0.8.
                mFade -= dt * kAcceptFadeRate / duration;
            }
            const float start = resource != nullptr ? resource->mAcceptStartTime : 0.0f;
            if (float(GetMenuSeconds()) - start > duration)
            {
                mState = kFinished;
            }
            break;
        }
        default:
            break;
    }
}

// Draw calls this, so speed and angle advance once a drawn frame and not by elapsed time. The
// band's width is taken off the stick, so the push starts from zero at the band's edge instead of
// with a jump.
void MenuCharacterSelect::StepTurn(float stickX)
{
    if (stickX > kStickBand)
    {
        mTurnSpeed -= (stickX - kStickBand) * kTurnAcceleration;
    }
    else if (stickX < -kStickBand)
    {
        mTurnSpeed -= (stickX + kStickBand) * kTurnAcceleration;
    }
    else
    {
        // With the stick released, the speed and the angle both shrink, which brings the camera
        // back to its own view.
        mTurnSpeed *= kTurnDecay;
        if (mTurnAngle != 0.0f)
        {
            mTurnAngle *= kTurnDecay;
        }
    }
    mTurnSpeed = std::clamp(mTurnSpeed, -kMaxTurnSpeed, kMaxTurnSpeed);
    mTurnAngle += mTurnSpeed;
    if (mTurnAngle <= kMinTurn || mTurnAngle >= kMaxTurn)
    {
        mTurnAngle = std::clamp(mTurnAngle, kMinTurn, kMaxTurn);
        // Stopping at the limit lets the opposite push take effect at once, without first working
        // off speed gathered against the stop.
        mTurnSpeed = 0.0f;
    }
}

// An unknown name is ignored. The entry's flag is set even without a list box; the row and the
// grey of its first item follow only when the box has that row.
void MenuCharacterSelect::EnableCharacter(const String& name, bool enabled)
{
    const int entry = EntryOfName(name);
    if (entry < 0)
    {
        return;
    }
    if (entry < mEntries.GetCount())
    {
        mEntries[entry].mEnabled = enabled;
    }
    if (mListBox == nullptr || !mListBox->IsValidRow(entry))
    {
        return;
    }
    mListBox->SetItemEnabled(entry, enabled);
    if (MenuDrawObject* item = mListBox->GetItem(entry, 0); item != nullptr)
    {
        item->mColour = enabled ? Colour(0xFFFFFFFFu) : Colour(kGrey);
    }
}

bool MenuCharacterSelect::IsSelectionValid() const
{
    // A negative row counts as row 0, but one past the end is not turned into 0 as in
    // ClampToEntries: it makes the selection invalid.
    const int selected = std::max(mListBox != nullptr ? mListBox->GetSelectedItemIndex() : 0, 0);
    return selected < kCharacters && selected < mEntries.GetCount() && mEntries[selected].mEnabled;
}

void MenuCharacterSelect::Draw()
{
    ZORMenu::BlurBackdrop(1.0f);
    mCurrent = ClampToEntries(mCurrent);
    if (mEntries.GetCount() == 0)
    {
        return;
    }
    Entry& current = mEntries[mCurrent];
    Camera* camera = current.mCamera.Get() != nullptr ? current.mCamera.Get() : mDefaultCamera.Get();
    if (CameraManager* cameras = LevelCameras(); cameras != nullptr)
    {
        cameras->SetActiveCamera(camera);
    }
    if (ZORMenu::Current != nullptr)
    {
        // Without a running menu the stick keeps its last copied values, and the turn goes on from
        // them.
        std::copy(ZORMenu::Current->mPadState.mStick, ZORMenu::Current->mPadState.mStick + 4, mStick);
    }
    StepTurn(mStick[0]);

    // The orbit is put on the camera itself, which the camera manager also holds. The transform is
    // saved so that each frame turns from the original view; otherwise the turns would add up.
    const Matrix4x4 saved = camera->GetLocalTransform();
    Vector3 pivot;
    // A model without this bone has no pivot, so the camera stays where it is.
    if (current.mModel->FindBonePosition(String("Upper_Back"), pivot))
    {
        camera->SetLocalTransform(OrbitAbout(saved, pivot, mTurnAngle));
        camera->SetChanged();
    }
    for (int i = 0; i < mEntries.GetCount(); ++i)
    {
        // The models all stay in the database, so the others are hidden before the view is drawn.
        mEntries[i].mModel->SetVisible(i == mCurrent);
    }
    if (mLight.Get() != nullptr)
    {
        // A disabled character is shown under half the light and with black ambient, as a darker
        // figure.
        const float intensity = current.mEnabled ? 1.0f : 0.5f;
        mLight->mDiffuse = Colour(0xFFFFFFFFu);
        mLight->SetIntensity(intensity, 1);
        mLight->mAmbient = current.mEnabled ? Colour(0xFF808080u) : Colour(0xFF000000u);
    }
    DrawView();
    // The view has read the turned transform by now. SetChanged is called only when the orbit
    // really moved the camera.
    if (camera->GetLocalTransform() != saved)
    {
        camera->SetLocalTransform(saved);
        camera->SetChanged();
    }
    DrawMovieBands(current.mEnabled);
}

// The product reads from left to right: move the pivot to the origin, turn about z, move back. A
// camera at (3, 0, 1) about the pivot (1, 0, 1) ends at (-1, 0, 1) after half a turn, so distance
// and height are kept.
Matrix4x4 MenuCharacterSelect::OrbitAbout(const Matrix4x4& camera, const Vector3& pivot, float angle)
{
    Matrix4x4 away = Matrix4x4::Identity;
    away.SetTranslation(Vector3(-pivot.x, -pivot.y, -pivot.z));
    Matrix4x4 turn = Matrix4x4::Identity;
    turn.SetRotationZ(angle);
    Matrix4x4 back = Matrix4x4::Identity;
    back.SetTranslation(pivot);
    return camera * away * turn * back;
}

// The movie is the veil, so its opacity runs against the fade: 1 gives 0 and 0 gives 255. For a
// disabled character it never drops below 64, and a fade of 0.5 gives about 160 instead of 127.5;
// the cap catches 255.25 at fade 0.
float MenuCharacterSelect::GetMovieAlpha(float fade, bool enabled)
{
    const float alpha = (1.0f - std::clamp(fade, 0.0f, 1.0f)) * 255.0f;
    return enabled ? alpha : std::min(255.0f, 3.0f * alpha / 4.0f + 64.0f);
}

void MenuCharacterSelect::DrawMovieBands(bool enabled)
{
    ZORMenu* menu = ZORMenu::Current;
    if (menu == nullptr || menu->mBackgroundMovie == nullptr || menu->mMovieTarget == nullptr)
    {
        return;
    }
    // The view drew over the picture's memory: the present picture is uploaded again.
    const MoviePlayer::DisplayHook previous = MoviePlayer::SetDisplayHook(&MoviePicture::CallUploadFromFrame);
    (void)menu->mBackgroundMovie->Update(MovieFrameBuffer{menu->mMovieTarget->mGsBlock}, true);
    (void)MoviePlayer::SetDisplayHook(previous);
    // Without a decoded picture there is nothing to lay over the view, and the model stays
    // uncovered.
    if (menu->mBackgroundMovie->GetPicturePacket() == nullptr)
    {
        return;
    }
    const float lines = float(menu->mBackgroundMovie->GetHeight());
    const float across = float(menu->mBackgroundMovie->GetWidth());
    // The band edges are given in 512 units and scaled to the movie's width: for a movie 640 wide
    // the scale is 1.25, and the edge at 100 falls at 125.
    const float scale = across / kScreenUnits;
    BlitSource source;
    source.mTarget = menu->mMovieTarget.get();
    RenderTarget* frame = ScreenPass::GetFrameBuffer(0);
    const auto band = [&](float x0, float x1, float alpha)
    {
        const uint8_t a = Colour::SaturateByte(alpha);
        // Source and target are the same rectangle, so the bands join without a seam or a shift in
        // the picture. A full alpha is copied, with no need for blending.
        ScreenPass::Blit(source, TexelRect{x0 * scale, 0.0f, x1 * scale, lines}, frame,
                         TexelRect{x0 * scale, 0.0f, x1 * scale, lines},
                         a == 255 ? BlitBlend::Copy : BlitBlend::FixedMix, Colour(255, 255, 255, a));
    };
    const float faded = GetMovieAlpha(mFade, enabled);
    ++mMovieBandDraws;
    band(0.0f, kOpaqueEdge, 255.0f);
    const float step = (kGradientEdge - kOpaqueEdge) / float(kGradientStrips);
    for (int strip = 0; strip < kGradientStrips; ++strip)
    {
        // Each strip takes the opacity of its middle. With the character fully shown and enabled
        // (faded is 0), the eight 25-unit strips go from about 239 down to 16.
        const float t = (float(strip) + 0.5f) / float(kGradientStrips);
        band(kOpaqueEdge + step * float(strip), kOpaqueEdge + step * float(strip + 1), 255.0f + (faded - 255.0f) * t);
    }
    // A fully faded movie is left out of the last band, where the character then stands uncovered.
    if (faded > 0.0f)
    {
        band(kGradientEdge, kScreenUnits, faded);
    }
}

// Draw has already returned on an empty list and put mCurrent in range, so the entry is indexed
// without a test here.
void MenuCharacterSelect::DrawView()
{
    HwRenderer* renderer = HwRenderer::Get();
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (renderer == nullptr || !renderer->IsInitialised() || database == nullptr)
    {
        return;
    }
    Camera* camera =
        mEntries[mCurrent].mCamera.Get() != nullptr ? mEntries[mCurrent].mCamera.Get() : mDefaultCamera.Get();
    GameViewWorld world;
    world.mDatabase = database;
    world.mLighting =
        static_cast<LightingManager*>(database->FindManagerOfClass(&LightingManager::StaticClassDescriptor));
    GameViewCamera view;
    // This picks up the orbit that Draw has put on the camera, so the view has to be filled before
    // Draw restores the transform.
    view.mTransform = camera->GetWorldTransform();
    view.mFieldOfView = camera->mFieldOfView;
    view.mNear = camera->mNearPlane;
    view.mFar = camera->mFarPlane;
    const IntRect target = renderer->GetRenderTargetRect();
    MsgUpdate frame;
    // The menu's clock drives the view, with its milliseconds turned into seconds. Without a menu
    // the message keeps its initial values.
    if (ZORMenu::Current != nullptr)
    {
        frame.mCounter = int32_t(ZORMenu::Current->mClock.mFrameCount);
        frame.mDelta = float(ZORMenu::Current->mClock.mDelta) * 0.001f;
    }
    GameView gameView;
    renderer->SetViewport(target);
    renderer->Clear(1, 0xFF000000u, 1, 1.0f);
    gameView.Prepare(frame, view, target, world);
    gameView.SetCamera(target);
    gameView.DrawWorld(world);
    MenuCharacterSelectModel* model = mEntries[mCurrent].mModel.Get();
    // Draw has set the visibility just before, and the model is drawn after the world, into the
    // same view.
    if (model->IsVisible())
    {
        // The view draws no world walk that would light the model on its way: it takes the view's lights itself.
        if (world.mLighting != nullptr)
        {
            world.mLighting->LightDrawable(model);
        }
        model->Draw(&gameView.GetRenderView());
    }
    LightingManager::ResetStatistics();
    // The menu's own drawing goes on in screen space.
    renderer->ResetRenderState();
    // The menu items drawn after this expect the screen camera, not the one the view has set.
    renderer->SetCamera(kCameraScreen);
}
