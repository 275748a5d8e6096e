/*
 * Feeds keyboard states with made-up times into the keyboard and reads back the key events and
 * held keys that result. One test takes the whole path instead, from an attached device through
 * two polls of the input module to an update. The last tests leave the keyboard out and look at
 * the module alone: unbound, and bound to a server that speaks another version. Module state is
 * static, so each test that touches it resets it.
 */
#include "sound/UsbKeyboard.h"

#include "base/system/IopModule.h"
#include "sound/UsbInputModule.h"
#include "tests/support/SystemReportCapture.h"
#include "tests/support/UsbInputRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace UsbInputProtocol;

namespace
{
constexpr int32_t kLeftShift = 0x02;
constexpr int32_t kRightShift = 0x20;
// Key codes are USB HID usage numbers. Letters run on from a at 4, so 5 is b, 6 is c and 29 is z.
constexpr int32_t kKeyA = 4;
constexpr int32_t kKeypad7 = 95;

class UsbKeyboardTest : public testing::Test
{
protected:
    // The body runs before the members are destroyed, so the modules are reset while the rig still
    // stands.
    ~UsbKeyboardTest() override
    {
        UsbInputModule::Reset();
        IopModule::Reset();
    }

    // Unused key places stay 0, meaning no key, and keys beyond the report's capacity are dropped.
    static KeyboardState State(int32_t modifier, int32_t lights, std::vector<int32_t> keys)
    {
        KeyboardState state = {modifier, lights, {}};
        for (size_t i = 0; i < keys.size() && i < size_t(kKeyCount); ++i)
        {
            state.keys[i] = keys[i];
        }
        return state;
    }

    // The modifier value marks that nothing arrived. This differs from State(0, 0, {}), a real
    // report that says every key is up.
    static KeyboardState NoReport() { return State(kNoInput, 0, {}); }

    // Copies the events, since the next Apply builds a new list.
    std::vector<KeyEvent> Events()
    {
        std::vector<KeyEvent> events;
        for (const KeyEvent* e = mKeyboard.FirstEvent(); e; e = mKeyboard.NextEvent())
        {
            events.push_back(*e);
        }
        return events;
    }

    static void Expect(const KeyEvent& event, int32_t key, int character, int down, int repeat)
    {
        EXPECT_EQ(event.key, key);
        EXPECT_EQ(event.character, character);
        EXPECT_EQ(event.down, down);
        EXPECT_EQ(event.repeat, repeat);
    }

    UsbInputRig mRig;
    // Declared after the rig, so the rig is already up when the keyboard is constructed and is
    // destroyed after it.
    UsbKeyboard mKeyboard;
};

TEST_F(UsbKeyboardTest, KeysTranslateOnAUsLayout)
{
    struct Case
    {
        int key;
        int32_t lights;
        int32_t modifier;
        int character;
    };
    // Shift and Caps Lock cancel out for letters, but Caps Lock leaves digits alone, so key 39
    // with both gives ')'. Keypad digits and the point need Num Lock, while the keypad's '/' and
    // '+' do not. A 0 means that the key has no character.
    const Case cases[] = {
        {kKeyA, 0, 0, 'a'},
        {kKeyA, kLightCapsLock, 0, 'A'},
        {kKeyA, 0, kLeftShift, 'A'},
        {kKeyA, kLightCapsLock, kRightShift, 'a'},
        {29, 0, 0, 'z'},
        {30, 0, 0, '1'},
        {30, 0, kLeftShift, '!'},
        {31, 0, kLeftShift, '@'},
        {35, 0, kLeftShift, '^'},
        {39, 0, 0, '0'},
        {39, kLightCapsLock, kLeftShift, ')'},
        {45, 0, kLeftShift, '_'},
        {49, 0, 0, '\\'},
        {52, 0, 0, '\''},
        {52, 0, kLeftShift, '"'},
        {56, 0, kLeftShift, '?'},
        {40, 0, 0, 10},
        {88, 0, 0, 10},
        {42, 0, 0, 8},
        {43, 0, 0, 9},
        {44, 0, kLeftShift, 32},
        {84, 0, 0, '/'},
        {87, 0, kLeftShift, '+'},
        {kKeypad7, 0, 0, 0},
        {kKeypad7, kLightNumLock, 0, '7'},
        {98, kLightNumLock, 0, '0'},
        {99, kLightNumLock, 0, '.'},
        {99, 0, 0, 0},
        {41, 0, 0, 0}, // Escape
        {50, 0, 0, 0}, // the non-US key
        {58, 0, 0, 0}, // F1
        {100, kLightNumLock, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " lights " << c.lights << " modifier " << c.modifier);
        EXPECT_EQ(UsbKeyboard::KeyToChar(c.key, c.lights, c.modifier), c.character);
    }
}

TEST_F(UsbKeyboardTest, ModifiersThenReleasesThenPressesAreListed)
{
    mKeyboard.Apply(State(0, 0, {kKeyA, 5}), 0);
    mKeyboard.Apply(State(kLeftShift, kLightCapsLock, {5, 6}), 10);
    std::vector<KeyEvent> events = Events();
    // Key 5 is in both reports and makes no event. The three come from the Shift going down, key 4
    // going up and key 6 going down.
    ASSERT_EQ(events.size(), 3u);
    // A modifier bit becomes a key code of its own, 224 plus the bit's number: left Shift is bit
    // 1, hence 225.
    Expect(events[0], 225, 0, 1, 0);
    Expect(events[1], kKeyA, 'a', 0, 0); // with the lights and modifier it was pressed under
    Expect(events[2], 6, 'c', 1, 0);     // Caps Lock and Shift together: lower case
    EXPECT_TRUE(mKeyboard.IsShiftDown());
    EXPECT_TRUE(mKeyboard.IsKeyDown(225));
    EXPECT_TRUE(mKeyboard.IsKeyDown(5));
    EXPECT_FALSE(mKeyboard.IsKeyDown(kKeyA));
    EXPECT_FALSE(mKeyboard.IsCtrlDown());
}

TEST_F(UsbKeyboardTest, AKeypadKeyWithoutNumLockStillGoesDownAndUp)
{
    // The key has no character here, so press and release have to be found by key code; judging by
    // character would lose both.
    mKeyboard.Apply(State(0, 0, {kKeypad7}), 0);
    mKeyboard.Apply(State(0, 0, {}), 10);
    mKeyboard.Apply(State(0, 0, {kKeypad7}), 20);
    std::vector<KeyEvent> events = Events();
    // Three reports were applied, but only the last one's event is listed, as each Apply starts
    // the list afresh.
    ASSERT_EQ(events.size(), 1u);
    Expect(events[0], kKeypad7, 0, 1, 0);
    mKeyboard.Apply(State(0, 0, {}), 30);
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    Expect(events[0], kKeypad7, 0, 0, 0);
    EXPECT_FALSE(mKeyboard.AnyKeyDown());
}

TEST_F(UsbKeyboardTest, AHeldKeyRepeatsFrom301MsInEveryUpdateWithoutAReport)
{
    mKeyboard.Apply(State(0, 0, {kKeyA}), 1000);
    // 300 ms after the press is not yet enough; the first repeat comes at 301.
    mKeyboard.Apply(NoReport(), 1300);
    EXPECT_TRUE(Events().empty());
    mKeyboard.Apply(NoReport(), 1301);
    std::vector<KeyEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    Expect(events[0], kKeyA, 'a', 1, 1);
    // The roll-over code is no report either.
    mKeyboard.Apply(State(0, 0, {kRollOverError, kRollOverError}), 1317);
    // Only 16 ms after the previous repeat there is another: past the first delay, no further wait
    // applies.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_TRUE(mKeyboard.IsKeyDown(kKeyA));

    // An empty report is a real one and releases the key, so the long silence after it brings no
    // repeat.
    mKeyboard.Apply(State(0, 0, {}), 1334);
    mKeyboard.Apply(NoReport(), 2000);
    EXPECT_TRUE(Events().empty());
}

TEST_F(UsbKeyboardTest, LockQueriesReadTheLights)
{
    mKeyboard.Apply(State(0, kLightNumLock, {}), 0);
    // These query codes ask for a light and not a key, so a lit Num Lock answers true here while
    // AnyKeyDown stays false.
    EXPECT_FALSE(mKeyboard.IsKeyDown(UsbKeyboard::kQueryCapsLock));
    EXPECT_TRUE(mKeyboard.IsKeyDown(UsbKeyboard::kQueryNumLock));
    EXPECT_FALSE(mKeyboard.IsKeyDown(UsbKeyboard::kQueryScrollLock));
    EXPECT_FALSE(mKeyboard.AnyKeyDown());
    mKeyboard.Reset();
    EXPECT_FALSE(mKeyboard.IsKeyDown(UsbKeyboard::kQueryNumLock));
}

TEST_F(UsbKeyboardTest, AReportFromTheDeviceBecomesAKeyEvent)
{
    ASSERT_TRUE(mKeyboard.IsBound());
    int device = UsbInputRig::Attach(HostUsbDeviceSpec::BootKeyboard());
    // A boot keyboard report has eight bytes: modifiers, a reserved byte, then six key codes, so
    // the key goes into the third.
    ASSERT_TRUE(UsbInputRig::Send(device, {0, 0, uint8_t(kKeyA), 0, 0, 0, 0, 0}));
    UsbInputModule::Poll(); // issues the call
    // The call has to finish between the two polls, or the second would find no reply to take.
    UsbInputRig::Settle();
    UsbInputModule::Poll(); // takes its reply
    mKeyboard.Update();
    std::vector<KeyEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    Expect(events[0], kKeyA, 'a', 1, 0);
}

TEST(UsbInputModuleTest, AnUnboundModuleReadsAsNoInput)
{
    UsbInputModule::Reset();
    EXPECT_FALSE(UsbInputModule::IsBound());
    // The states can be read without a module: the getters still return one, marked as no input,
    // so a caller need not ask IsBound first.
    EXPECT_EQ(UsbInputModule::GetKeyboardState()->modifier, kNoInput);
    EXPECT_EQ(UsbInputModule::GetMouseState()->buttons, kNoInput);
}

// A module under the input module's name whose server answers every call with a version this client does not speak.
namespace WrongVersion
{
constexpr uint32_t kBufferBytes = 64;
const IopKernel* sKernel = nullptr;
alignas(16) uint8_t sReceive[kBufferBytes];
// Static because the reply is read after Dispatch has returned.
alignas(16) uint8_t sReply[kBufferBytes];

int sCalls = 0;

// Function number and arguments are ignored, so the version question gets the same wrong answer as
// any other call.
void* Dispatch(int, void*, int)
{
    ++sCalls;
    const uint32_t version = kDriverVersion + 1;
    std::memcpy(sReply, &version, sizeof(version));
    return sReply;
}

// Runs as the server thread. The server must be registered on the queue before the loop starts to
// take calls from it.
void Serve(void*)
{
    int queue = sKernel->RpcCreateQueue();
    sKernel->RpcRegisterServer(queue, kServerId, Dispatch, sReceive, kBufferBytes);
    sKernel->RpcLoop(queue);
}

int Start(int argc, char**, const IopKernel* kernel)
{
    if (argc < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    // Stored before the thread starts, since Serve reads it and gets no argument.
    sKernel = kernel;
    kernel->SifInitRpc();
    IopThreadParam param = {0, Serve, 40, 2048, "wrong version"};
    kernel->StartThread(kernel->CreateThread(&param), nullptr);
    return IOP_REMOVABLE_RESIDENT_END;
}
} // namespace WrongVersion

TEST(UsbInputModuleTest, AModuleAnsweringAnotherVersionStaysBoundAndIsNotLoadedAgain)
{
    TimeGuard time;
    UsbInputModule::Reset();
    IopResetBuiltinModules();
    HostUsbRegisterModule();
    IopRegisterBuiltinModule("Tessiv", "", Tessiv::kModuleVersion, WrongVersion::Start);
    IopStart(HostPtr);
    WrongVersion::sCalls = 0;
    {
        SystemReportCapture reports;
        // The first Bind reports the mismatch but leaves the module bound, so the next one answers
        // true without another call. The result of Bind tells of a version mismatch only the first
        // time; IsBound does not tell of it at all.
        EXPECT_FALSE(UsbInputModule::Bind()) << "the version differs";
        EXPECT_TRUE(SystemReportCapture::Contains("answered version"));
        EXPECT_TRUE(UsbInputModule::IsBound());
        EXPECT_EQ(WrongVersion::sCalls, 1);
        EXPECT_TRUE(UsbInputModule::Bind()) << "bound already";
        EXPECT_EQ(WrongVersion::sCalls, 1) << "the second bind neither loads nor asks again";
    }
    // The client lets go before the processor is stopped. Clearing the built-in modules last keeps
    // the wrong server from being found by a later test.
    UsbInputModule::Reset();
    IopModule::Reset();
    IopStop();
    IopResetBuiltinModules();
}
} // namespace
