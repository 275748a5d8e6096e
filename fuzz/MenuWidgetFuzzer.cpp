// The menu widgets' script and player input: dialog control lists, attribute-edit lists against a test object,
// list-box texts split and sorted, and sequences of USB key events and pad readings into the on-screen keyboard in
// each input mode and region. Nothing may crash; the keyboard's text stays within its length and its mode's
// characters, and the list box's selection within its rows.

#include "base/system/ConsoleSystem.h"
#include "core/object/ClassRegistration.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "sound/UsbKeyboard.h"
#include "ui/UILibrary.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/MenuAttributeEdit.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/ZORMenu.h"
#include "ui/widgets/VirtualKeyboard.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The object the attribute lists edit.
class FuzzSettings : public CoreObject
{
    DROVMARK_DECLARE_CLASS(FuzzSettings)

public:
    int32_t mCount = 1;
    float mLevel = 0.5f;
};

DROVMARK_DEFINE_CLASS(FuzzSettings, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_INT_ATTRIBUTE("Count", mCount, 1);
    DROVMARK_FLOAT_ATTRIBUTE("Level", mLevel, 0.5f);
}

// Setup installs this as the system's message function, so the reports that bad input causes are
// dropped and 0 goes back to the caller.
int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

// The input's bytes, read from the front; zeros once it runs out.
struct Reader
{
    // Borrowed, not owned: the bytes must outlive the reader.
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    bool Empty() const { return mAt >= mSize; }
    // Takes up to length bytes, fewer when the input ends. A zero byte becomes '?', so callers
    // that pass c_str() on do not lose the tail of the text.
    std::string Text(size_t length)
    {
        std::string text;
        while (text.size() < length && !Empty())
        {
            const char c = char(Byte());
            text.push_back(c == 0 ? '?' : c);
        }
        return text;
    }
};

// Plays back the events in mEvents and reports no key as held. FirstEvent rewinds, so a second
// pass sees the same events; the pointers handed out point into the vector and last only until it
// changes.
class FuzzKeys : public KeyboardDevice
{
public:
    void Reset() override {}
    void Update() override {}
    bool AnyKeyDown() const override { return false; }
    bool IsKeyDown(int) const override { return false; }
    bool IsAltDown() const override { return false; }
    bool IsCtrlDown() const override { return false; }
    bool IsShiftDown() const override { return false; }
    const KeyEvent* FirstEvent() override
    {
        mNext = 0;
        return NextEvent();
    }
    const KeyEvent* NextEvent() override { return mNext < mEvents.size() ? &mEvents[mNext++] : nullptr; }
    std::vector<KeyEvent> mEvents;
    size_t mNext = 0;
};

void FuzzDialogControls(Reader& in)
{
    DialogBox box;
    ZORMenu::SetDialogControls(box, String(in.Text(512).c_str()));
    for (int i = 0; i < box.GetControlCount(); ++i)
    {
        (void)box.GetControl(i);
    }
}

void FuzzAttributeEdit(Reader& in)
{
    Counted<FuzzSettings> settings(new FuzzSettings);
    settings->mCount = int8_t(in.Byte());
    MenuAttributeEdit edit;
    // Half of the byte values put a real attribute path in front, so the edit gets past the lookup
    // more often than random text would. The byte is read in its own statement, ahead of the text.
    const std::string prefix = (in.Byte() & 1) != 0 ? "General.Count|" : "";
    edit.SetAttribute(settings.Get(), String((prefix + in.Text(400)).c_str()));
    // Each round takes at least one byte, so the loop ends with the input.
    while (!in.Empty())
    {
        const uint8_t step = in.Byte();
        if (step % 3 == 0)
        {
            edit.Activate();
        }
        else
        {
            // A remainder of 1 steps back and 2 steps forward: byte 7 gives -1, byte 8 gives +1.
            edit.Step(step % 3 == 1 ? -1 : 1);
        }
        (void)edit.GetShownText();
    }
}

void FuzzListBox(Reader& in)
{
    Counted<MenuListBox> list(new MenuListBox);
    // Zero to three separator characters, read before the item text so that the order of the
    // input's bytes is fixed.
    const std::string separators = in.Text(in.Byte() % 4);
    list->SetTextItems(String(in.Text(600).c_str()), String(separators.c_str()));
    list->SetColumn(in.Byte() % 3, 0.0f, -1, String("Title"), String());
    while (!in.Empty())
    {
        const uint8_t op = in.Byte();
        // Rows run from -8 to 247, so negative rows and rows past the end are tried too: byte 3
        // gives row -5.
        const int row = int(in.Byte()) - 8;
        switch (op % 7)
        {
            case 0:
                // The remainder keeps the sign, so columns run from -3 to 3; row -5 asks for
                // column -1.
                list->SortOnColumn(row % 4);
                break;
            case 1:
                list->RemoveItem(row);
                break;
            case 2:
                list->SelectItemByIndex(row);
                break;
            case 3:
                list->SetItemEnabled(row, (op & 8) != 0);
                break;
            case 4:
                // StepSelection returns the row and the caller stores it. Bit 3 of op gives the
                // direction: op 4 steps back, op 11 steps forward.
                list->mSelectedRow = list->StepSelection(list->mSelectedRow, (op & 8) != 0 ? 1 : -1);
                break;
            case 5:
                list->SetTextItem(row, op % 3, String(in.Text(8).c_str()));
                break;
            default:
                (void)list->GetSelectedItemText();
                break;
        }
        // A selection of -1 means no row and is accepted for any list; otherwise it must be an
        // existing row, checked after every operation.
        if (list->mSelectedRow >= list->GetNumItems() || list->mSelectedRow < -1 ||
            (list->GetNumItems() == 0 && list->mSelectedRow != -1))
        {
            std::abort();
        }
    }
}

bool IsNameChar(uint8_t c, int region)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return letter || c == ' ' || (region == 2 && c >= '0' && c <= '9');
}

// The first byte packs the setup: the low two bits give the mode, the next bits the region modulo
// 3, and bit 7 asks for a final draw. For example 0x86 gives mode 2, region 0 and a draw.
void FuzzKeyboard(Reader& in)
{
    const uint8_t setup = in.Byte();
    const int mode = setup % 4;
    const int region = (setup / 4) % 3;
    // The override is static and outlives the keyboard, so it is set before the keyboard is built
    // and put back to -1 at the end; otherwise the next input would start with this region.
    VirtualKeyboard::SetRegionOverride(region);
    VirtualKeyboard keyboard;
    keyboard.Open();
    keyboard.SetInputMode(mode);
    keyboard.SetMaxLength(in.Byte() % 40);
    FuzzKeys keys;
    while (!in.Empty() && !keyboard.IsDone())
    {
        // Without this, the events of earlier rounds would be played again.
        keys.mEvents.clear();
        const uint8_t kind = in.Byte();
        // Bit 0 adds a key event, bit 1 makes it a press and bit 2 a repeat, so 7 is a repeated
        // press; an even byte leaves only the pad.
        if ((kind & 1) != 0)
        {
            KeyEvent event = {};
            event.key = in.Byte();
            event.character = int8_t(in.Byte());
            event.down = (kind & 2) != 0 ? 1 : 0;
            event.repeat = (kind & 4) != 0 ? 1 : 0;
            keys.mEvents.push_back(event);
        }
        PadReading pad = {};
        pad.mStick[0] = float(int8_t(in.Byte())) / 127.0f;
        pad.mStick[1] = float(int8_t(in.Byte())) / 127.0f;
        const uint16_t held = uint16_t(in.Byte() | (in.Byte() << 8));
        for (int key = 0; key < 12; ++key)
        {
            // Setting the lowest bit keeps a held key's pressure above zero, even when the input
            // has run out. Only held keys use up a byte.
            pad.mPressure[key] = (held & (1u << key)) != 0 ? uint8_t(in.Byte() | 1) : 0;
        }
        keyboard.HandleInput(pad, &keys);
        keyboard.Update(0.016f);
        const String& text = keyboard.mEditText;
        if (text.GetLength() > keyboard.GetMaxLength())
        {
            std::abort();
        }
        for (int i = 0; i < text.GetLength(); ++i)
        {
            // Plain char may be signed; the cast keeps bytes above 127 from turning negative in
            // the range tests.
            const uint8_t c = uint8_t(text.GetText()[i]);
            // Mode 0 asks the keyboard itself. Mode 1 follows the region and allows no leading or
            // doubled space: "A  B" fails at index 2, while a trailing space passes because the
            // text may still be growing. Modes 2 and 3 pass region 2, which allows digits whatever
            // the region is.
            const bool fine = mode == 0 ? keyboard.IsCharAllowed(c)
                              : mode == 1
                                  ? IsNameChar(c, region) && !(c == ' ' && (i == 0 || text.GetText()[i - 1] == ' '))
                                  : IsNameChar(c, 2);
            if (!fine)
            {
                std::abort();
            }
        }
    }
    if ((setup & 0x80) != 0)
    {
        keyboard.Draw();
    }
    VirtualKeyboard::SetRegionOverride(-1);
}

int RunInput(const uint8_t* data, size_t size)
{
    // One reader goes by reference to the chosen target, which continues at the second byte.
    Reader in{data, size};
    switch (in.Byte() % 4)
    {
        case 0:
            FuzzDialogControls(in);
            break;
        case 1:
            FuzzAttributeEdit(in);
            break;
        case 2:
            FuzzListBox(in);
            break;
        default:
            FuzzKeyboard(in);
            break;
    }
    return 0;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    RegisterUI();
    (void)ClassRegistry::RegisterClass(&FuzzSettings::StaticClassDescriptor);
    ObjectReferenceTracker::Create();
    // Kept for the whole run and shared by all inputs.
    gGlobalContext.mDatabase = ClassRegistry::CreateObjectDatabase();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        // Runs ahead of the checked call, so the lasting objects made here are not created inside
        // it.
        Setup();
        ready = true;
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
