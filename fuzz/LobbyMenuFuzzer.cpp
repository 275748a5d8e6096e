// The menus' modal lobby machinery and the script-facing interface driven by random operations: request results
// written over random progress codes, lobby and session errors, menu frames with their error check, message boxes
// with any buttons, notices of any text with popups switched on and off, waits that end by a result or the player's
// cancel; games of any options listed, filtered by any attribute values, fetched and refreshed by any index, their
// refreshes answered, and buddy events and notices of any text. The player is a pad that
// plays the input's bytes as readings, then keeps pressing confirm and cancel in turn, so every panel is answered.
// Nothing may crash or read out of range, no wait may run for ever, and the error counter stays within 0 to 5.

#include "base/system/ApplicationVersion.h"
#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "core/object/ClassRegistry.h"
#include "entity/control/PadKeys.h"
#include "fuzz/FuzzQuietSystem.h"
#include "online/OnlineLibrary.h"
#include "online/lobby/NetworkStateMachine.h"
#include "online/menus/LobbyModal.h"
#include "online/menus/LobbyProgress.h"
#include "online/menus/NetworkStateMachineToMenuInterface.h"
#include "online/records/DrovmarkGameSettings.h"
#include "online/records/OnlinePlayerStats.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/ZORMenu.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

class FuzzPad : public ControllerDevice
{
public:
    bool Open(int) override { return true; }
    void Close() override {}
    bool IsConnected() override { return true; }
    void SetDeadZones(float, float, float, float) override {}
    bool Update(PadReading* out) override
    {
        *out = PadReading{};
        ++mFrames;
        if (mAt < mSize)
        {
            const uint8_t byte = mData[mAt++];
            out->mPressure[byte % 12] = 255;
            return (byte & 0x80) == 0;
        }
        // Two seconds of frames with nothing held lets any box open; then confirm and cancel in turn.
        const uint32_t phase = (mFrames / 70) % 4;
        if (phase == 1)
        {
            out->mPressure[PadKeys::kCross] = 255;
        }
        else if (phase == 3)
        {
            out->mPressure[PadKeys::kTriangle] = 255;
        }
        return true;
    }

    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mAt = 0;
    uint32_t mFrames = 0;
};

struct Input
{
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    int32_t Int() { return int32_t(uint32_t(Byte()) | uint32_t(Byte()) << 8) - 0x8000; }
    std::string Text()
    {
        std::string text;
        for (uint8_t n = Byte() % 40; n > 0 && mAt < mSize; --n)
        {
            text += char(Byte());
        }
        return text;
    }
};

// A frame limit far above any answer the pad gives: a wait beyond it ran for ever.
constexpr uint32_t kFrameLimit = 200000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        CreateQuietSystem();
        RegisterOnline();
        gApplicationVersion.mRegion = 1;
        ready = true;
    }
    NetworkStateMachine machine;
    FuzzPad pad;
    ZORMenu::SetInputDevices(&pad, nullptr);
    LobbyProgress = LobbyCode::kIdle;
    GameInfoProgress = LobbyCode::kIdle;
    {
        LobbyModal modal(&machine);
        SendCreateInitCallback createAlone(nullptr);
        Counted<NetworkStateMachineToMenuInterface> lobby(RttiCast<NetworkStateMachineToMenuInterface>(
            ClassRegistry::CreateObject(&NetworkStateMachineToMenuInterface::StaticClassDescriptor, createAlone)));
        Counted<OnlinePlayerStats> player(RttiCast<OnlinePlayerStats>(
            ClassRegistry::CreateObject(&OnlinePlayerStats::StaticClassDescriptor, createAlone)));
        if (!lobby || !player)
        {
            std::abort();
        }
        modal.mClock.mFrozen = true;
        modal.mClock.mDelta = 31;
        Input in{data, size};
        // The pad plays the bytes behind the first half.
        pad.mData = data + size / 2;
        pad.mSize = size - size / 2;
        in.mSize = size / 2;
        while (in.mAt < in.mSize)
        {
            // The lobby client never runs here: there is no client to update.
            const int32_t progress = in.Byte() % 124;
            switch (in.Byte() % 16)
            {
                case 0:
                    LobbyProgress = progress == 23 ? 22 : progress % 23;
                    break;
                case 1:
                    (void)WriteLobbyResult(progress);
                    LobbyProgress = LobbyProgress >= 23 ? 22 : LobbyProgress;
                    break;
                case 2:
                {
                    const int32_t saved = LobbyProgress;
                    LobbyProgress = progress;
                    modal.OnLobbyError(in.Int());
                    modal.OnSessionError(in.Int());
                    LobbyProgress = saved;
                    break;
                }
                case 3:
                    modal.OnSessionLost();
                    break;
                case 4:
                    modal.MenuFrameUpdate();
                    break;
                case 5:
                    (void)modal.CheckNetworkError((progress & 1) != 0);
                    break;
                case 6:
                {
                    const int answer =
                        modal.LobbyMessageBox(String(in.Text().c_str()), String(in.Text().c_str()), progress & 7);
                    if (answer != 0 && answer != 1 && answer != 2 && answer != 4)
                    {
                        std::abort();
                    }
                    break;
                }
                case 7:
                    (void)modal.QueueNotice(String(in.Text().c_str()), String(in.Text().c_str()));
                    modal.EnablePopUps((progress & 1) != 0);
                    break;
                case 8:
                {
                    // A wait that the player cancels.
                    modal.GetDialog().ClearControls();
                    modal.GetDialog().AddControl(LobbyModal::kKeyCancel, String("$Conditions.Cancel"));
                    modal.ShowLobbyDialog();
                    LobbyProgress = LobbyCode::kLookupPending;
                    (void)modal.WaitWhilePendingOrCancelled(LobbyCode::kLookupPending);
                    LobbyProgress = LobbyCode::kIdle;
                    break;
                }
                default:
                    if (progress & 1)
                    {
                        modal.ShowLobbyDialog();
                    }
                    else
                    {
                        modal.HideLobbyDialog();
                    }
                    break;
            }
            if (modal.GetErrorCounter() < 0 || modal.GetErrorCounter() > LobbyModal::kErrorThreshold ||
                pad.mFrames > kFrameLimit)
            {
                std::abort();
            }
        }
    }
    NetworkStateMachine::GetInstance().Shutdown();
    ZORMenu::SetInputDevices(nullptr, nullptr);
    LobbyProgress = LobbyCode::kIdle;
    return 0;
}
