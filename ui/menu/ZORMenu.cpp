/*
 * Runs a menu set from loading to teardown. Begin installs a fresh global context and object
 * database, loads the set's script and objects and calls the script's OnInit. RunFrame reads the
 * input, calls the current page's update function, updates and draws the shown widgets and asks
 * the script whether it is finished. End takes everything down and restores the caller's context.
 * Scripts build pages through the Add methods, which share mStyle, and change pages with
 * SwitchToMenu. Page switches and fades run frames of their own before they return, so frames can
 * nest inside a script call.
 */
#include "ui/menu/ZORMenu.h"

#include "base/containers/TextUtilities.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/PadDevice.h"
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/script/CoreScript.h"
#include "core/streaming/StreamingManager.h"
#include "entity/control/PadKeys.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/input/PadManager.h"
#include "game/script/DrovMarkScript.h"
#include "game/script/ScriptInterface.h"
#include "game/system/GameSystem.h"
#include "game/system/LumpLoader.h"
#include "game/text/QJLocalizer.h"
#include "render/RenderPass.h"
#include "render/core/HwLayer.h"
#include "render/core/HwRenderer.h"
#include "render/core/RenderTarget.h"
#include "render/screen/Draw2D.h"
#include "render/texture/Texture.h"
#include "sound/UsbKeyboard.h"
#include "sound/movie/MoviePlayer.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/MenuAttributeEdit.h"
#include "ui/menu/MenuAttributeSlider.h"
#include "ui/menu/MenuCharacterSelect.h"
#include "ui/menu/MenuChatControl.h"
#include "ui/menu/MenuControllerConfig.h"
#include "ui/menu/MenuControllerOption.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/MenuMapSelect.h"
#include "ui/menu/MenuSelection.h"
#include "ui/menu/MenuTextField.h"
#include "ui/screen/MenuScreen.h"
#include "ui/text/GameStyledTextParser.h"
#include "ui/widgets/MenuCenterScreen.h"
#include "ui/widgets/MenuDrawObject.h"
#include "ui/widgets/MenuHeaderFooter.h"
#include "ui/widgets/MenuImage.h"
#include "ui/widgets/MenuRectangle.h"
#include "ui/widgets/MenuText.h"

#include <algorithm>
#include <utility>

namespace
{

constexpr const char* kReportCategory = "Menu";
// Widgets that enter or leave with a page switch take this long.
constexpr float kPageTransitionSeconds = 0.15f;
// A fade of the whole picture takes a quarter of a second.
constexpr float kFadeRate = 4.0f;

// The pad key and the keyboard usages of each slot.
constexpr int32_t kSlotPadKeys[ZORMenu::kKeySlots] = {
    PadKeys::kLeft,  PadKeys::kRight,  PadKeys::kUp,    PadKeys::kDown,   PadKeys::kConfirm, PadKeys::kCancel,
    PadKeys::kStart, PadKeys::kSelect, PadKeys::kCross, PadKeys::kSquare, PadKeys::kCircle,  PadKeys::kTriangle,
};
struct KeyboardSlot
{
    int32_t mUsage;
    int mSlot;
};
// Slots 0 to 5 have keyboard keys, and the later slots answer to the pad alone. Usages 41 and 42
// share slot 5, so either one cancels.
constexpr KeyboardSlot kKeyboardSlots[] = {{40, 4}, {41, 5}, {42, 5}, {79, 1}, {80, 0}, {81, 3}, {82, 2}};
constexpr int32_t kDebugTextUsage = 22;

ControllerDevice* gPadOverride = nullptr;
KeyboardDevice* gKeyboardOverride = nullptr;
bool gInputOverridden = false;

ControllerDevice* MenuPad()
{
    return gInputOverridden ? gPadOverride : PadManager::GetInstance().GetPad(0);
}

KeyboardDevice* MenuKeyboard()
{
    return gInputOverridden ? gKeyboardOverride : PadManager::GetInstance().GetKeyboard();
}

// No host object counts as running, so the loops then end by their own condition or by the script.
bool HostRunning()
{
    return gSystem == nullptr || gSystem->IsRunning();
}

bool IsSlot(int slot)
{
    return slot >= 0 && slot < ZORMenu::kKeySlots;
}

// Makes the set's resources resident before the first frame, so that no frame waits for the disc. Sounds that are
// still missing do not hold the menu back.
void PrepareResources(const Array<Counted<CoreObject>>& objects)
{
    StreamingManager* streaming = gGlobalContext.mStreamingManager;
    if (streaming == nullptr)
    {
        return;
    }
    streaming->BeginPrestream();
    for (const Counted<CoreObject>& object : objects)
    {
        if (Resource* resource = RttiCast<Resource>(object.Get()))
        {
            streaming->AddRequest(resource, 0, 0);
        }
    }
    // The loop below blocks until Finish reports true, so the set's script does not start before
    // the requests are dealt with.
    streaming->SetWaiting();
    while (!streaming->Finish(100, nullptr))
    {
    }
}

} // namespace

ZORMenu* ZORMenu::Current = nullptr;
bool ZORMenu::sDebugKeys = false;
bool ZORMenu::sDebugText = false;
int gMenuPlayerIndex = 0;

namespace
{

// The player is looked up anew on each call, so the answer follows SetCurrentPlayerIndex at once.
// Without an application or play info it is null, which the two getters below pass on.
const PlayerEntry* CurrentPlayerEntry()
{
    const GameSystem* application = GetApplication();
    const GamePlayInfo* info = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    return info != nullptr ? info->GetPlayer(gMenuPlayerIndex) : nullptr;
}

} // namespace

PlayerProfile* GetCurrentPlayerProfile()
{
    const PlayerEntry* entry = CurrentPlayerEntry();
    return entry != nullptr ? entry->mProfile.Get() : nullptr;
}

ActorStatistics* GetCurrentPlayerStatistics()
{
    const PlayerEntry* entry = CurrentPlayerEntry();
    return entry != nullptr ? entry->mStatistics.Get() : nullptr;
}

DROVMARK_DEFINE_CLASS(ZORMenu, CoreObject)
{
    // In the order of the whole table; the methods of the backgrounds and of the widgets not built yet take their
    // places as they come.
    DROVMARK_SCRIPT_METHOD(SetBackgroundMovie, "s", "");
    DROVMARK_SCRIPT_METHOD(SetBackgroundFromCurrent, "s", "");
    DROVMARK_SCRIPT_METHOD(SetBurnSpeed, "f", "");
    DROVMARK_SCRIPT_METHOD(SetBurnIntensity, "f", "");
    DROVMARK_SCRIPT_METHOD(SwitchToMenu, "sb", "");
    DROVMARK_SCRIPT_METHOD(ReturnToPreviousMenu, "", "");
    DROVMARK_SCRIPT_METHOD(IsPressed, "i", "b");
    DROVMARK_SCRIPT_METHOD(IsAnyButtonPressed, "", "b");
    DROVMARK_SCRIPT_METHOD(GetTime, "", "f");
    DROVMARK_SCRIPT_METHOD(IsKeyPressed, "", "b");
    DROVMARK_SCRIPT_METHOD(GetPressedKey, "", "s");
    DROVMARK_SCRIPT_METHOD(BeginDialogBoxScope, "", "");
    DROVMARK_SCRIPT_METHOD(EndDialogBoxScope, "", "");
    DROVMARK_NAMED_SCRIPT_METHOD("DialogBox", RunDialogBox, "sss", "i");
    DROVMARK_SCRIPT_METHOD(DialogBoxOnTimer, "ssf", "");
    DROVMARK_SCRIPT_METHOD(DialogBoxOnHold, "sss", "");
    DROVMARK_SCRIPT_METHOD(ChangeCurrentDialogBox, "sss", "");
    DROVMARK_SCRIPT_METHOD(FindTypeface, "s", "o");
    DROVMARK_NAMED_SCRIPT_METHOD("CreateTypeface", FindTypeface, "s", "o");
    DROVMARK_SCRIPT_METHOD(CreateSelection, "", "o");
    DROVMARK_SCRIPT_METHOD(PlayMovie, "s", "");
    DROVMARK_SCRIPT_METHOD(SetCurrentPlayerIndex, "i", "");
    DROVMARK_SCRIPT_METHOD(SetMoveSound, "s", "");
    DROVMARK_SCRIPT_METHOD(PlaySound, "s", "");
    DROVMARK_SCRIPT_METHOD(StartStream, "sb", "");
    DROVMARK_SCRIPT_METHOD(StopStream, "", "");
    DROVMARK_SCRIPT_METHOD(FadeStreamTo, "sbf", "");
    DROVMARK_SCRIPT_METHOD(SetTextFormat, "o{Typeface}ii", "");
    DROVMARK_SCRIPT_METHOD(SetTypeface, "o{Typeface}", "");
    DROVMARK_NAMED_SCRIPT_METHOD("SetColor", SetStyleColor, "s", "");
    DROVMARK_SCRIPT_METHOD(SetSelectSize, "i", "");
    DROVMARK_SCRIPT_METHOD(SetSelectionIndent, "i", "");
    DROVMARK_NAMED_SCRIPT_METHOD("SetBurn", SetStyleBurn, "b", "");
    DROVMARK_SCRIPT_METHOD(SetAdjust, "i", "");
    DROVMARK_SCRIPT_METHOD(AddText, "iiiis", "o");
    DROVMARK_SCRIPT_METHOD(AddControllerOption, "iiiis", "o");
    DROVMARK_SCRIPT_METHOD(AddAttributeEdit, "iiiioss", "o");
    DROVMARK_SCRIPT_METHOD(AddAttributeSlider, "iiiiffoss", "o");
    DROVMARK_SCRIPT_METHOD(AddImage, "iiiiiis", "o");
    DROVMARK_SCRIPT_METHOD(AddListBox, "iiii", "o");
    DROVMARK_SCRIPT_METHOD(AddRectangle, "iiii", "o");
    DROVMARK_SCRIPT_METHOD(AddCenterScreen, "iiiis", "o");
    DROVMARK_SCRIPT_METHOD(AddHeaderFooter, "so{Typeface}", "o");
    DROVMARK_SCRIPT_METHOD(AddTextField, "iiiis", "o");
    DROVMARK_SCRIPT_METHOD(AddMapSelect, "iiii", "o");
    DROVMARK_SCRIPT_METHOD(AddCharacterSelect, "o{MenuListBox}", "o");
    DROVMARK_SCRIPT_METHOD(AddControllerConfig, "", "o");
    DROVMARK_SCRIPT_METHOD(AddChatControl, "iiiib", "o");
    DROVMARK_SCRIPT_METHOD(EscapeText, "s", "s");
}

ZORMenu::ZORMenu() = default;

// A manager dropped between Begin and End still has to run End, or the caller's global context
// would stay replaced.
ZORMenu::~ZORMenu()
{
    if (mBegun)
    {
        End();
    }
    StopBackgroundMovie();
    if (mBackgroundImage != nullptr)
    {
        RenderPass::DestroyRenderTarget(mBackgroundImage, 1);
    }
}

void ZORMenu::SetInputDevices(ControllerDevice* pad, KeyboardDevice* keyboard)
{
    gPadOverride = pad;
    gKeyboardOverride = keyboard;
    // Giving either device overrides both: with a pad and a null keyboard the menus have no
    // keyboard at all, and two nulls go back to the PadManager's devices.
    gInputOverridden = pad != nullptr || keyboard != nullptr;
}

int ZORMenu::GetKeySlotOfCode(int32_t code)
{
    for (int slot = 0; slot < kKeySlots; ++slot)
    {
        if (kSlotPadKeys[slot] == code)
        {
            return slot;
        }
    }
    // What a box answers when nothing was chosen: the confirm key's slot.
    return 4;
}

ControllerDevice* ZORMenu::GetInputPad()
{
    return MenuPad();
}

KeyboardDevice* ZORMenu::GetInputKeyboard()
{
    return MenuKeyboard();
}

bool ZORMenu::Begin(MenuListener* listener, const String& name)
{
    mListener = listener;
    Current = this;
    mBegun = true;
    // The caller's whole context is kept and then emptied, so that the set's objects are created
    // and found in a database of their own. Only the streaming manager is carried over.
    mSavedContext = gGlobalContext;
    gGlobalContext.Clear();
    mDatabase.reset(ClassRegistry::CreateObjectDatabase());
    gGlobalContext.mDatabase = mDatabase.get();
    gGlobalContext.mStreamingManager = mSavedContext.mStreamingManager;
    // The widget context points at members of this object and must not outlive it; End puts the
    // previous context back for that reason.
    mWidgetContext.mShown = &mCurrentPage.mWidgets;
    mWidgetContext.mPadState = &mPadState;
    mWidgetContext.mParser = &GetGameStyledTextParser();
    mWidgetContext.mInputFocus = &mInputFocus;
    mWidgetContext.mTime = 0;
    mWidgetContext.mElapsed = 0;
    mPreviousWidgetContext = SetMenuWidgetContext(&mWidgetContext);
    UpdateMenuScreenScale();

    Array<Counted<CoreObject>> objects;
    (void)LoadLumpObjects(String(kLumpCategoryMenuScript), name, true, 0, nullptr, &objects, nullptr, 0.0f, 0.0f);
    for (const Counted<CoreObject>& object : objects)
    {
        // The first script among the loaded objects is the one that runs; any later one just stays
        // in the list.
        if (mScript == nullptr)
        {
            mScript = RttiCast<CoreScript>(object.Get());
        }
    }
    if (mScript == nullptr)
    {
        ReportUnder(kReportCategory, "The menu set \"%s\" cannot run: its lump \"%s.%s\" holds no script",
                    name.GetText(), kLumpCategoryMenuScript, name.GetText());
        return false;
    }
    if (GameSystem* application = GetApplication())
    {
        // The globals are published before OnInit is called, so the script can read them from its
        // first function on.
        if (DrovMarkScript* script = RttiCast<DrovMarkScript>(mScript))
        {
            application->PublishGlobals(script);
        }
    }

    // A running level preloaded some sets' objects into its own database: they are taken from there, and their lump
    // is not read again.
    Array<Counted<CoreObject>> menuObjects;
    if (const GameSystem* application = GetApplication())
    {
        for (const GameSystem::LumpGroup& group : application->GetLumpGroups())
        {
            // The first group of this name that holds objects is taken whole. The emptiness test
            // keeps a later group of the same name from adding its objects as well.
            if (menuObjects.IsEmpty() && group.mName.EqualsNoCase(name))
            {
                for (const Counted<CoreObject>& object : group.mObjects)
                {
                    menuObjects.Add(object);
                    mDatabase->AddObject(object.Get());
                    mBorrowed.Add(object);
                }
            }
        }
    }
    if (menuObjects.IsEmpty())
    {
        (void)LoadLumpObjects(String(kLumpCategoryMenu), name, true, 0, nullptr, &menuObjects, nullptr, 0.0f, 0.0f);
    }
    objects.Append(menuObjects);
    PrepareResources(objects);
    mBurnTexture = RttiCast<Texture>(
        mDatabase->FindObject(&Texture::StaticClassDescriptor, String("AnimatedBurn"), String(), true));
    (void)mClock.Init();
    mDatabase->AddObject(this);
    // The listener hears of the set twice: here, with the script already handed over but before
    // OnInit has run, and again below once OnInit is through. Data that OnInit needs has to be
    // prepared in the first call.
    if (mListener != nullptr)
    {
        mListener->mScript = mScript;
        mListener->OnMenuBegin(mUpdateMask, objects);
    }
    (void)CallScript(String("OnInit"));
    if (mListener != nullptr)
    {
        mListener->OnMenuInitialized(mUpdateMask, objects);
    }
    return true;
}

// A function the script does not define is no error and returns false without a report, which
// makes a page's Init, Entry and Update functions optional. A call that fails is reported and sets
// mScriptFailed, and RunFrame then returns true to end the set.
bool ZORMenu::CallScript(const String& function)
{
    if (mScript == nullptr || !mScript->GetContext().HasFunction(function.GetText()))
    {
        return false;
    }
    if (!mScript->GetContext().CallFunction(function.GetText()))
    {
        ReportUnder(kReportCategory, "The menu script failed in \"%s\": %s", function.GetText(),
                    mScript->GetContext().GetLastError().GetText());
        mScriptFailed = true;
        return false;
    }
    return true;
}

// The widgets read time and step from the widget context, so both are copied there with each
// advance. ListenedFrame does not advance the clock; whoever calls it has to do so once before.
void ZORMenu::AdvanceClock()
{
    (void)mClock.Update();
    mWidgetContext.mTime = mClock.mTime;
    mWidgetContext.mElapsed = mClock.mDelta;
}

// Input is read before the page's update function, so that the script sees this frame's keys, and
// IsFinished is asked after the frame has been drawn. The result is true when the set should end:
// the host has stopped, a script call has failed, or the script says so.
bool ZORMenu::RunFrame()
{
    mState = kStateRunning;
    AdvanceClock();
    ReadPad();
    ReadKeyboard();
    for (int slot = 0; slot < kKeySlots; ++slot)
    {
        // A consumed key stays so while its pressed flag is set and is freed in the first frame
        // without it, after which a new press counts again.
        mKeyConsumed[slot] = mKeyConsumed[slot] && (mPadPressed[slot] || mKeyboardPressed[slot]);
    }
    // Set before the page's function runs, so that it reads this frame's time in seconds. For a
    // page named Main the function called next is MainUpdate.
    gGlobalContext.mTime = float(double(mClock.mTime) * 0.001);
    (void)CallScript(mCurrentPage.mName + "Update");
    ListenedFrame(false);
    bool finished = false;
    if (mScript != nullptr && mScript->GetContext().HasFunction("IsFinished"))
    {
        if (!mScript->GetContext().CallFunctionWithResult("IsFinished", 'b', &finished))
        {
            ReportUnder(kReportCategory, "The menu script failed in \"IsFinished\": %s",
                        mScript->GetContext().GetLastError().GetText());
            mScriptFailed = true;
        }
    }
    else if (!mReportedNoIsFinished)
    {
        // Such a set ends only when the host stops running (its window closes, its frames run out).
        ReportUnder(kReportCategory, "The menu script defines no \"IsFinished\": the set ends only with the program");
        mReportedNoIsFinished = true;
    }
    mState = kStateIdle;
    return !HostRunning() || mScriptFailed || finished;
}

// Presenting comes after OnAfterFrame, so the listener can still draw into the frame before
// PresentFrame ends it.
void ZORMenu::ListenedFrame(bool readPad)
{
    if (mListener != nullptr)
    {
        mListener->OnBeforeFrame(mUpdateMask);
    }
    UpdateFrame();
    // A page transition has no other input step. Reading here keeps mPadHeld current, so a button
    // held through the transition is not taken for a new press afterwards.
    if (readPad)
    {
        ReadPad();
    }
    DrawFrame();
    if (mListener != nullptr)
    {
        mListener->OnAfterFrame(mUpdateMask);
    }
    PresentFrame();
}

void ZORMenu::UpdateFrame()
{
    // A copy: a widget's update may show or hide widgets.
    const Array<MenuDrawObject*> shown = mCurrentPage.mWidgets;
    for (MenuDrawObject* widget : shown)
    {
        widget->Update(mClock.mDelta);
    }
    // The message goes out after the widgets' own updates and carries the same clock step, in
    // milliseconds and in seconds.
    MsgUpdate message;
    message.mCounter = int32_t(mClock.mFrameCount);
    message.mTimeMs = int32_t(mClock.mTime);
    message.mTime = float(double(mClock.mTime) * 0.001);
    message.mDeltaMs = mClock.mDelta;
    message.mDelta = float(mClock.mDelta) * 0.001f;
    (void)mDatabase->BroadcastMessage(message);
    UpdateStreams(message.mDelta);
}

void ZORMenu::DrawFrame()
{
    HwRenderer* renderer = HwRenderer::Get();
    // BeginFrame is called only when the mask has the begin bit, and a zero result then skips the
    // drawing. With the bit clear the drawing goes straight on and relies on a frame begun
    // elsewhere.
    if (!renderer->IsInitialised() || ((mUpdateMask & kUpdateBegin) != 0 && renderer->BeginFrame() == 0))
    {
        return;
    }
    const IntRect target = renderer->GetRenderTargetRect();
    renderer->SetViewport(target);
    renderer->ResetRenderState();
    renderer->SetCamera(kCameraScreen);
    // DrawBackground stands first in the test, so it is called whatever the mask says; the clear
    // to black runs only when it returned false and the mask allows it.
    if (!DrawBackground() && (mUpdateMask & kUpdateClear) != 0)
    {
        renderer->Clear(1, 0xFF000000u, 1, 1.0f);
    }
    DrawWidgets();
    if (mBrightness != 1.0f)
    {
        // The fade is a black quad over the finished picture. A brightness of 0.25 gives it an
        // alpha of 0.75 * 255 = 191.25, and at a brightness of exactly 1 it is left out.
        renderer->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
        const uint8_t alpha = Colour::SaturateByte((1.0f - mBrightness) * 255.0f);
        Draw2D::DrawQuad(Colour(0, 0, 0, alpha), float(target.mX0), float(target.mY0), float(target.mX1 - target.mX0),
                         float(target.mY1 - target.mY0), 0.0f, 0.0f, 1.0f, 1.0f);
    }
}

void ZORMenu::DrawWidgets()
{
    // Two passes over the same sorted list: the widgets with mBurn, then the burn effect, then the
    // rest. Draw order therefore holds only within a pass, and a widget without mBurn is drawn
    // over those with it.
    for (bool burn : {true, false})
    {
        for (MenuDrawObject* widget : mCurrentPage.mWidgets)
        {
            if (widget->mBurn == burn)
            {
                widget->Draw();
            }
        }
        if (burn)
        {
            DrawBurnEffect();
        }
    }
}

void ZORMenu::PresentFrame()
{
    // The host is pumped before the renderer is tested, so its frame count goes on even while the
    // renderer is not initialised and a frame limit can still end the loops.
    PumpSystem();
    HwRenderer* renderer = HwRenderer::Get();
    if (!renderer->IsInitialised())
    {
        return;
    }
    renderer->SetCamera(kCamera3D);
    if ((mUpdateMask & kUpdateEnd) != 0)
    {
        renderer->EndFrame();
    }
    if ((mUpdateMask & kUpdateFlip) != 0)
    {
        renderer->StampFrameTime();
    }
}

void ZORMenu::PumpSystem()
{
    // The host counts the menu's frames against its frame limit, and may stop running then.
    if (gSystem != nullptr)
    {
        gSystem->CountFrame();
    }
}

void ZORMenu::ReadPad()
{
    ControllerDevice* pad = MenuPad();
    PadReading reading = {};
    if (pad == nullptr || !pad->Update(&reading))
    {
        return;
    }
    mPadState = reading;
    // The centring widget gives the focus back on a reading that the keys below then read too.
    if (MenuCenterScreen* centring = RttiCast<MenuCenterScreen>(mInputFocus))
    {
        (void)centring->HandlePad(mPadState);
    }
    // A controller option captures the next button.
    if (MenuControllerOption* option = RttiCast<MenuControllerOption>(mInputFocus))
    {
        option->HandlePad(mPadState);
    }
    // The controller screen takes the pad while it captures a button and applies a choice.
    if (MenuControllerConfig* config = RttiCast<MenuControllerConfig>(mInputFocus))
    {
        config->OnJoystick(mPadState);
    }
    // The chat control takes the pad while it types.
    if (MenuChatControl* chat = RttiCast<MenuChatControl>(mInputFocus))
    {
        chat->HandlePad(mPadState);
    }
    // Tested after the handlers above, since they may give the focus back on this very reading.
    // While the slots are blocked mPadHeld is cleared too, so a button still down when they are
    // read again counts as a new press.
    if (!mInputEnabled || mInputFocus != nullptr)
    {
        std::fill(std::begin(mPadPressed), std::end(mPadPressed), false);
        std::fill(std::begin(mPadHeld), std::end(mPadHeld), false);
        return;
    }
    for (int slot = 0; slot < kKeySlots; ++slot)
    {
        const bool down = PadKeys::IsKeyDown(mPadState, kSlotPadKeys[slot]);
        // Pressed marks only the change from up to down: a button held for three frames gives
        // true, false, false. The old mPadHeld is needed for that, so it is overwritten
        // afterwards.
        mPadPressed[slot] = down && !mPadHeld[slot];
        mPadHeld[slot] = down;
    }
}

void ZORMenu::ReadKeyboard()
{
    mTypedText = String();
    mLastKeyCode = 0;
    std::fill(std::begin(mKeyboardPressed), std::end(mKeyboardPressed), false);
    KeyboardDevice* keyboard = MenuKeyboard();
    // The device is not updated here while input is off; an open text field then updates it and
    // takes the events itself.
    if (keyboard == nullptr || !mInputEnabled)
    {
        return;
    }
    keyboard->Update();
    for (const KeyEvent* event = keyboard->FirstEvent(); event != nullptr; event = keyboard->NextEvent())
    {
        if (event->down == 0)
        {
            continue;
        }
        mLastKeyCode = event->key;
        for (const KeyboardSlot& key : kKeyboardSlots)
        {
            if (key.mUsage == event->key)
            {
                mKeyboardPressed[key.mSlot] = true;
            }
        }
        if (sDebugKeys && event->key == kDebugTextUsage)
        {
            sDebugText = !sDebugText;
        }
        const char c = char(event->character);
        // ASCII letters, digits, space and tab are appended, so several keys of one frame add up.
        // With the debug keys on, a star replaces what has been gathered so far by a single "<".
        if (c == ' ' || c == '\t' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            const char text[2] = {c, 0};
            mTypedText += text;
        }
        else if (sDebugKeys && c == '*')
        {
            mTypedText = String("<");
        }
    }
}

// Pad and keyboard count alike, and a consumed key reads as not pressed until RunFrame frees it.
// IsSlot is tested before the arrays are indexed, so a script may pass any number.
bool ZORMenu::IsPressed(int slot) const
{
    return IsSlot(slot) && (mPadPressed[slot] || mKeyboardPressed[slot]) && !mKeyConsumed[slot];
}

// Reads the pad alone and ignores consumption, so a button that has just switched the page still
// counts as held.
bool ZORMenu::IsHeld(int slot) const
{
    return IsSlot(slot) && (mPadPressed[slot] || mPadHeld[slot]);
}

void ZORMenu::ClearPressedKeys()
{
    // mPadHeld is left alone, so a button that is still down does not come back as a new press at
    // the next reading.
    std::fill(std::begin(mPadPressed), std::end(mPadPressed), false);
}

bool ZORMenu::IsAnyButtonPressed() const
{
    return std::any_of(std::begin(mPadPressed), std::end(mPadPressed), [](bool pressed) { return pressed; });
}

float ZORMenu::GetTime() const
{
    return float(double(mClock.mTime) * 0.001);
}

void ZORMenu::SetStyleColor(const String& text)
{
    (void)ParseColourText(text, mStyle.mColour);
}

String ZORMenu::EscapeText(const String& text)
{
    return EscapeMenuText(text);
}

// mMadeWidgets holds the counted reference that keeps the widget alive until End, because pages
// and selections store bare pointers. The result can be null, and callers have to allow for that.
template <typename Widget>
Widget* ZORMenu::CreateWidget()
{
    SendCreateCallback create(gGlobalContext.mDatabase);
    Widget* widget = RttiCast<Widget>(ClassRegistry::CreateObject(&Widget::StaticClassDescriptor, create));
    if (widget != nullptr)
    {
        mMadeWidgets.Add(Counted<MenuDrawObject>(widget));
    }
    return widget;
}

// InitPage makes each new page the target, so the widgets a page's Init function creates land on
// it without naming it. Without a target page the widget is made but listed nowhere. The shown
// list in mCurrentPage is a separate copy and is not touched here.
void ZORMenu::AppendToTargetPage(MenuDrawObject* widget)
{
    if (mStyle.mTargetPage != nullptr)
    {
        mStyle.mTargetPage->mWidgets.Add(widget);
    }
}

MenuImage* ZORMenu::AddImage(int sx, int sy, int w, int h, int x, int y, const String& texture)
{
    // The image needs its texture's size: without the texture no image is made.
    Texture* found = gGlobalContext.mDatabase != nullptr
                         ? RttiCast<Texture>(gGlobalContext.mDatabase->FindObject(&Texture::StaticClassDescriptor,
                                                                                  texture, String(), true))
                         : nullptr;
    if (found == nullptr)
    {
        ReportUnder(kReportCategory, "No image of the texture \"%s\": the menu set has no texture of that name",
                    PrintableText(texture).GetText());
        return nullptr;
    }
    MenuImage* image = CreateWidget<MenuImage>();
    if (image == nullptr)
    {
        return nullptr;
    }
    image->ShowTexels(found, sx, sy, w, h);
    image->SetupWidget(x, y, w, h, mStyle);
    AppendToTargetPage(image);
    return image;
}

Typeface* ZORMenu::FindTypeface(const String& name)
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    return database != nullptr
               ? RttiCast<Typeface>(database->FindObject(&Typeface::StaticClassDescriptor, name, String(), true))
               : nullptr;
}

void ZORMenu::PlayMovie(const String& name)
{
    // The menu's music streams, which would play over the movie's sound, are stopped first once the menus have them.
    const ScriptInterface::MoviePlayFunction play = ScriptInterface::GetMoviePlayFunction();
    if (play == nullptr)
    {
        ReportUnder(kReportCategory, "No movie player to play \"%s\"", PrintableText(name).GetText());
        return;
    }
    (void)play(name, String());
}

void ZORMenu::SetCurrentPlayerIndex(int index)
{
    gMenuPlayerIndex = index;
}

// The format applies to widgets set up afterwards. SwitchToMenu resets the style, so a page's Init
// function starts from the defaults and not from what another page chose.
void ZORMenu::SetTextFormat(Typeface* typeface, int horizontal, int vertical)
{
    mStyle.mTypeface = Counted<Typeface>(typeface);
    mStyle.mHorizontalAlign = horizontal;
    mStyle.mVerticalAlign = vertical;
}

void ZORMenu::SetTypeface(Typeface* typeface)
{
    mStyle.mTypeface = Counted<Typeface>(typeface);
}

MenuSelection* ZORMenu::CreateSelection()
{
    Counted<MenuSelection> selection(new MenuSelection);
    mSelections.Add(selection);
    return selection.Get();
}

void ZORMenu::PlaceText(MenuText* widget, int x, int y, int w, int h, const String& text)
{
    // The callers hand over CreateWidget's result untested; a null is passed over here and
    // returned by them.
    if (widget == nullptr)
    {
        return;
    }
    widget->SetupWidget(x, y, w, h, mStyle);
    widget->SetText(text);
    AppendToTargetPage(widget);
}

MenuText* ZORMenu::AddText(int x, int y, int w, int h, const String& text)
{
    MenuText* widget = CreateWidget<MenuText>();
    PlaceText(widget, x, y, w, h, text);
    return widget;
}

MenuControllerOption* ZORMenu::AddControllerOption(int x, int y, int w, int h, const String& name)
{
    MenuControllerOption* widget = CreateWidget<MenuControllerOption>();
    PlaceText(widget, x, y, w, h, name);
    if (widget != nullptr)
    {
        widget->SetOptionName(name);
    }
    return widget;
}

MenuAttributeEdit* ZORMenu::AddAttributeEdit(int x, int y, int w, int h, CoreObject* object, const String& list,
                                             const String& label)
{
    MenuAttributeEdit* widget = CreateWidget<MenuAttributeEdit>();
    PlaceText(widget, x, y, w, h, label);
    if (widget != nullptr)
    {
        widget->SetAttribute(object, list);
    }
    return widget;
}

MenuAttributeSlider* ZORMenu::AddAttributeSlider(int x, int y, int w, int h, float length, float speed,
                                                 CoreObject* object, const String& attribute, const String& label)
{
    MenuAttributeSlider* widget = CreateWidget<MenuAttributeSlider>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    widget->SetupWidget(x, y, w, h, mStyle);
    widget->BindAttribute(object, label, attribute, length, speed);
    AppendToTargetPage(widget);
    return widget;
}

MenuCenterScreen* ZORMenu::AddCenterScreen(int x, int y, int w, int h, const String& text)
{
    MenuCenterScreen* widget = CreateWidget<MenuCenterScreen>();
    PlaceText(widget, x, y, w, h, text);
    return widget;
}

MenuListBox* ZORMenu::AddListBox(int x, int y, int w, int h)
{
    MenuListBox* widget = CreateWidget<MenuListBox>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    widget->SetupWidget(x, y, w, h, mStyle);
    AppendToTargetPage(widget);
    return widget;
}

MenuMapSelect* ZORMenu::AddMapSelect(int x, int y, int w, int h)
{
    MenuMapSelect* widget = CreateWidget<MenuMapSelect>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    widget->SetupWidget(x, y, w, h, mStyle);
    AppendToTargetPage(widget);
    return widget;
}

MenuCharacterSelect* ZORMenu::AddCharacterSelect(MenuListBox* listBox)
{
    if (listBox == nullptr)
    {
        return nullptr;
    }
    MenuCharacterSelect* widget = CreateWidget<MenuCharacterSelect>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    widget->SetupWidget(0, 0, 512, 448, mStyle);
    // Smaller orders are drawn first, so widgets of the same burn pass with greater ones, such as
    // a text field's 750, appear over it.
    widget->SetDrawOrder(0);
    widget->Bind(listBox);
    AppendToTargetPage(widget);
    return widget;
}

MenuChatControl* ZORMenu::AddChatControl(int x, int y, int w, int h, bool /*flag*/)
{
    MenuChatControl* widget = CreateWidget<MenuChatControl>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    widget->SetupWidget(x, y, w, h, mStyle);
    AppendToTargetPage(widget);
    return widget;
}

MenuControllerConfig* ZORMenu::AddControllerConfig()
{
    MenuControllerConfig* widget = CreateWidget<MenuControllerConfig>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    widget->Setup(mStyle);
    AppendToTargetPage(widget);
    return widget;
}

MenuTextField* ZORMenu::AddTextField(int x, int y, int w, int h, const String& description)
{
    MenuTextField* widget = CreateWidget<MenuTextField>();
    PlaceText(widget, x, y, w, h, description);
    // The description is shown as the field's first text and also kept as the keyboard's prompt.
    // SetFieldText later replaces the shown text but not the prompt, and the value itself starts
    // empty.
    if (widget != nullptr)
    {
        widget->SetDescription(description);
    }
    return widget;
}

MenuHeaderFooter* ZORMenu::AddHeaderFooter(const String& texture, Typeface* typeface)
{
    MenuHeaderFooter* widget = CreateWidget<MenuHeaderFooter>();
    if (widget == nullptr)
    {
        return nullptr;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    Texture* found =
        database != nullptr && texture.GetLength() > 0
            ? RttiCast<Texture>(database->FindObject(&Texture::StaticClassDescriptor, texture, String(), true))
            : nullptr;
    widget->SetupFrame(found, typeface, mStyle);
    AppendToTargetPage(widget);
    return widget;
}

// Takes the widget out of the shown list, the pages and the target page. It stays in mMadeWidgets,
// so pointers to it remain valid, and since UpdateFrame walks a copy of the list, this may be
// called from a widget's update.
void ZORMenu::TakeOffPages(MenuDrawObject* widget)
{
    const auto takeOff = [widget](Array<MenuDrawObject*>& widgets)
    {
        if (const int index = widgets.Find(widget); index >= 0)
        {
            widgets.RemoveAt(index);
        }
    };
    takeOff(mCurrentPage.mWidgets);
    for (const std::unique_ptr<MenuPage>& page : mPages)
    {
        takeOff(page->mWidgets);
    }
    if (mStyle.mTargetPage != nullptr)
    {
        takeOff(mStyle.mTargetPage->mWidgets);
    }
}

MenuRectangle* ZORMenu::AddRectangle(int x, int y, int w, int h)
{
    MenuRectangle* rectangle = CreateWidget<MenuRectangle>();
    if (rectangle == nullptr)
    {
        return nullptr;
    }
    rectangle->SetupWidget(x, y, w, h, mStyle);
    AppendToTargetPage(rectangle);
    return rectangle;
}

MenuPage* ZORMenu::FindPage(const String& name)
{
    for (const std::unique_ptr<MenuPage>& page : mPages)
    {
        if (page->mName == name)
        {
            return page.get();
        }
    }
    return nullptr;
}

// A page is built once per set: later visits find it by name and skip its Init function, so its
// widgets keep their state. The page is stored and made the target before the script runs, because
// the Add calls in Init fill the target.
void ZORMenu::InitPage(const String& name)
{
    if (FindPage(name) != nullptr)
    {
        return;
    }
    // Each page has its own allocation, so the target pointer stays valid when the vector grows.
    mPages.push_back(std::make_unique<MenuPage>());
    mPages.back()->mName = name;
    mStyle.mTargetPage = mPages.back().get();
    (void)CallScript(name + "Init");
}

// Returns only when the transition is over. The page is built on its first visit, its Entry
// function is called on each visit, the widgets that come and go are animated together, and then
// the page's own list takes over.
void ZORMenu::SwitchToMenu(const String& name, bool keepHistory)
{
    if (keepHistory)
    {
        mHistory.Add(mCurrentPage.mName);
    }
    for (int slot = 0; slot < kKeySlots; ++slot)
    {
        // The press that led here would otherwise be seen by the new page too, for instance a
        // confirm that opens a page and at once activates its first item.
        mKeyConsumed[slot] = mPadPressed[slot] || mKeyboardPressed[slot];
    }
    // A copy, because the shown list is replaced below while the old widgets are still needed for
    // the transition.
    const Array<MenuDrawObject*> before = mCurrentPage.mWidgets;
    // The reset of the style would drop the target page as well. For a page that already exists
    // InitPage returns early and sets no new one, so the old target is carried over.
    MenuPage* const target = mStyle.mTargetPage;
    mStyle = MenuWidgetStyle();
    mStyle.mTargetPage = target;
    InitPage(name);
    if (const MenuPage* page = FindPage(name))
    {
        mCurrentPage.mName = page->mName;
        mCurrentPage.mWidgets = page->mWidgets;
    }
    (void)CallScript(name + "Entry");
    // Taken after Entry has run, so that widgets it shows or hides take part in the comparison.
    const Array<MenuDrawObject*> after = mCurrentPage.mWidgets;
    // Going from a page with widgets A and B to one with B and C, C appears, A disappears and B
    // stays without animation. A widget with mAppearManually is not started here.
    Array<MenuDrawObject*> entering;
    Array<MenuDrawObject*> leaving;
    for (MenuDrawObject* widget : after)
    {
        if (!before.Contains(widget) && !widget->mAppearManually)
        {
            widget->Appear(kPageTransitionSeconds);
            entering.Add(widget);
        }
    }
    for (MenuDrawObject* widget : before)
    {
        if (!after.Contains(widget))
        {
            widget->Disappear(kPageTransitionSeconds);
            leaving.Add(widget);
        }
    }
    for (const Array<MenuDrawObject*>* list : {&entering, &leaving})
    {
        for (MenuDrawObject* widget : *list)
        {
            // Leaving widgets join the shown list for the length of the transition. Only shown
            // widgets are updated and drawn, so without this they would vanish at once and could
            // not finish disappearing.
            if (!mCurrentPage.mWidgets.Contains(widget))
            {
                mCurrentPage.mWidgets.Add(widget);
            }
        }
    }
    SortShownWidgets();
    Transition(entering, leaving);
    if (const MenuPage* page = FindPage(name))
    {
        // Taking the page's own list again drops the widgets that have left. It is in the page's
        // order, not the draw order, so the copy has to be sorted once more.
        mCurrentPage.mWidgets = page->mWidgets;
    }
    SortShownWidgets();
}

void ZORMenu::Transition(const Array<MenuDrawObject*>& entering, const Array<MenuDrawObject*>& leaving)
{
    // The test comes after the frame, so one frame runs even when nothing enters or leaves.
    // RunFrame is not used here: the page's update function and IsFinished are not called until
    // the transition is over.
    for (bool done = false; !done;)
    {
        AdvanceClock();
        ListenedFrame(true);
        // A host that stops running ends the transition too, so that the set's next frame can end it.
        done = !HostRunning() ||
               (std::all_of(entering.begin(), entering.end(),
                            [](MenuDrawObject* widget) { return widget->mAppearManually || widget->HasAppeared(); }) &&
                std::all_of(leaving.begin(), leaving.end(),
                            [](MenuDrawObject* widget) { return widget->HasDisappeared(); }));
    }
}

void ZORMenu::ReturnToPreviousMenu()
{
    if (mHistory.IsEmpty())
    {
        return;
    }
    const String name = mHistory[mHistory.GetCount() - 1];
    mHistory.RemoveAt(mHistory.GetCount() - 1);
    // The page being left is not recorded, so going back twice from the third of three pages
    // reaches the first.
    SwitchToMenu(name, false);
}

void ZORMenu::InvalidateLayouts(float seconds)
{
    for (MenuDrawObject* widget : mCurrentPage.mWidgets)
    {
        widget->InvalidateLayout(seconds);
    }
}

void ZORMenu::SortShownWidgets()
{
    // The order among equal draw orders is whatever the sort leaves; a stable sort keeps the list's order, which is
    // one of the orders allowed and the same on every run.
    Array<MenuDrawObject*>& shown = mCurrentPage.mWidgets;
    std::stable_sort(shown.begin(), shown.end(),
                     [](const MenuDrawObject* a, const MenuDrawObject* b) { return a->mDrawOrder < b->mDrawOrder; });
}

void ZORMenu::Fade(int state, float direction)
{
    mState = state;
    // From the fade's whole time so far, so that a quarter of a second of frames ends it whatever the frame times.
    const double start = mBrightness;
    int64_t elapsedMs = 0;
    // A fade towards a brightness already reached runs no frame.
    while (direction > 0.0f ? mBrightness < 1.0f : mBrightness > 0.0f)
    {
        AdvanceClock();
        ListenedFrame(false);
        elapsedMs += std::max(mClock.mDelta, 0);
        // With frames of 20 ms a fade from 0 stands at 0.08 after the first frame and at 0.96
        // after twelve; the thirteenth gives 1.04, which is clamped to 1 and ends the loop. A
        // negative clock step was counted as 0 above, so the fade does not run backwards.
        mBrightness = float(std::clamp(start + double(direction) * double(elapsedMs) * 0.001 * kFadeRate, 0.0, 1.0));
        if (!HostRunning())
        {
            break;
        }
    }
    mState = kStateIdle;
}

void ZORMenu::FadeIn()
{
    Fade(kStateFadingIn, 1.0f);
}

void ZORMenu::FadeOut()
{
    Fade(kStateFadingOut, -1.0f);
}

void ZORMenu::End()
{
    // A second call does nothing, so RunMenuSet and the destructor can both end the set.
    if (!mBegun)
    {
        return;
    }
    mBegun = false;
    // The listener is told while the pages, the script and the database still exist.
    if (mListener != nullptr)
    {
        mListener->OnMenuEnd(mUpdateMask);
    }
    HwRenderer* renderer = HwRenderer::Get();
    // Three frames are cleared to black, so that the last menu picture does not stay on the
    // screen.
    for (int frame = 0; renderer->IsInitialised() && frame < 3; ++frame)
    {
        if (renderer->BeginFrame() != 0)
        {
            renderer->Clear(1, 0xFF000000u, 1, 1.0f);
            renderer->EndFrame();
        }
        renderer->StampFrameTime();
    }
    mStyle = MenuWidgetStyle();
    // The lists of bare widget pointers are emptied before mMadeWidgets gives up the references
    // that keep the widgets alive.
    mCurrentPage.mWidgets.Clear(false);
    mPages.clear();
    mSelections.Clear(false);
    mDialogBox.reset();
    StopBackgroundMovie();
    StopStream();
    mMoveSound = nullptr;
    mMadeWidgets.Clear(false);
    mScript = nullptr;
    mBurnTexture = nullptr;
    if (mDatabase != nullptr)
    {
        // The manager is the caller's and the preloaded objects the level's: they leave the database before it goes
        // with all it holds.
        mDatabase->RemoveObject(this);
        for (const Counted<CoreObject>& object : mBorrowed)
        {
            mDatabase->RemoveObject(object.Get());
        }
        mBorrowed.Clear(false);
        // The global pointer is cleared before the database is destroyed, so that destructors
        // running then do not find a half-destroyed one.
        gGlobalContext.mDatabase = nullptr;
        mDatabase.reset();
    }
    (void)SetMenuWidgetContext(mPreviousWidgetContext);
    // The caller's context comes back only now, so that the teardown above does not work on the
    // caller's database.
    gGlobalContext.Assign(mSavedContext);
    mSavedContext.Clear();
    Current = nullptr;
}

String GetMenuSetName(int set)
{
    static const char* const kNames[] = {"Intro",   "FrontEnd", "Online",      "PauseOnline",       "Status",
                                         "EndGame", "TestMenu", "IngameLobby", "InGameNetworkError"};
    // Set 0 is Intro and set 8 InGameNetworkError; a number outside 0 to 8 gives an empty name.
    return set >= 0 && set < int(std::size(kNames)) ? String(kNames[set]) : String();
}

void RunMenu(int set, MenuListener* listener, bool fadeIn, bool fadeOut)
{
    String name = GetMenuSetName(set);
    if (IsShowfloor())
    {
        // In this mode set 1 becomes FrontEndShowfloor, so each set needs a lump of that longer
        // name.
        name += "Showfloor";
    }
    RunMenuSet(name, listener, fadeIn, fadeOut);
}

void RunMenuSet(const String& name, MenuListener* listener, bool fadeIn, bool fadeOut)
{
    // The manager is created against the caller's database, since the menu's own exists only once
    // Begin has run.
    SendCreateCallback create(gGlobalContext.mDatabase);
    Counted<ZORMenu> menu(RttiCast<ZORMenu>(ClassRegistry::CreateObject(&ZORMenu::StaticClassDescriptor, create)));
    if (menu == nullptr)
    {
        return;
    }
    // Black from the start when fading in: the frames of the opening page's switch, run inside Begin, would otherwise
    // show the page at full brightness before the fade starts from black.
    menu->mBrightness = fadeIn ? 0.0f : 1.0f;
    if (menu->Begin(listener, name))
    {
        if (fadeIn)
        {
            menu->FadeIn();
        }
        while (!menu->RunFrame())
        {
        }
        if (fadeOut)
        {
            menu->FadeOut();
        }
    }
    // Called even when Begin failed, because Begin replaces the global context before it looks for
    // the script. In that case no fade and no menu frame has run.
    menu->End();
}
