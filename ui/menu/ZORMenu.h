#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistration.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/world/GameClock.h"
#include "render/screen/ScreenEffect.h"
#include "sound/SoundInstance.h"
#include "ui/widgets/MenuPage.h"
#include "ui/widgets/MenuWidgetContext.h"
#include "ui/widgets/MenuWidgetStyle.h"

#include <memory>
#include <vector>

class ControllerDevice;
class CoreScript;
class DialogBox;
class KeyboardDevice;
class MenuAttributeEdit;
class MenuAttributeSlider;
class MenuDrawObject;
class MenuHeaderFooter;
class MenuImage;
class MenuListBox;
class MenuMapSelect;
class MenuCenterScreen;
class MenuCharacterSelect;
class MenuChatControl;
class MenuControllerConfig;
class MenuControllerOption;
class MenuRectangle;
class MenuSelection;
class MenuText;
class MenuTextField;
class MoviePlayer;
struct RenderTarget;
class ObjectDatabase;
class SoundResource;
class Texture;
class Typeface;

// The caller's callbacks around a menu set's run; each may change the frame's update mask.
class MenuListener
{
public:
    virtual ~MenuListener() = default;
    virtual void OnMenuBegin(int& /*updateMask*/, Array<Counted<CoreObject>>& /*loadedObjects*/) {}
    virtual void OnMenuInitialized(int& /*updateMask*/, Array<Counted<CoreObject>>& /*loadedObjects*/) {}
    virtual void OnMenuEnd(int& /*updateMask*/) {}
    virtual void OnBeforeFrame(int& /*updateMask*/) {}
    virtual void OnAfterFrame(int& /*updateMask*/) {}

    // Written by the menu before the first callback.
    CoreScript* mScript = nullptr;
};

// The menu manager: runs one menu set modally, a "MenuScript" lump (the set's Lua script) and a "Menu" lump (its
// textures, typefaces and other objects) in an object database of its own behind the saved world context. Each frame
// it reads pad 0 and the USB keyboard into twelve menu keys, calls the current page's script update, updates and draws
// the shown widgets (those with the burn flag first), darkens the picture by its brightness and presents the frame.
// The script defines "OnInit" and "IsFinished" and, per page, the page's name followed by "Init", "Entry" and
// "Update". Main thread only; one set runs at a time (Current).
class ZORMenu : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ZORMenu)

public:
    // The menu key slots: left, right, up, down, select (confirm), cancel, start, the pad's select button, cross,
    // square, circle, triangle.
    static constexpr int kKeySlots = 12;
    // Bits of the update mask: begin the renderer's frame, clear when there is no background, close and send the
    // display list, flip and stamp the frame time.
    static constexpr int kUpdateBegin = 1;
    static constexpr int kUpdateClear = 2;
    static constexpr int kUpdateEnd = 4;
    static constexpr int kUpdateFlip = 8;
    // The states other parts look at: 2 while a frame runs.
    static constexpr int kStateIdle = 0;
    static constexpr int kStateFadingIn = 1;
    static constexpr int kStateRunning = 2;
    static constexpr int kStateFadingOut = 3;

    // The manager whose set runs; null between sets.
    static ZORMenu* Current;

    ZORMenu();
    ~ZORMenu() override;

    // False, after a report, when the set cannot run (its script lump holds no script); End is then still due.
    [[nodiscard]] bool Begin(MenuListener* listener, const String& name);
    // One frame; true when the set is finished (or the host no longer runs).
    bool RunFrame();
    void End();
    void UpdateFrame();
    void DrawFrame();
    // The shown widgets in list order, those with the burn flag first.
    void DrawWidgets();
    void PresentFrame();
    void ReadPad();
    void ReadKeyboard();

    // Script methods.
    bool IsPressed(int slot) const;
    bool IsHeld(int slot) const;
    void ClearPressedKeys();
    bool IsAnyButtonPressed() const;
    float GetTime() const;
    bool IsKeyPressed() const { return mTypedText.GetLength() > 0; }
    String GetPressedKey() const { return mTypedText; }
    void SwitchToMenu(const String& name, bool keepHistory);
    void ReturnToPreviousMenu();
    void SetBurnSpeed(float speed) { mBurnSpeed = speed; }
    // The burn glow (ZORMenuBurn.cpp), between the burning widgets and the others: what is drawn so far, blurred at a
    // quarter of the screen, masked by a row of the "AnimatedBurn" strip and added back. Nothing without the strip.
    void DrawBurnEffect();
    // The strip's row: it runs through the strip in 10 s of menu time at speed 1 and wraps.
    static float GetBurnRow(double menuSeconds, float speed, float textureHeight);
    // The added glow's colour, clamped: 0 (or less) adds nothing.
    static Colour GetBurnColour(float intensity);
    // The picture drawn so far blurred in place at the opacity, as the backdrop of what is drawn over it (the dialog
    // box, the character select): a half-size copy, a quarter-size one beside it in the extra off-screen buffer,
    // softened by three overlay copies and stretched over the screen. Counted in sBackdropPasses.
    static void BlurBackdrop(float opacity);
    static int sBackdropPasses;
    void SetBurnIntensity(float intensity) { mBurnIntensity = intensity; }
    void SetStyleColor(const String& text);
    void SetSelectSize(int size) { mStyle.mSelectSize = size; }
    void SetSelectionIndent(int indent) { mStyle.mSelectIndent = indent; }
    void SetStyleBurn(bool burn) { mStyle.mBurn = burn; }
    void SetAdjust(int adjust) { mStyle.mAdjust = adjust; }
    String EscapeText(const String& text);
    // Widget factories: the new widget is set up with the style and appended to the style's target page.
    MenuImage* AddImage(int sx, int sy, int w, int h, int x, int y, const String& texture);
    MenuRectangle* AddRectangle(int x, int y, int w, int h);
    MenuCenterScreen* AddCenterScreen(int x, int y, int w, int h, const String& text);
    MenuText* AddText(int x, int y, int w, int h, const String& text);
    // An editor of the object's attribute by the list "Attribute|value;value|text;text".
    MenuAttributeEdit* AddAttributeEdit(int x, int y, int w, int h, CoreObject* object, const String& list,
                                        const String& label);
    // A slider of the object's float attribute; its length in multiples of the bar texture's width.
    MenuAttributeSlider* AddAttributeSlider(int x, int y, int w, int h, float length, float speed, CoreObject* object,
                                            const String& attribute, const String& label);
    // The option of that name, which is also its label.
    MenuControllerOption* AddControllerOption(int x, int y, int w, int h, const String& name);
    MenuListBox* AddListBox(int x, int y, int w, int h);
    MenuMapSelect* AddMapSelect(int x, int y, int w, int h);
    // The character select of the list box's rows, over the whole menu area; null without a list box.
    MenuCharacterSelect* AddCharacterSelect(MenuListBox* listBox);
    // The flag is taken and not used.
    MenuChatControl* AddChatControl(int x, int y, int w, int h, bool flag);
    MenuControllerConfig* AddControllerConfig();
    // A text field set up as a text widget with the text, which is also its keyboard's prompt.
    MenuTextField* AddTextField(int x, int y, int w, int h, const String& description);
    // Over the whole menu area with the texture of that name (none when the menu has no such texture).
    MenuHeaderFooter* AddHeaderFooter(const String& texture, Typeface* typeface);
    // Takes the widget off every page and off the shown list: a widget inside another draws only through it.
    void TakeOffPages(MenuDrawObject* widget);
    // The typeface of that name in the menu's database, or null.
    Typeface* FindTypeface(const String& name);
    // The full-screen movie of that name, played to its end through the game's movie player, without subtitles.
    void PlayMovie(const String& name);
    // The local player whose profile and statistics the menus show (kept after the set).
    void SetCurrentPlayerIndex(int index);
    // The style's typeface (null clears it) and alignments.
    void SetTextFormat(Typeface* typeface, int horizontal, int vertical);
    void SetTypeface(Typeface* typeface);
    // A new selection list, the manager's until the set ends.
    MenuSelection* CreateSelection();
    // Sounds (ZORMenuSounds.cpp): the "SoundResource" objects of the menu's database, by exact name; an unknown name
    // does nothing. Effects play at the application's "Effects volume".
    void SetMoveSound(const String& name);
    // The selection lists' move sound; the requests are counted, also without a sound.
    void PlayMoveSound();
    void PlaySound(const String& name);
    // Stops every stream, then starts the named one at full volume (none when the name is unknown).
    void StartStream(const String& name, bool loop);
    void StopStream();
    // Starts the named stream silent and raises it to full volume over the time while the stream started last falls
    // to silence; the others play on.
    void FadeStreamTo(const String& name, bool loop, float seconds);
    // The fades' frame step: a stream fallen silent is stopped and let go.
    void UpdateStreams(float dt);

    // Dialog boxes (ZORMenuDialogs.cpp). Each call but the scope's end and ChangeCurrentDialogBox runs its own frames
    // until the box is done or the host stops; without an open scope the box is opened for the call and closed before
    // it returns. The page's "Update" is not called meanwhile.
    void BeginDialogBoxScope();
    void EndDialogBoxScope();
    // The menu key slot of the chosen control (4 when none was chosen).
    int RunDialogBox(const String& header, const String& text, const String& controls);
    // The same, answered by the box itself with the key code after the time.
    int RunDialogBoxWithTimeout(const String& header, const String& text, const String& controls, int32_t defaultResult,
                                float seconds);
    void DialogBoxOnTimer(const String& header, const String& text, float seconds);
    // Until the script's function has answered true and the box has opened.
    void DialogBoxOnHold(const String& header, const String& text, const String& function);
    void ChangeCurrentDialogBox(const String& header, const String& text, const String& controls);
    // Replaces the box's controls by those of a list "KEY;label|KEY;label"; an unknown key name gives the code -1.
    static void SetDialogControls(DialogBox& box, const String& controls);
    // The key slot of a pad key code; 4 for a code of no slot.
    static int GetKeySlotOfCode(int32_t code);

    // Backgrounds (ZORMenuBackground.cpp), drawn before the widgets: a movie that restarts whenever it ends, else the
    // picture captured from the frame, blurred and colourised, else black. The movie is the disc's ".pss" of the name
    // and the application's video mode ("_PAL", "_NTSC", "_Wide" after it), without sound; one that cannot be opened
    // or drawn leaves none.
    void SetBackgroundMovie(const String& name);
    void StopBackgroundMovie();
    // Captures the frame being drawn, in a frame of its own, with the colours of the post-process preset of that name
    // (the defaults without one).
    void SetBackgroundFromCurrent(const String& presetName);
    // False when there is neither background.
    bool DrawBackground();
    static ScreenEffectSettings GetDefaultBackgroundEffect();

    // Advances the clock once so that a long frame (a video mode change) is not counted by the next.
    void SkipFrameTime() { AdvanceClock(); }

    void InitPage(const String& name);
    // Exact, case-sensitive; null when absent.
    MenuPage* FindPage(const String& name);
    void InvalidateLayouts(float seconds);
    // Ascending draw order.
    void SortShownWidgets();
    void FadeIn();
    void FadeOut();
    // Calls the script's function when it defines it; an error is reported and ends the set at its next frame.
    bool CallScript(const String& function);
    Array<MenuDrawObject*>& GetShownWidgets() { return mCurrentPage.mWidgets; }

    // The devices the menus read; by default pad 0 and the keyboard of the pad manager. Null puts the default back.
    static void SetInputDevices(ControllerDevice* pad, KeyboardDevice* keyboard);
    static ControllerDevice* GetInputPad();
    static KeyboardDevice* GetInputKeyboard();
    // Off by default: the keyboard's debug keys (usage 22 switches the debug text, '*' replaces the typed text by
    // "<"), which would otherwise fire while a player types a name.
    static bool sDebugKeys;
    static bool sDebugText;

    struct StreamFade
    {
        Counted<SoundInstance> mInstance;
        float mVolume = 0.0f;
        // Volume per second.
        float mRate = 0.0f;
    };
    // In the order they started.
    std::vector<StreamFade> mStreams;
    SoundResource* mMoveSound = nullptr;
    // The box of the open dialog-box scope.
    std::unique_ptr<DialogBox> mDialogBox;
    MenuPage mCurrentPage;
    std::vector<std::unique_ptr<MenuPage>> mPages;
    Array<Counted<MenuSelection>> mSelections;
    // Every widget the set made: its pages list them by pointer, and creating one puts it in no database.
    Array<Counted<MenuDrawObject>> mMadeWidgets;
    int mMoveSoundRequests = 0;
    float mBrightness = 1.0f;
    float mBurnSpeed = 1.0f;
    float mBurnIntensity = 1.0f;
    MenuListener* mListener = nullptr;
    String mTypedText;
    int mLastKeyCode = 0;
    bool mKeyboardPressed[kKeySlots] = {};
    bool mPadPressed[kKeySlots] = {};
    bool mPadHeld[kKeySlots] = {};
    bool mKeyConsumed[kKeySlots] = {};
    CoreObject* mInputFocus = nullptr;
    PadReading mPadState = {};
    Texture* mBurnTexture = nullptr;
    int mBurnPasses = 0;
    std::unique_ptr<MoviePlayer> mBackgroundMovie;
    String mBackgroundMovieName;
    // The picture memory the movie decodes into, while one plays.
    std::unique_ptr<RenderTarget> mMovieTarget;
    int mBackgroundRestarts = 0;
    // The field parity at the background movie's first frame (-1 before it): a picture is decoded on the fields of
    // that parity only. Each movie keeps its own, so a movie started on the other parity still advances.
    int mMovieFirstParity = -1;
    // The captured picture, the manager's until it goes.
    RenderTarget* mBackgroundImage = nullptr;
    ScreenEffectSettings mBackgroundEffect = GetDefaultBackgroundEffect();
    Array<String> mHistory;
    GameClock mClock;
    CoreScript* mScript = nullptr;
    GlobalContext mSavedContext;
    MenuWidgetStyle mStyle;
    int mState = kStateIdle;
    int mUpdateMask = kUpdateBegin | kUpdateClear | kUpdateEnd | kUpdateFlip;
    bool mInputEnabled = true;

private:
    void AdvanceClock();
    void DrawBackgroundMovie();
    void DrawBackgroundPicture();
    enum class DialogStep
    {
        kNone,
        kPadToBox,
        kTimer,
        kHold,
    };
    // Dialog frames until the box is done or the host stops; the timer's and the hold's ends are theirs.
    void RunDialogFrames(DialogStep step, float timeLeft, const String& function);
    // One frame's steps between the listener's two callbacks, then its presentation; the page transitions read the
    // pad after the update.
    void ListenedFrame(bool readPad);
    // The new widget in the menu's database; null when the class cannot be made.
    template <typename Widget>
    Widget* CreateWidget();
    void AppendToTargetPage(MenuDrawObject* widget);
    // Sets a new text widget up in the current style with its text and appends it; null stays null.
    void PlaceText(MenuText* widget, int x, int y, int w, int h, const String& text);
    static void PumpSystem();
    void Transition(const Array<MenuDrawObject*>& entering, const Array<MenuDrawObject*>& leaving);
    void Fade(int state, float direction);

    std::unique_ptr<ObjectDatabase> mDatabase;
    Array<Counted<CoreObject>> mBorrowed;
    MenuWidgetContext mWidgetContext;
    MenuWidgetContext* mPreviousWidgetContext = nullptr;
    bool mBegun = false;
    bool mScriptFailed = false;
    bool mReportedNoIsFinished = false;
};

// Runs a menu set by number (0 "Intro", 1 "FrontEnd", 2 "Online", 3 "PauseOnline", 4 "Status", 5 "EndGame", 6
// "TestMenu", 7 "IngameLobby", 8 "InGameNetworkError"; "Showfloor" appended in the trade-show edition) and returns when
// it is finished.
void RunMenu(int set, MenuListener* listener, bool fadeIn, bool fadeOut);
void RunMenuSet(const String& name, MenuListener* listener, bool fadeIn, bool fadeOut);
// The set's name by number; empty for any other number.
String GetMenuSetName(int set);

// The local player the running menu is for; 0 outside the queued menus.
extern int gMenuPlayerIndex;

class ActorStatistics;
class PlayerProfile;
// That player's profile and statistics in the game description; null when there is none.
PlayerProfile* GetCurrentPlayerProfile();
ActorStatistics* GetCurrentPlayerStatistics();
