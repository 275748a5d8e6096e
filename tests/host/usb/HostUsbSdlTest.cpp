/*
 * Feeds made-up SDL events to the host's USB devices and checks the keyboard and mouse state that
 * comes out of the input module's server. An event becomes a report, polling carries the report to
 * the module, and an RPC call reads it back. Reading also takes the waiting reports, so a second
 * read with nothing new answers kNoInput.
 */
#include "host/usb/HostUsbSdl.h"

#include "host/iop/IopHost.h"
#include "host/iop/IopRpc.h"
#include "host/system/GuestMemory.h"
#include "host/system/HostSystem.h"
#include "host/usb/HostUsb.h"
#include "iop/input/Tessiv.h"
#include "sound/UsbInputProtocol.h"
#include "tests/support/GlobalStateGuards.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace UsbInputProtocol;

namespace
{
// The reply is written straight over this struct for kStateBytes bytes, so its layout and size
// have to match what the server sends.
struct InputState
{
    KeyboardState keyboard;
    MouseState mouse;
    uint8_t rest[16];
};

// The SDL devices plugged into the host's USB driver, read through the input module as the main program reads them.
class HostUsbSdlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The table is emptied first and filled before IopStart, so that the two modules named
        // here are the ones that start.
        IopResetBuiltinModules();
        HostUsbRegisterModule();
        IopRegisterBuiltinModule("Tessiv", "", Tessiv::kModuleVersion, Tessiv::TessivStart);
        IopStart(HostPtr);
        // The server may not exist yet on the first tries, so binding is repeated with a poll
        // between. The limit makes a server that never appears a failure and not an endless loop.
        for (int i = 0; i < 1000 && !mClient.mBound; ++i)
        {
            ASSERT_EQ(IopRpcBind(mClient, kServerId), 0);
            HostPoll();
        }
        ASSERT_TRUE(mClient.mBound);
        HostUsbAttachSdlDevices();
        Settle();
    }

    void TearDown() override
    {
        IopStop();
        IopResetBuiltinModules();
    }

    // A report needs host polls to travel from the driver to the module. Without them a read could
    // come too early and find nothing.
    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
        {
            HostPoll();
        }
    }

    static void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        HostUsbFeedSdlEvent(event);
        Settle();
    }

    InputState Read()
    {
        InputState state = {};
        EXPECT_EQ(IopRpcCall(mClient, kCallInputState, 0, nullptr, 0, &state, kStateBytes), 0);
        return state;
    }

    IopRpcClient mClient;
    TimeGuard mTime;
};

TEST_F(HostUsbSdlTest, KeysAndModifiersBecomeKeyboardReports)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_A, true);
    InputState state = Read();
    EXPECT_EQ(state.keyboard.modifier, 0x02);
    // Shift goes into the modifier byte and takes no key slot, so A, usage 4, is in the first slot
    // and the second is empty.
    EXPECT_EQ(state.keyboard.keys[0], 4);
    EXPECT_EQ(state.keyboard.keys[1], 0);

    // An auto-repeat of SDL's changes nothing; a release empties the slot.
    SDL_Event repeat = {};
    repeat.type = SDL_KEYDOWN;
    repeat.key.keysym.scancode = SDL_SCANCODE_A;
    repeat.key.repeat = 1;
    HostUsbFeedSdlEvent(repeat);
    Settle();
    // kNoInput shows that the repeat sent no report at all, not merely one with the same keys.
    EXPECT_EQ(Read().keyboard.modifier, kNoInput);
    Key(SDL_SCANCODE_A, false);
    EXPECT_EQ(Read().keyboard.keys[0], 0);
}

TEST_F(HostUsbSdlTest, MoreThanSixKeysHeldReportRollOver)
{
    const SDL_Scancode keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D,
                                 SDL_SCANCODE_E, SDL_SCANCODE_F, SDL_SCANCODE_G};
    // Read after each key: the module's ring holds three reports and drops what comes while it is full.
    InputState state = {};
    for (SDL_Scancode key : keys)
    {
        Key(key, true);
        state = Read();
    }
    // With seven keys held, all six slots carry the error, not just the last.
    for (int32_t key : state.keyboard.keys)
    {
        EXPECT_EQ(key, kRollOverError);
    }
    Key(SDL_SCANCODE_G, false);
    // Six held keys fit again, in the order they were pressed, so F is last. SDL's scancodes
    // follow the USB usage numbers, so they compare directly.
    EXPECT_EQ(Read().keyboard.keys[5], SDL_SCANCODE_F);
}

TEST_F(HostUsbSdlTest, MouseButtonsMovesAndTheWheelBecomeMouseReports)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    HostUsbFeedSdlEvent(event);
    Settle();
    EXPECT_EQ(Read().mouse.buttons, 0x02);
    event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.xrel = 300; // three reports, which fill the module's ring: 127, 127, 46
    event.motion.yrel = -5;
    HostUsbFeedSdlEvent(event);
    Settle();
    InputState state = Read();
    EXPECT_EQ(state.mouse.buttons, 0x02) << "still held";
    EXPECT_EQ(state.mouse.dx, 300);
    // The vertical move is counted once, although the horizontal one is spread over three reports.
    EXPECT_EQ(state.mouse.dy, -5);

    // The wheel and the release are fed with no read between them, so the next read combines two
    // reports.
    event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -2;
    HostUsbFeedSdlEvent(event);
    event = {};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_RIGHT;
    HostUsbFeedSdlEvent(event);
    Settle();
    state = Read();
    EXPECT_EQ(state.mouse.wheel, -2);
    EXPECT_EQ(state.mouse.buttons, 0x02); // the reports' buttons ORed: pressed in the first, released in the second
    EXPECT_EQ(Read().mouse.buttons, kNoInput);
}
} // namespace
