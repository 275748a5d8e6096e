#pragma once

#include "base/system/PadDevice.h"
#include "base/system/PadReading.h"
#include "entity/control/PadKeys.h"
#include "online/menus/LobbyModal.h"
#include "tests/support/RecordingPadServices.h"
#include "ui/menu/DialogBox.h"

#include <string>
#include <vector>

// The first pad of the online menu tests: it answers the lobby panel with each of its answers in turn (the panel's
// key codes: confirm, cancel or the square button), pressing only once the panel has shown the answer's control for a
// few frames, so that no answer is spent on a wait the player could not answer. It notes the text of each panel it
// answered, and the texts of its controls. Cross confirms, triangle cancels (region 1).
class AnsweringPad : public ControllerDevice
{
public:
    static constexpr int kFramesBeforeAnswer = 16;

    [[nodiscard]] bool Open(int) override { return true; }
    void Close() override {}
    bool IsConnected() override { return true; }
    void SetDeadZones(float, float, float, float) override {}
    bool Update(PadReading* out) override
    {
        *out = PadReading{};
        if (mDialog == nullptr || mAnswers.empty() || !mDialog->IsOpened() || !HasControl(mAnswers.front()))
        {
            mShownFrames = 0;
            return true;
        }
        if (++mShownFrames < kFramesBeforeAnswer)
        {
            return true;
        }
        const int32_t answer = mAnswers.front();
        const int key = answer == LobbyModal::kKeyConfirm  ? PadKeys::kCross
                        : answer == LobbyModal::kKeySquare ? PadKeys::kSquare
                                                           : PadKeys::kTriangle;
        *out = ScriptedPad::Make(0, 0, 0, 0, {key});
        mAnswered.push_back(mDialog->mBody.GetText().GetText());
        std::vector<std::string> controls;
        for (int i = 0; i < mDialog->GetControlCount(); ++i)
        {
            controls.push_back(mDialog->GetControl(i).mControlText.GetText().GetText());
        }
        mAnsweredControls.push_back(std::move(controls));
        mAnswers.erase(mAnswers.begin());
        mShownFrames = 0;
        return true;
    }

    std::vector<std::string> TakeAnswered()
    {
        std::vector<std::string> answered;
        answered.swap(mAnswered);
        return answered;
    }

    DialogBox* mDialog = nullptr;
    std::vector<int32_t> mAnswers;
    // Per answered panel, the texts of its controls as shown.
    std::vector<std::vector<std::string>> mAnsweredControls;

private:
    bool HasControl(int32_t key) const
    {
        for (int i = 0; i < mDialog->GetControlCount(); ++i)
        {
            if (mDialog->GetControl(i).mKeyCode == key)
            {
                return true;
            }
        }
        return false;
    }

    int mShownFrames = 0;
    std::vector<std::string> mAnswered;
};
