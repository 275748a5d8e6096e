/*
 * Drives a DualShockPad, frame by frame, against a simulated controller. A test sets the fields of
 * a HostFakePad port, opens a pad on it and calls Update, which advances the pad's current step
 * and fills a reading that counts only when Update returns true. Expected frame counts and step
 * names pin down the path from CheckMode through analog mode, motor alignment and pressure mode to
 * Read. The fixture shares the fake ports, the list of opened pads and a single reading, and its
 * teardown checks that no module reference outlives the pads.
 */
#include "base/system/PadDevice.h"
// The reading has one definition, whichever of the two headers a caller includes.
#include "base/system/PadReading.h"

#include "base/system/IopModule.h"
#include "host/iop/IopHost.h"
#include "host/pad/HostFakePad.h"
#include "host/system/GuestMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Turns a step into text so that a failed comparison prints a name instead of a raw member
// pointer. Member function pointers can be compared for equality but not ordered or switched on,
// hence the linear search. A step missing from the table comes out as "?", which matches no
// expected name, so a new step needs an entry here.
std::string StepName(DualShockPad::Step step)
{
    struct
    {
        DualShockPad::Step mStep;
        const char* mName;
    } const steps[] = {
        {&DualShockPad::CheckMode, "CheckMode"},
        {&DualShockPad::CheckAnalogCapable, "CheckAnalogCapable"},
        {&DualShockPad::SetAnalogMode, "SetAnalogMode"},
        {&DualShockPad::WaitAnalogMode, "WaitAnalogMode"},
        {&DualShockPad::AlignActuators, "AlignActuators"},
        {&DualShockPad::WaitAlignActuators, "WaitAlignActuators"},
        {&DualShockPad::CheckPressure, "CheckPressure"},
        {&DualShockPad::EnterPressureMode, "EnterPressureMode"},
        {&DualShockPad::WaitPressureMode, "WaitPressureMode"},
        {&DualShockPad::Read, "Read"},
    };
    for (const auto& entry : steps)
    {
        if (entry.mStep == step)
        {
            return entry.mName;
        }
    }
    return "?";
}

// Owns the fake controllers and the pads opened through OpenPad. mReading is shared by the
// helpers: FramesToRead writes it and ExpectCleared inspects it, so with two pads open it holds
// the result of whichever was updated last.
class PadDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The pad modules are the I/O processor's own, resident once it runs.
        IopStart(HostPtr);
        HostSetPads(&mPads);
    }

    // The pads must go first, because the checks below expect their destruction to have dropped
    // the last module reference and unloaded padman. The fake pads are detached and the I/O
    // processor stopped only after that.
    void TearDown() override
    {
        for (DualShockPad* pad : mOpened)
        {
            delete pad;
        }
        EXPECT_EQ(PadModules::GetRefCount(), 0);
        EXPECT_EQ(IopModule::Find("padman"), nullptr);
        HostSetPads(nullptr);
        IopStop();
    }

    // The pad is recorded before Open is tried, so TearDown frees it even when the open fails. A
    // test may still call Close on it, but must not delete it.
    DualShockPad* OpenPad(int port)
    {
        DualShockPad* pad = CreatePadDevice();
        mOpened.push_back(pad);
        EXPECT_TRUE(pad->Open(port));
        return pad;
    }

    // Updates until the reading is valid; the frames that took, or -1.
    int FramesToRead(DualShockPad* pad, int limit = 100)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            // The count includes the frame that delivers the reading, so a pad already in Read
            // that succeeds at once gives 1.
            if (pad->Update(&mReading))
            {
                return frame;
            }
        }
        return -1;
    }

    // A cleared reading is not all zero bytes: mSpare stays at -1 while sticks, pressures and
    // digital buttons are 0.
    void ExpectCleared() const
    {
        for (float stick : mReading.mStick)
        {
            EXPECT_EQ(stick, 0.0f);
        }
        EXPECT_EQ(mReading.mSpare, -1.0f);
        for (uint8_t value : mReading.mPressure)
        {
            EXPECT_EQ(value, 0);
        }
        for (uint8_t value : mReading.mDigital)
        {
            EXPECT_EQ(value, 0);
        }
    }

    HostFakePad mPads;
    std::vector<DualShockPad*> mOpened;
    PadReading mReading{};
};

TEST_F(PadDeviceTest, WalksIntoAnalogModeWithMotorsAndPressure)
{
    // One frame of latency makes each Wait step show up twice in the list below: once when the
    // request is made and once while it is still pending.
    mPads.GetPort(0).mLatency = 1;
    DualShockPad* pad = OpenPad(0);
    EXPECT_STREQ(pad->mName.GetText(), "PS2 DualShock2");
    EXPECT_EQ(pad->mKind, 16);
    EXPECT_EQ(pad->mOpen, 1);
    EXPECT_EQ(DualShockPad::GetOpenPad(0), pad);
    // Each entry is the step left behind by one Update, not the step that Update ran. The pad
    // starts in CheckMode, so the first entry is already CheckAnalogCapable. After analog mode is
    // reached it goes through CheckMode again, and this time moves on to the actuators.
    const std::vector<std::string> expected = {
        "CheckAnalogCapable",
        "SetAnalogMode",
        "WaitAnalogMode",
        "WaitAnalogMode",
        "CheckMode",
        "AlignActuators",
        "WaitAlignActuators",
        "WaitAlignActuators",
        "CheckPressure",
        "EnterPressureMode",
        "WaitPressureMode",
        "WaitPressureMode",
        "Read",
        "Read",
    };
    std::vector<std::string> steps;
    std::vector<bool> valid;
    for (size_t frame = 0; frame < expected.size(); ++frame)
    {
        valid.push_back(pad->Update(&mReading));
        steps.push_back(StepName(pad->mStep));
    }
    EXPECT_EQ(steps, expected);
    // Entering Read does not yet produce data. The 13th update only selects the step, and the 14th
    // is the first to run it and return true.
    std::vector<bool> expectedValid(expected.size(), false);
    expectedValid.back() = true;
    EXPECT_EQ(valid, expectedValid);
    EXPECT_EQ(pad->mPressureMode, 1);
    // Motors 0 and 1 take the first two places and 255 fills the rest. The loop compares both the
    // pad's own copy and what the controller received.
    const uint8_t alignment[6] = {0, 1, 255, 255, 255, 255};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(pad->mAlignment[i], alignment[i]);
        EXPECT_EQ(mPads.GetPort(0).mAlignment[size_t(i)], alignment[i]);
    }
    EXPECT_TRUE(mPads.GetPort(0).mAnalog);
    EXPECT_TRUE(mPads.GetPort(0).mPressure);
    EXPECT_TRUE(pad->IsConnected());
}

TEST_F(PadDeviceTest, LatencyOfTheController)
{
    // From digital mode a pad passes three waits (analog, alignment, pressure), so each frame of
    // latency costs three: 11 + 3 * 3 = 20. A controller already in analog mode skips the first
    // wait and the steps around it, giving 7 + 2 * 2 = 11 for a latency of 2.
    struct Case
    {
        bool mAnalog;
        int mLatency;
        int mFrames;
    } const cases[] = {
        {false, 0, 11}, {false, 1, 14}, {false, 3, 20}, {true, 0, 7}, {true, 2, 11},
    };
    for (const Case& c : cases)
    {
        HostFakePad::Port& port = mPads.GetPort(0);
        mPads.SetConnected(0, true);
        // Set for every case because the previous pad switched this same port to analog mode.
        port.mAnalog = c.mAnalog;
        port.mLatency = c.mLatency;
        DualShockPad* pad = CreatePadDevice();
        ASSERT_TRUE(pad->Open(0));
        EXPECT_EQ(FramesToRead(pad), c.mFrames) << c.mAnalog << " " << c.mLatency;
        // Deleted here rather than through mOpened, since the next case opens the same port again.
        delete pad;
    }
}

TEST_F(PadDeviceTest, ControllersWithLess)
{
    // No analog mode: the report is valid but carries nothing, and the pad keeps looking.
    HostFakePad::Port& port = mPads.GetPort(0);
    port.mAnalogCapable = false;
    port.mInput.mButtons = HostPadCross;
    DualShockPad* pad = OpenPad(0);
    EXPECT_EQ(FramesToRead(pad), 3);
    // The third update returns true, yet the pad is back in CheckMode rather than in Read, so it
    // will ask again on later frames.
    EXPECT_EQ(StepName(pad->mStep), "CheckMode");
    ExpectCleared();

    // No motors: no alignment and no pressure mode; pressures come from the buttons.
    HostFakePad::Port& second = mPads.GetPort(1);
    second.mAnalog = true;
    second.mActuators = 0;
    second.mInput.mButtons = HostPadCross;
    second.mInput.mPressure[HostPadPressureCross] = 7;
    DualShockPad* other = OpenPad(1);
    EXPECT_EQ(FramesToRead(other), 3);
    EXPECT_EQ(other->mPressureMode, 0);
    // The button counts as fully pressed; the 7 set in the port's pressure data is ignored because
    // pressure mode was never entered.
    EXPECT_EQ(mReading.mPressure[HostPadPressureCross], 255);

    // Another kind of controller is never taken on.
    mPads.GetPort(1).mOtherId = 2;
    EXPECT_FALSE(other->IsConnected());
    // The pad had already reached Read, so it is put back by hand to show that CheckMode itself
    // does not let this controller through.
    other->mStep = &DualShockPad::CheckMode;
    EXPECT_EQ(FramesToRead(other, 10), -1);
    EXPECT_EQ(StepName(other->mStep), "CheckMode");
}

TEST_F(PadDeviceTest, RefusedAndFailedRequestsAreRetried)
{
    HostFakePad::Port& port = mPads.GetPort(0);
    // Updates 1 and 2 lead to SetAnalogMode, updates 3 and 4 are refused and leave the step
    // unchanged, and update 5 is accepted and moves on to WaitAnalogMode.
    port.mRefusals = 2;
    DualShockPad* pad = OpenPad(0);
    pad->Update(&mReading);
    pad->Update(&mReading);
    EXPECT_EQ(StepName(pad->mStep), "SetAnalogMode");
    pad->Update(&mReading);
    pad->Update(&mReading);
    EXPECT_EQ(StepName(pad->mStep), "SetAnalogMode");
    pad->Update(&mReading);
    EXPECT_EQ(StepName(pad->mStep), "WaitAnalogMode");
    // This is a different failure from a refusal: the request was accepted but does not complete.
    // The wait step therefore goes back to SetAnalogMode to issue it again.
    port.mFailNext = true;
    pad->Update(&mReading);
    EXPECT_EQ(StepName(pad->mStep), "SetAnalogMode");
    EXPECT_FALSE(port.mAnalog);
    // Two frames less than the 11 of a fresh start, because CheckMode and CheckAnalogCapable are
    // already behind the pad.
    EXPECT_EQ(FramesToRead(pad), 9);
}

TEST_F(PadDeviceTest, DisconnectionStartsOver)
{
    DualShockPad* pad = OpenPad(0);
    mPads.GetPort(0).mInput.mLeftX = 255;
    ASSERT_GT(FramesToRead(pad), 0);
    // The byte is centred on 128 and divided by 128: (255 - 128) / 128 = 0.9921875.
    EXPECT_EQ(mReading.mStick[0], 0.9921875f);
    mPads.SetConnected(0, false);
    EXPECT_FALSE(pad->Update(&mReading));
    // A single update is enough to notice the loss, drop the old values and restart the sequence.
    EXPECT_EQ(StepName(pad->mStep), "CheckMode");
    ExpectCleared();
    EXPECT_FALSE(pad->IsConnected());
    mPads.SetConnected(0, true);
    // The full 11 frames again: the controller comes back in digital mode, and nothing negotiated
    // before the disconnection is reused.
    EXPECT_EQ(FramesToRead(pad), 11);

    // A controller that leaves analog mode by itself is brought back.
    mPads.GetPort(0).mAnalog = false;
    // Unlike a disconnection this still returns true, so callers get a valid but empty reading
    // while the pad negotiates again.
    EXPECT_TRUE(pad->Update(&mReading));
    EXPECT_EQ(StepName(pad->mStep), "CheckMode");
    ExpectCleared();
}

TEST_F(PadDeviceTest, UnreadableReportsAreNotValid)
{
    DualShockPad* pad = OpenPad(0);
    mPads.GetPort(0).mInput.mButtons = HostPadStart;
    ASSERT_GT(FramesToRead(pad), 0);
    EXPECT_EQ(mReading.mDigital[1], 255);
    // The two failures are tried one at a time: first a report that arrives with a bad status,
    // then, with the status restored, a read that fails outright. Both must clear the Start button
    // seen above.
    mPads.GetPort(0).mReportStatus = 0xff;
    EXPECT_FALSE(pad->Update(&mReading));
    ExpectCleared();
    mPads.GetPort(0).mReportStatus = 0;
    mPads.GetPort(0).mReadFails = true;
    EXPECT_FALSE(pad->Update(&mReading));
    ExpectCleared();
    // A null reading is accepted as an argument and reported as not valid; mReadFails is still set
    // at this point.
    EXPECT_FALSE(pad->Update(nullptr));
}

TEST_F(PadDeviceTest, StickValues)
{
    DualShockPad* pad = OpenPad(0);
    ASSERT_GT(FramesToRead(pad), 0);
    // Values are (byte - 128) / 128, so the range is lopsided: byte 0 reaches -1 exactly, while
    // byte 255 stops at 127/128. Dividing by a power of two is exact in a float, which is why the
    // checks can use plain equality.
    struct Case
    {
        uint8_t mByte;
        float mValue;
    } const cases[] = {
        {128, 0.0f}, {255, 0.9921875f}, {0, -1.0f}, {1, -0.9921875f}, {192, 0.5f}, {64, -0.5f}, {129, 0.0078125f},
    };
    HostPadInput& input = mPads.GetPort(0).mInput;
    for (const Case& c : cases)
    {
        input.mLeftX = input.mLeftY = input.mRightX = input.mRightY = c.mByte;
        ASSERT_TRUE(pad->Update(&mReading));
        for (float stick : mReading.mStick)
        {
            EXPECT_EQ(stick, c.mValue) << int(c.mByte);
        }
    }
    // Each axis from its own byte: left X, left Y, right X, right Y.
    input.mLeftX = 255;
    input.mLeftY = 0;
    input.mRightX = 64;
    input.mRightY = 192;
    ASSERT_TRUE(pad->Update(&mReading));
    EXPECT_EQ(mReading.mStick[0], 0.9921875f);
    EXPECT_EQ(mReading.mStick[1], -1.0f);
    EXPECT_EQ(mReading.mStick[2], -0.5f);
    EXPECT_EQ(mReading.mStick[3], 0.5f);
    EXPECT_EQ(mReading.mSpare, -1.0f);
}

TEST_F(PadDeviceTest, DeadZones)
{
    DualShockPad* pad = OpenPad(0);
    ASSERT_GT(FramesToRead(pad), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The zone is compared with the stick's magnitude and values outside it are not rescaled. Byte
    // 140 is 12/128 = 0.09375 and falls inside 0.1, while 141 is 13/128 = 0.1015625 and passes
    // unchanged. The edge belongs to the zone, as 192 gives exactly 0.5 and reads 0. A negative
    // zone acts like its positive counterpart, NaN acts like none, and 2 silences even a full
    // deflection.
    struct Case
    {
        float mDeadZone;
        uint8_t mByte;
        float mValue;
    } const cases[] = {
        {0.1f, 140, 0.0f},  {0.1f, 141, 0.1015625f},  {0.1f, 116, 0.0f},       {0.1f, 115, -0.1015625f},
        {-0.1f, 140, 0.0f}, {-0.1f, 141, 0.1015625f}, {0.0f, 129, 0.0078125f}, {2.0f, 255, 0.0f},
        {2.0f, 0, 0.0f},    {nan, 129, 0.0078125f},   {0.5f, 192, 0.0f},       {0.5f, 193, 0.5078125f},
    };
    HostPadInput& input = mPads.GetPort(0).mInput;
    for (const Case& c : cases)
    {
        pad->SetDeadZones(c.mDeadZone, c.mDeadZone, c.mDeadZone, c.mDeadZone);
        input.mLeftX = input.mLeftY = input.mRightX = input.mRightY = c.mByte;
        ASSERT_TRUE(pad->Update(&mReading));
        for (float stick : mReading.mStick)
        {
            EXPECT_EQ(stick, c.mValue) << c.mDeadZone << " " << int(c.mByte);
        }
    }
    // Each axis has its own.
    pad->SetDeadZones(0.5f, 0.0f, 0.0f, 0.0f);
    // Byte 160 is 32/128 = 0.25, which only the first axis's zone of 0.5 swallows.
    input.mLeftX = input.mLeftY = input.mRightX = input.mRightY = 160;
    ASSERT_TRUE(pad->Update(&mReading));
    EXPECT_EQ(mReading.mStick[0], 0.0f);
    EXPECT_EQ(mReading.mStick[1], 0.25f);
    EXPECT_EQ(mReading.mStick[2], 0.25f);
    EXPECT_EQ(mReading.mStick[3], 0.25f);
}

TEST_F(PadDeviceTest, ButtonsAndPressures)
{
    // With pressure mode the values come from the report.
    DualShockPad* pad = OpenPad(0);
    HostPadInput& input = mPads.GetPort(0).mInput;
    // The pressures are all different and nonzero while no pressure button is held, so a value
    // taken from the button bits or from the wrong place would show.
    for (int i = 0; i < HostPadPressureCount; ++i)
    {
        input.mPressure[i] = uint8_t(10 + i);
    }
    input.mButtons = HostPadSelect | HostPadR3;
    ASSERT_GT(FramesToRead(pad), 0);
    ASSERT_EQ(pad->mPressureMode, 1);
    for (int i = 0; i < HostPadPressureCount; ++i)
    {
        EXPECT_EQ(mReading.mPressure[i], 10 + i) << i;
    }
    // The order is Select, Start, L3, R3, with 255 for held; the buttons set above are the first
    // and the last.
    const uint8_t digital[4] = {255, 0, 0, 255};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mReading.mDigital[i], digital[i]) << i;
    }

    // Without it each button's pressure is all or nothing.
    HostFakePad::Port& second = mPads.GetPort(1);
    second.mPressureCapable = false;
    DualShockPad* other = OpenPad(1);
    ASSERT_GT(FramesToRead(other), 0);
    ASSERT_EQ(other->mPressureMode, 0);
    // Listed in the order of the reading's pressure array, so the index of a bit is also the index
    // where its 255 must appear.
    const uint16_t bits[HostPadPressureCount] = {HostPadRight,    HostPadLeft,   HostPadUp,    HostPadDown,
                                                 HostPadTriangle, HostPadCircle, HostPadCross, HostPadSquare,
                                                 HostPadL1,       HostPadR1,     HostPadL2,    HostPadR2};
    for (int button = 0; button < HostPadPressureCount; ++button)
    {
        // One button at a time, so the inner loop also catches a press that leaks into another
        // entry.
        second.mInput.mButtons = bits[button];
        ASSERT_TRUE(other->Update(&mReading));
        for (int i = 0; i < HostPadPressureCount; ++i)
        {
            EXPECT_EQ(mReading.mPressure[i], i == button ? 255 : 0) << button << " " << i;
        }
    }
    const uint16_t digitalBits[4] = {HostPadSelect, HostPadStart, HostPadL3, HostPadR3};
    for (int button = 0; button < 4; ++button)
    {
        second.mInput.mButtons = digitalBits[button];
        ASSERT_TRUE(other->Update(&mReading));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(mReading.mDigital[i], i == button ? 255 : 0) << button << " " << i;
        }
    }
}

// A strength becomes a byte, and a command goes out only when that byte changes for that motor. No
// Update has run here, so sending does not depend on the pad having reached Read.
TEST_F(PadDeviceTest, ActuatorCommandIsSentOnce)
{
    DualShockPad* pad = OpenPad(0);
    const auto& sent = mPads.GetPort(0).mMotorCommands;
    SetActuator(pad, 1, 0.5f);
    SetActuator(pad, 1, 0.5f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 1);
    // 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(sent[0][1], 127);
    // 0.499 * 255 is about 127.2 and also gives 127, so there is nothing new to send.
    SetActuator(pad, 1, 0.499f);
    EXPECT_EQ(sent.size(), 1u);
    // The last value is kept per motor: 127 was already sent to motor 1 but is new to motor 0.
    SetActuator(pad, 0, 0.5f);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][0], 0);
    SetActuator(pad, 0, 1.0f);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2][1], 255);
    // Out of range strengths stop at the motor's range.
    SetActuator(pad, 0, 7.0f);
    // 7.0 is held to 255, which motor 0 already has.
    EXPECT_EQ(sent.size(), 3u);
    SetActuator(pad, 0, -3.0f);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3][1], 0);
    // Passes if it merely returns: a null pad is ignored.
    SetActuator(nullptr, 1, 1.0f);
}

TEST_F(PadDeviceTest, OpeningAndClosing)
{
    // Bad addresses hold nothing.
    DualShockPad* pad = CreatePadDevice();
    mOpened.push_back(pad);
    EXPECT_EQ(pad->mPort, -1);
    EXPECT_EQ(pad->mSlot, -1);
    // Ports run from 0 to 1 and only slot 0 is accepted. These are rejected before any module is
    // loaded or the library started, so no Close is needed.
    EXPECT_FALSE(pad->Open(2));
    EXPECT_FALSE(pad->Open(-1));
    EXPECT_FALSE(pad->Open(0, 1));
    EXPECT_EQ(PadModules::GetRefCount(), 0);
    EXPECT_EQ(IopModule::Find("padman"), nullptr);
    EXPECT_EQ(mPads.GetInitCount(), 0);

    // Both ports: one library start, modules loaded once; closing both ends it all.
    int ends = mPads.GetEndCount();
    DualShockPad* first = OpenPad(0);
    DualShockPad* second = OpenPad(1);
    EXPECT_EQ(mPads.GetInitCount(), 1);
    EXPECT_EQ(PadModules::GetRefCount(), 2);
    ASSERT_NE(IopModule::Find("padman"), nullptr);
    // The pads share PadModules' count of 2, while each module itself is loaded once and holds a
    // single reference.
    EXPECT_EQ(IopModule::Find("padman")->mRefCount, 1);
    EXPECT_EQ(IopModule::Find("sio2man")->mRefCount, 1);
    EXPECT_EQ(DualShockPad::GetOpenCount(0), 1);
    EXPECT_EQ(DualShockPad::GetOpenPad(1), second);
    first->Close();
    EXPECT_EQ(mPads.GetEndCount(), ends);
    EXPECT_NE(IopModule::Find("padman"), nullptr);
    EXPECT_EQ(DualShockPad::GetOpenPad(0), nullptr);
    EXPECT_FALSE(mPads.GetPort(0).mOpen);
    second->Close();
    // Closing twice must do nothing the second time, or the end count and the reference count
    // would go wrong below.
    second->Close();
    EXPECT_EQ(mPads.GetEndCount(), ends + 1);
    EXPECT_EQ(IopModule::Find("padman"), nullptr);
    EXPECT_EQ(IopModule::Find("sio2man"), nullptr);
    EXPECT_EQ(DualShockPad::GetOpenCount(1), 0);

    // A port the library refuses: the open fails, and closing gives back what it took.
    mPads.GetPort(0).mRefuseOpen = true;
    EXPECT_FALSE(pad->Open(0));
    // Unlike a bad port number, a refusal comes after the modules and the port's open count were
    // taken. The failed pad keeps both until Close is called.
    EXPECT_EQ(PadModules::GetRefCount(), 1);
    EXPECT_EQ(DualShockPad::GetOpenCount(0), 1);
    pad->Close();
    EXPECT_EQ(PadModules::GetRefCount(), 0);
    EXPECT_EQ(DualShockPad::GetOpenCount(0), 0);
    EXPECT_EQ(pad->mSlot, -1);

    // Modules that cannot be loaded: no pad, no reference, nothing left loaded.
    mPads.GetPort(0).mRefuseOpen = false;
    // With the I/O processor stopped the modules cannot load, and this failure undoes itself
    // without a Close. TearDown calls IopStop once more, so a repeated stop has to be harmless.
    IopStop();
    EXPECT_FALSE(pad->Open(0));
    EXPECT_EQ(PadModules::GetRefCount(), 0);
    EXPECT_EQ(IopModule::Find("sio2man"), nullptr);
    EXPECT_EQ(pad->mSlot, -1);
}

} // namespace
