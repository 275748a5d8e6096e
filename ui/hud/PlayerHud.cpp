/*
 * Draws one player's HUD over a first-person view and ages its timers, hits, notices and texts as
 * it goes. Draw works out sizes and anchors, then DrawElements runs the steps in a fixed order
 * inside a SavedCamera, which puts the view's camera back. Pictures go through sprite batches that
 * SetUp has to give a capacity before the first quad; text is queued with AddText and flushed by
 * DrawTexts. Attach has to come before drawing, and after Detach both Draw and RequestResources do
 * nothing. The hooks wrap the same calls for callers that hold a plain CoreObject.
 */
#include "ui/hud/PlayerHud.h"

#include "core/object/GlobalContext.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/actor/Actor.h"
#include "entity/services/PlayerHudService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "entity/view/PlayableCharacter.h"
#include "game/system/GameSystem.h"
#include "render/core/HwRenderer.h"
#include "render/core/HwTexture.h"
#include "render/core/RenderTarget.h"
#include "render/material/Material.h"
#include "render/text/Font.h"
#include "render/texture/AnimatedTexture.h"
#include "ui/hud/HeadSet.h"
#include "weapons/WeaponFunctionInstance.h"
#include "weapons/WeaponFunctionResource.h"

#include <algorithm>
#include <cmath>

DROVMARK_DEFINE_CLASS(PlayerHud, CoreObject) {}

namespace
{
PlayerHud::TextSink gTextSink = nullptr;

// The base lines of the three anchors.
constexpr int kAnchorModes[3] = {kAdjustTop, kAdjustCentre, kAdjustBottom};
// The notices' style.
constexpr int kNoticeStyle = 2;
// The one prompt the game asks for: an action is available.
constexpr int32_t kActionPrompt = 1;
constexpr float kTextDepth = 0.5f;
// The view mode in which the scope's overlay replaces the crosshair.
constexpr int32_t kScopeZoom = 2;
// A streaming importance that needs the resource unconditionally.
constexpr uint32_t kNeededNow = 61440;

// The game system's default font while a renderer runs to draw with it (the database's when no game system runs, as
// in the tools), its render state applied; null without a renderer.
Counted<Font> DrawingFont()
{
    HwRenderer* renderer = HwRenderer::Get();
    if (renderer == nullptr || !renderer->IsInitialised())
    {
        return nullptr;
    }
    GameSystem* application = GetApplication();
    Counted<Font> font = application != nullptr                ? MakeCounted(application->GetDefaultFont())
                         : gGlobalContext.mDatabase != nullptr ? Font::GetDefaultFont(gGlobalContext.mDatabase)
                                                               : nullptr;
    // The font's layer is applied here, once for everything the caller then draws; a null font
    // leaves the blend mode alone.
    if (font)
    {
        renderer->ApplyBlendMode(font->GetLayer());
    }
    return font;
}

// The renderer's camera and matrices as the view left them; the HUD draws in the screen camera between.
class SavedCamera
{
public:
    // Switches to the screen camera for the object's lifetime. Without an initialised renderer
    // nothing is read, and mMode stays kCameraScreen, so the destructor has nothing to restore.
    SavedCamera()
    {
        if (mRenderer != nullptr && mRenderer->IsInitialised())
        {
            mMode = mRenderer->GetCameraMode();
            mProjection = mRenderer->GetProjection();
            mView = mRenderer->GetView();
            mRenderer->ResetRenderState();
            mRenderer->SetCamera(kCameraScreen);
        }
    }
    ~SavedCamera()
    {
        // A view that was already in the screen camera is left as it is. Otherwise the mode goes
        // back first and the saved matrices after it, so that they are the last ones set.
        if (mRenderer != nullptr && mRenderer->IsInitialised() && mMode != kCameraScreen)
        {
            mRenderer->SetCamera(mMode);
            mRenderer->SetProjectionMatrix(mProjection);
            mRenderer->SetViewMatrix(mView);
        }
    }
    SavedCamera(const SavedCamera&) = delete;
    SavedCamera& operator=(const SavedCamera&) = delete;

private:
    HwRenderer* mRenderer = HwRenderer::Get();
    int32_t mMode = kCameraScreen;
    Matrix4x4 mProjection;
    Matrix4x4 mView;
};
} // namespace

PlayerHud::PlayerHud()
{
    const struct
    {
        HudSpriteBatch* mBatch;
        const char* mName;
    } batches[] = {{&mPartsBatch, "Parts"},       {&mIconsBatch, "Icons"},     {&mCrosshairBatch, "Crosshair"},
                   {&mTutorialBatch, "Tutorial"}, {&mMessageBatch, "Message"}, {&mWeaponIconBatch, "Weapon icon"},
                   {&mBandsBatch, "Hit overlay"}};
    // The seven batches share one flag, so an overflow in any of them is reported once for the
    // whole HUD.
    for (const auto& batch : batches)
    {
        batch.mBatch->mName = batch.mName;
        batch.mBatch->SetOverflowFlag(&mOverflowSaid);
    }
}

PlayerHud::TextSink PlayerHud::SetTextSink(TextSink sink)
{
    const TextSink previous = gTextSink;
    gTextSink = sink;
    return previous;
}

PlayerHud* PlayerHud::Create(Counted<PlayerHud>& holder, FirstPerson* view, HudState* state)
{
    // A HUD is made only for an empty holder; an existing one keeps its timers and notices and is
    // just pointed at the new view and state.
    if (!holder)
    {
        holder.Reset(new PlayerHud());
        holder->Reset();
    }
    holder->Attach(view, state);
    return holder.Get();
}

void PlayerHud::ReleaseHud(Counted<PlayerHud>& holder)
{
    if (holder)
    {
        // Detached before the reference goes, because another holder may keep the object alive,
        // and it must not go on using the view.
        holder->Detach();
        holder.Reset();
    }
}

void PlayerHud::SetFade(PlayerHud* holder, float fade)
{
    if (holder != nullptr)
    {
        holder->mFade = fade;
    }
}

// Clears the running state but neither the view nor the bound textures; mNeedsSetup is left alone,
// so SetUp does not run again because of it.
void PlayerHud::Reset()
{
    std::fill(std::begin(mDamageTimers), std::end(mDamageTimers), 0.0f);
    mHitFlashMs = 0;
    mShownClip = 0;
    mShownSpare = 0;
    mReloadBlend = 0.0f;
    mPromptFlash = 0;
    mCheckpointTimer = 0.0f;
    mWeaponIconTimer = 0.0f;
    mNotices.Clear(false);
}

void PlayerHud::Attach(FirstPerson* view, HudState* state)
{
    mFirstPerson = view;
    mHudState = state;
}

// Drops the two pointers that Draw tests, along with the notices, texts, hints and pickup message,
// so none of those carry over to the next Attach. The timers and the batches stay as they are.
void PlayerHud::Detach()
{
    mFirstPerson = nullptr;
    mHudState = nullptr;
    mNotices.Clear(false);
    mTextList.Clear(false);
    mHintQueue.Clear(false);
    mTutorialTypeface.Reset();
    mPickupMessage = HudPickupMessage();
}

Colour PlayerHud::FadeColour(const Colour& colour) const
{
    Colour faded = colour;
    // Scales the colour's own alpha: 200 at a fade of 0.25 becomes 150, and a fade of 1 or more
    // gives 0.
    faded.SetAlpha(uint8_t(float(colour.GetAlpha()) * std::clamp(1.0f - mFade, 0.0f, 1.0f)));
    return faded;
}

void PlayerHud::AddText(const HudText& text)
{
    mTextList.Add(text);
}

const HudAnchor& PlayerHud::GetAnchor(int adjust) const
{
    // Out-of-range values take the nearest anchor. The index is the adjust constant itself, so
    // kAnchorModes has to list the modes in the order of their values.
    return mAnchors[std::clamp(adjust, 0, 2)];
}

void PlayerHud::SetUp()
{
    // The character of the first frame gives the textures for good: a later change of character keeps them.
    const PlayableCharacter* character = mFirstPerson->GetPlayableCharacter();
    mHitOverlay = character != nullptr ? character->GetHitOverlay() : nullptr;
    mPartsBatch.SetTexture(character != nullptr ? character->GetHudParts() : nullptr, kPartsCapacity);
    mIconsBatch.SetTexture(character != nullptr ? character->GetHudIcons() : nullptr, kIconsCapacity);
    // No texture yet: the crosshair binds its own at each draw with the overload that keeps this
    // capacity.
    mCrosshairBatch.SetTexture(nullptr, kCrosshairCapacity);
    SetUpTutorial();
    mMessageBatch.SetTexture(nullptr, kMessageCapacity);
    mWeaponIconBatch.SetTexture(nullptr, kWeaponIconCapacity);
    // Sixteen vertices are four quads, one for each damage band.
    mBandsBatch.SetTexture(mHitOverlay, 16);
    std::fill(std::begin(mDamageTimers), std::end(mDamageTimers), 0.0f);
    mNeedsSetup = false;
}

void PlayerHud::Draw(PlayerHud* holder, const PlayerHudFrame& frame)
{
    if (holder == nullptr || holder->mFirstPerson == nullptr || holder->mHudState == nullptr)
    {
        return;
    }
    const Entity* owner = holder->mFirstPerson->GetOwner();
    // A dead or missing owner stops the whole frame, so timers, notices and queued texts stand
    // still as well as not being drawn.
    if (owner == nullptr || !owner->IsAlive())
    {
        return;
    }
    if (holder->mNeedsSetup)
    {
        holder->SetUp();
    }
    UpdateMenuScreenScale();
    for (int i = 0; i < 3; ++i)
    {
        holder->mAnchors[i] = GetMenuScreenTransform(kAnchorModes[i]);
    }
    holder->mViewWidth = frame.mViewportWidth;
    // Only the height is divided, since the anchored quads scale y and leave x alone: 480 pixels
    // at a scale of 1.5 give 320 HUD units.
    holder->mViewHeight = frame.mViewportHeight / MenuScreenScale;
    holder->mHalfWidth = holder->mViewWidth * 0.5f;
    holder->mHalfHeight = holder->mViewHeight * 0.5f;
    // The whole HUD follows the view's aim offset (normalised screen units, y down).
    const Vector2& aim = holder->mHudState->mScreenOffset;
    // The offset counts in halves of the viewport: aim.x 0.1 on a 640 wide view moves the batches
    // by 32 pixels.
    HudSpriteBatch::SetDrawOffset(aim.x * frame.mViewportWidth * 0.5f, aim.y * frame.mViewportHeight * 0.5f);
    {
        const SavedCamera saved;
        holder->DrawElements(frame);
    }
    // The offset applies to all batches, so it is cleared to keep later ones from being moved.
    HudSpriteBatch::SetDrawOffset(0.0f, 0.0f);
}

void PlayerHud::DrawElements(const PlayerHudFrame& frame)
{
    HudState& state = *mHudState;
    const float bottom = mViewHeight - 16.0f;
    WeaponFunctionService* primary = mFirstPerson->GetFireMode(0);
    if (primary != nullptr && state.mCanFire != 0 && state.mViewModeCode != kScopeZoom)
    {
        DrawCrosshair(*primary);
    }
    DrawPrompt(bottom);
    UpdatePickupMessage(frame.mTimeStep);
    // The view writes no shown-icon event; a weapon pickup at hand asks for the prompt.
    const HudState::WeaponPickupNotice& weaponPickup = state.mWeaponPickupNotices[0];
    UpdateIconMessage(nullptr, weaponPickup.mPresent != 0 ? RttiCast<Texture>(weaponPickup.mPickup.Get()) : nullptr,
                      frame.mTimeStep);
    DrawCheckpointNotice(frame.mTimeStep);
    TakeHits();
    DrawDamageBands(frame);
    UpdateReloadBlend(frame.mTimeStep);
    if (!state.mReceivedHits.IsEmpty())
    {
        mHitFlashMs = kHitFlashMs;
    }
    mPartsBatch.Begin();
    DrawPanels(bottom, frame.mTimeStep);
    if (HeadSet& headset = GetHeadSet(); headset.IsPresent())
    {
        headset.DrawIndicator(Vector2(134.0f, 399.0f));
    }
    mPartsBatch.End();
    UpdateNotices(frame);
    // Flushes the texts queued so far this frame; one added after this point waits for the next
    // frame.
    DrawTexts();
    if (state.mFrameFlag2 != 0)
    {
        DrawScorePanel(frame);
    }
    for (float& timer : mDamageTimers)
    {
        // Aged after drawing, so a band set by a new hit is drawn once at its full time before it
        // starts to run down.
        timer = std::clamp(timer - frame.mTimeStep, 0.0f, kMaxDamageTime);
    }
    mHitFlashMs = std::max(mHitFlashMs - frame.mTimeStepMs, 0);
    DrawTutorialHint(frame);
}

Colour PlayerHud::CrosshairColour(int32_t targetCode) const
{
    const Colour colour = targetCode == 1   ? Colour(255, 0, 0)
                          : targetCode == 2 ? Colour(0, 255, 0)
                                            : Colour(255, 255, 255);
    return FadeColour(colour);
}

void PlayerHud::DrawCrosshair(WeaponFunctionService& primary)
{
    auto* instance = RttiCast<WeaponFunctionInstance>(&primary);
    const WeaponFunctionResource* resource = instance != nullptr ? instance->GetResource() : nullptr;
    if (resource == nullptr)
    {
        return;
    }
    Material* layers[2] = {};
    const Entity* owner = mFirstPerson->GetOwner();
    resource->GetCrosshairs(owner != nullptr ? owner->GetFlags() : 0, layers[0], layers[1]);
    DrawCrosshairLayers(layers, resource->mLockTime, instance->IsTriggerPressed() ? instance->GetTriggerTime() : 0.0f);
}

void PlayerHud::DrawCrosshairLayers(Material* const (&layers)[2], float lockTime, float held)
{
    const Colour colour = CrosshairColour(mHudState->mAimResult);
    for (Material* material : layers)
    {
        // Only a material's first layer is used; a null material, one without layers or a layer
        // without a texture is passed over.
        Texture* texture =
            material != nullptr && material->GetLayerCount() != 0 ? material->GetLayer(0).GetTexture() : nullptr;
        if (texture == nullptr)
        {
            continue;
        }
        // The lock-on crosshair shows how long the trigger has been held as a frame of its animation, which then
        // does not run by itself.
        if (auto* animated = RttiCast<AnimatedTexture>(texture); animated != nullptr && lockTime > 0.0f)
        {
            const float length = animated->GetTotalDuration();
            // Wraps after each full lock time: held 3 s with a lock time of 2 s is 0.5, which sets
            // a 1 s animation's clock to 0.5.
            const float progress = std::fmod(held / lockTime, 1.0f);
            animated->mSpeed = 0.0f;
            // A zero-length animation takes clock 0, as fmod by zero would give NaN.
            animated->SetClock(length > 0.0f ? std::fmod(progress * length, length) : 0.0f);
        }
        // A batch holds one texture, so each layer is begun, filled and ended by itself; the
        // second is drawn after the first.
        mCrosshairBatch.SetTexture(texture);
        const HwTexture* pixels = texture->GetHwTexture();
        const float w = pixels != nullptr ? float(pixels->GetWidth()) : 0.0f;
        const float h = pixels != nullptr ? float(pixels->GetHeight()) : 0.0f;
        mCrosshairBatch.Begin();
        mCrosshairBatch.AddQuad(
            {0.0f, 0.0f, 1.0f, 1.0f},
            {mHalfWidth - w * 0.5f, mHalfHeight - h * 0.5f, mHalfWidth + w * 0.5f, mHalfHeight + h * 0.5f},
            GetAnchor(kAdjustCentre), colour);
        mCrosshairBatch.End();
    }
}

void PlayerHud::DrawPrompt(float bottom)
{
    // Rises towards full while an action is offered, halving away once it is not.
    mPromptFlash = mHudState->mActionPrompt == kActionPrompt ? (mPromptFlash + 255) / 2 : mPromptFlash / 2;
    // The steps are per frame, not per second: from 0 the value goes 127, 191, 223 and settles at
    // 254; once the offer ends it goes 127, 63, 31 and on down to 0.
    if (mPromptFlash <= 0)
    {
        return;
    }
    mIconsBatch.Begin();
    const float top = bottom - 33.0f;
    mIconsBatch.AddQuad(mIconsBatch.TexelRect(16, 0, 33, 39),
                        {mHalfWidth - 16.0f, top - 39.0f, mHalfWidth + 17.0f, top}, GetAnchor(kAdjustCentre),
                        FadeColour(Colour(255, 255, 255, uint8_t(mPromptFlash))));
    mIconsBatch.End();
}

void PlayerHud::DrawCheckpointNotice(float dt)
{
    if (mHudState->mFrameFlag != 0)
    {
        // Each frame with the flag set restarts the full time, so the notice only runs down once
        // the flag is clear.
        mCheckpointTimer = kCheckpointTime;
    }
    if (mCheckpointTimer <= 0.0f)
    {
        return;
    }
    // Fully shown for its first second, fading out over the next.
    mCheckpointTimer -= dt;
    const PlayableCharacter* character = mFirstPerson->GetPlayableCharacter();
    const Font* font = character != nullptr ? character->GetHudFont() : nullptr;
    const float lineHeight = font != nullptr ? font->GetGlyphs().mLineHeight : 0.0f;
    const HudAnchor& anchor = GetAnchor(kAdjustCentre);
    // The time left is the opacity during the last second: 0.5 s left gives 127. A step past zero
    // clamps to 0 rather than giving a negative value.
    const uint8_t alpha = uint8_t(std::clamp(mCheckpointTimer, 0.0f, 1.0f) * 255.0f);
    // AddText only queues; DrawTexts draws it later in the same frame. The y is anchored here
    // because DrawTexts uses positions as given, and the line is raised by half its height from
    // 155.
    AddText({String("CheckPoint"), FadeColour(Colour(255, 255, 255, alpha)), 256.0f,
             (155.0f - lineHeight * 0.5f) * anchor.mScale + anchor.mOffset, 0});
}

void PlayerHud::TakeHits()
{
    const Array<HitInfo>& hits = mHudState->mReceivedHits;
    // Compared with an angle in degrees below, so a hit within half the view's width lights the
    // front band.
    const float halfView = mFirstPerson->GetCameraFieldOfView() * mFirstPerson->GetCameraAspect() * 0.5f;
    for (int i = hits.GetCount() - 1; i >= 0; --i)
    {
        const HitInfo& hit = hits[i];
        Entity* victim = hit.mVictim.Get();
        // Positions go into the victim's own space, so the angle is measured from where it faces;
        // without a victim they stay in world space.
        const Matrix4x4 local = victim != nullptr ? victim->GetInverseWorldTransform() : Matrix4x4::Identity;
        // From the attacker when another entity struck, else along the hit's own direction.
        Entity* attacker = hit.mAttacker.Get();
        const Vector3 d = attacker != nullptr && attacker != victim
                              ? local.TransformPoint(attacker->GetWorldTransform().GetTranslation())
                              : local.TransformDirection(hit.mDirection);
        // Degrees from local +y, negative towards +x. With a half view of 40, d (1, 0) gives -90
        // and the right band, while d (0, -1) has a size of 180 and gives the back band.
        const float angle = -std::atan2(d.x, d.y) * 57.2958f;
        const float size = std::fabs(angle);
        const int band = size < halfView ? kBandFront
                         : size < 160.0f ? (angle >= 0.0f ? kBandLeft : kBandRight)
                                         : kBandBack;
        mDamageTimers[band] = kMaxDamageTime;
    }
}

void PlayerHud::DrawDamageBands(const PlayerHudFrame& frame)
{
    float sum = 0.0f;
    for (float timer : mDamageTimers)
    {
        // The timers never go below 0, so a sum of about 0 means that no band is lit and the batch
        // can be skipped.
        sum += timer;
    }
    if (std::fabs(sum) < 1e-24f)
    {
        return;
    }
    const float w = frame.mViewportWidth;
    const float h = frame.mViewportHeight;
    const float thick = h * 0.25f;
    // Each band shows the overlay with its top edge towards the screen's edge it lights.
    const struct
    {
        // Indexed like mDamageTimers: top, right, bottom, left. The texture corners follow
        // AddTexturedQuad's order, and v is 0 along the outer edge, which for the right band is
        // x1.
        HudRect mScreen;
        Vector2 mUv[4];
    } bands[4] = {
        {{0.0f, 0.0f, w, thick}, {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}}},
        {{w - thick, 0.0f, w, h}, {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}}},
        {{0.0f, h - thick, w, h}, {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}}},
        {{0.0f, 0.0f, thick, h}, {{1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}},
    };
    mBandsBatch.Begin();
    for (int band = 0; band < 4; ++band)
    {
        const float timer = mDamageTimers[band];
        if (timer > 0.0f)
        {
            // Opaque for the first half second, fading over the last; the HUD's fade leaves the bands alone.
            const Colour colour(255, 255, 255, uint8_t(std::min(timer, 1.0f) * 255.0f));
            mBandsBatch.AddTexturedQuad(bands[band].mScreen, bands[band].mUv, colour);
        }
    }
    mBandsBatch.End();
}

void PlayerHud::UpdateNotices(const PlayerHudFrame& frame)
{
    Array<HudState::Notification>& posted = mHudState->mNotifications;
    for (const HudState::Notification& entry : posted)
    {
        const GameNotice notice(entry.mText, entry.mValues[0], entry.mValues[1], entry.mValues[2], kNoticeStyle);
        bool replaced = false;
        for (GameNotice& held : mNotices)
        {
            if (held.mText == notice.mText)
            {
                // The same text posted again restarts the notice in its place, keeping its line,
                // instead of stacking a second copy.
                held = notice;
                replaced = true;
                break;
            }
        }
        if (!replaced)
        {
            mNotices.Add(notice);
        }
    }
    // Emptied once taken over, or the same notices would restart every frame.
    posted.Clear(true);
    for (int i = 0; i < mNotices.GetCount();)
    {
        if (mNotices[i].Update(frame.mGameTimeStep))
        {
            ++i;
        }
        else
        {
            // The next notice moves into slot i, so the index stays; the ones after it each move
            // up a line.
            mNotices.RemoveAt(i);
        }
    }
    for (int i = 0; i < mNotices.GetCount(); ++i)
    {
        // The notices keep their own colour: white, its opacity their phase's.
        HudText line{mNotices[i].mText, Colour(255, 255, 255, uint8_t(mNotices[i].GetAlpha() * 255.0f)), mHalfWidth,
                     mHalfHeight + float(i), 2};
        if (gTextSink != nullptr)
        {
            gTextSink(line);
        }
    }
    if (mNotices.IsEmpty())
    {
        return;
    }
    if (const Counted<Font> font = DrawingFont())
    {
        for (int i = 0; i < mNotices.GetCount(); ++i)
        {
            mNotices[i].Draw(*font, mHalfWidth, mHalfHeight, i, 2);
        }
    }
}

void PlayerHud::DrawTexts()
{
    const Counted<Font> font = mTextList.IsEmpty() ? nullptr : DrawingFont();
    for (const HudText& text : mTextList)
    {
        // A text left at the origin was never placed.
        if (text.mText.GetLength() == 0 || (text.mX == 0.0f && text.mY == 0.0f))
        {
            continue;
        }
        if (gTextSink != nullptr)
        {
            gTextSink(text);
        }
        if (font)
        {
            const FontGlyphs& glyphs = font->GetGlyphs();
            const float width = Font::GetTextWidth(glyphs, text.mText, true);
            // Align 0 moves the text left by half its width, 1 leaves it and 2 moves it right: a
            // width of 100 at x 256 gives 206, 256 or 306.
            const float x = text.mX + float(text.mAlign - 1) * width * 0.5f;
            Font::DrawText(text.mText.GetText(), glyphs, text.mColour, true, x, text.mY, kTextDepth,
                           MenuTextScale * glyphs.mLineHeight);
        }
    }
    // The list lasts one frame, so a text that should stay has to be added again for each frame.
    mTextList.Clear(true);
}

namespace
{
// The holder the hooks pass round is the HUD itself.
PlayerHud* AsHud(CoreObject* object)
{
    return RttiCast<PlayerHud>(object);
}
} // namespace

CoreObject* CreatePlayerHudHook(int /*player*/, FirstPerson& view)
{
    // A view that has a HUD keeps it; the entry's counted holder takes the new one's first reference.
    PlayerHud* hud = AsHud(view.GetPlayerHud());
    if (hud == nullptr)
    {
        hud = new PlayerHud();
        hud->Reset();
    }
    hud->Attach(&view, view.GetHudState());
    return hud;
}

void ReleasePlayerHudHook(CoreObject* hud)
{
    if (PlayerHud* held = AsHud(hud))
    {
        // Only detaches: no reference is dropped here, and Draw does nothing until the next
        // Attach.
        held->Detach();
    }
}

namespace
{
// The first-person views reach their HUD's textures through this.
class PlayerHudStreaming final : public PlayerHudService
{
public:
    void RequestResources(CoreObject* hud, StreamingRequest* request) override
    {
        if (PlayerHud* held = AsHud(hud))
        {
            held->RequestResources(request);
        }
    }
};
} // namespace

PlayerHudService& GetPlayerHudStreaming()
{
    static PlayerHudStreaming streaming;
    return streaming;
}

void PlayerHud::RequestResources(StreamingRequest* request)
{
    if (request == nullptr || mFirstPerson == nullptr)
    {
        return;
    }
    // Everything the HUD draws is needed at once, wherever the view stands.
    const uint32_t importance = request->mImportance;
    const uint16_t priority = request->mPriority;
    request->mImportance = kNeededNow;
    request->mPriority = 0;
    if (const PlayableCharacter* character = mFirstPerson->GetPlayableCharacter())
    {
        for (Texture* texture : {character->GetHudParts(), character->GetHudIcons(), character->GetAmmoIcons(),
                                 character->GetHitOverlay(), character->GetTutorial()})
        {
            if (texture != nullptr)
            {
                request->Submit(texture);
            }
        }
    }
    for (int index = 0; index < 2; ++index)
    {
        auto* instance = RttiCast<WeaponFunctionInstance>(mFirstPerson->GetFireMode(index));
        const WeaponFunctionResource* resource = instance != nullptr ? instance->GetResource() : nullptr;
        if (resource == nullptr)
        {
            continue;
        }
        if (Texture* icon = resource->mLargeIcon.Get())
        {
            request->Submit(icon);
        }
        const Entity* owner = mFirstPerson->GetOwner();
        Material* layers[2] = {};
        // Chosen by the owner's flags in the same way as in DrawCrosshair; the two have to agree,
        // or the crosshair drawn would not be the one requested.
        resource->GetCrosshairs(owner != nullptr ? owner->GetFlags() : 0, layers[0], layers[1]);
        for (Material* material : layers)
        {
            Texture* texture =
                material != nullptr && material->GetLayerCount() != 0 ? material->GetLayer(0).GetTexture() : nullptr;
            if (texture != nullptr)
            {
                request->Submit(texture);
            }
        }
    }
    // The caller's own values go back, so the request can carry on with other resources; the early
    // return above comes before they are changed.
    request->mImportance = importance;
    request->mPriority = priority;
}

void DrawPlayerHudHook(CoreObject* hud, float dt)
{
    PlayerHudFrame frame;
    if (const HwRenderer* renderer = HwRenderer::Get())
    {
        const IntRect& viewport = renderer->GetViewport();
        frame.mViewportWidth = float(viewport.mX1 - viewport.mX0);
        frame.mViewportHeight = float(viewport.mY1 - viewport.mY0);
    }
    frame.mTimeStep = dt;
    // Truncated to whole milliseconds: a step of 1/60 s counts as 16.
    frame.mTimeStepMs = int(dt * 1000.0f);
    frame.mGameTimeStep = dt;
    PlayerHud::Draw(AsHud(hud), frame);
}
