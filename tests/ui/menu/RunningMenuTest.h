#pragma once

#include "game/system/LumpLoader.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/ui/menu/MenuTestSupport.h"
#include "ui/UILibrary.h"
#include "ui/menu/ZORMenu.h"

#include <initializer_list>
#include <string>

// A menu set "T" running in frames of 40 ms over the scripted pad and keyboard, for the widgets that read the
// running manager: Start begins it (with the script given before its "IsFinished", which answers false), Frame runs
// one frame holding the keys. The set ends with the test.
class RunningMenuTest : public LumpWorld
{
protected:
    RunningMenuTest()
    {
        RegisterUI();
        ZORMenu::SetInputDevices(&mPad, &mKeyboard);
    }
    ~RunningMenuTest() override
    {
        if (mMenu.Get() != nullptr)
        {
            mMenu->End();
        }
        ZORMenu::SetInputDevices(nullptr, nullptr);
    }

    void Start(const std::string& script = std::string())
    {
        SetLump(kLumpCategoryMenuScript, "T", ScriptLump(1, script + "\nfunction IsFinished() return false end"));
        mMenu = Counted<ZORMenu>(new ZORMenu);
        ASSERT_TRUE(mMenu->Begin(&mListener, String("T")));
        mPad.mReadings.clear();
        mPad.mFrame = 0;
    }
    void Frame(std::initializer_list<int> keys)
    {
        mPad.mReadings.push_back(ScriptedPad::Holding(keys));
        (void)mMenu->RunFrame();
    }

    SystemObjectGuard mSystem;
    ScriptedPad mPad;
    ScriptedKeyboard mKeyboard;
    FixedFrameTime mListener{40};
    Counted<ZORMenu> mMenu;
};
