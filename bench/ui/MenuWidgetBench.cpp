// The widgets of bench_ui, in the same run as its plain page frame (MenuFrame/60), on the sample disc's test menu
// typeface through the renderer headless:
//
//   ListBox/Sort/1000: sorting a list box of 1,000 text rows by their texts, from the same shuffled order each time.
//     The target is under 2 ms.
//   ListBox/ScrollFrame/1000: one frame of that list scrolling after its selection: the list's update and its
//     drawing (every row, clipped to the box) into the display list. The target is under 0.2 ms. The rows at rest
//     are not updated; ".../EveryRow" updates every row, as the list did before, for the comparison; ".../Floor" is
//     the same frame of an empty page.
//   Keyboard/Frame: one frame of the open on-screen keyboard with the stick pushed: its input, its step and its
//     drawing. The target is under 0.2 ms.
//   DialogBox/Frame/30: one frame of an open dialog box over a page of 30 text widgets: the page's update and
//     drawing, then the box's step and drawing with its blurred backdrop. The target is under 0.3 ms.
//   CharacterSelect/Frame: one frame of the character select over its list of the four characters, turning: the
//     widgets' update and drawing, the backdrop blur and the character's view. The target is under 1 ms.
//
// The frame's presentation is outside the timings, as for MenuFrame/60.

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "render/core/HwRenderer.h"
#include "ui/menu/DialogBox.h"
#include "ui/menu/MenuCharacterSelect.h"
#include "ui/menu/MenuCharacterSelectModel.h"
#include "ui/menu/MenuListBox.h"
#include "ui/menu/ZORMenu.h"
#include "ui/widgets/MenuText.h"
#include "ui/widgets/VirtualKeyboard.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

class WidgetFrames : public MenuListener
{
public:
    void OnMenuBegin(int& /*updateMask*/, Array<Counted<CoreObject>>& /*objects*/) override
    {
        ZORMenu::Current->mClock.mFrozen = true;
        ZORMenu::Current->mClock.mDelta = 20;
    }
};

// The frame shown, outside the timing: the presentation is the host's, not the widgets'.
void PresentUntimed(benchmark::State& state, ZORMenu& menu)
{
    state.PauseTiming();
    menu.PresentFrame();
    HwRenderer::Get()->WaitForFrameShown();
    state.ResumeTiming();
}

// The bench set begun, or null after the benchmark's error.
Counted<ZORMenu> BeginBench(benchmark::State& state, WidgetFrames& listener)
{
    Counted<ZORMenu> menu(new ZORMenu);
    if (!menu->Begin(&listener, String("Bench")))
    {
        state.SkipWithError("the set did not begin");
        menu->End();
        return Counted<ZORMenu>();
    }
    return menu;
}

// Texts in a fixed pseudo-random order.
std::string RowText(int row)
{
    uint32_t s = uint32_t(row) * 2654435761u + 12345u;
    std::string text;
    for (int i = 0; i < 8; ++i)
    {
        s = s * 1664525u + 1013904223u;
        text.push_back(char('A' + (s >> 24) % 52 % 26 + ((s >> 20) & 1) * 32));
    }
    return text;
}

MenuListBox* MakeList(ZORMenu& menu)
{
    menu.SetTypeface(menu.FindTypeface(String("TestMenu")));
    MenuListBox* list = menu.AddListBox(100, 80, 300, 280);
    list->SetItemHeight(20);
    list->SetColumn(0, 0.0f, -1, String("Name"), String());
    for (int row = 0; row < 1000; ++row)
    {
        list->AddTextItem(String(RowText(row).c_str()));
    }
    return list;
}

void ListSort(benchmark::State& state)
{
    WidgetFrames listener;
    Counted<ZORMenu> menu = BeginBench(state, listener);
    if (menu.Get() == nullptr)
    {
        return;
    }
    MenuListBox* list = MakeList(*menu);
    const Array<MenuListBox::Row> shuffled = list->mRows;
    for (auto _ : state)
    {
        list->SortOnColumn(0);
        state.PauseTiming();
        list->mRows = shuffled;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(list->GetNumItems());
    menu->End();
}
BENCHMARK(ListSort)->Name("ListBox/Sort/1000")->Unit(benchmark::kMicrosecond);

void ListScrollFrame(benchmark::State& state, bool skipRestingRows)
{
    WidgetFrames listener;
    Counted<ZORMenu> menu = BeginBench(state, listener);
    if (menu.Get() == nullptr)
    {
        return;
    }
    // The list alone on the page.
    menu->GetShownWidgets().Clear(true);
    MenuListBox* list = MakeList(*menu);
    list->SetScrollable(1);
    list->mSkipRestingRows = skipRestingRows;
    list->Appear(0.0f);
    list->Show();
    if (menu->GetShownWidgets().GetCount() != 1)
    {
        state.SkipWithError("the list is not alone on the page");
    }
    int row = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        row = (row + 7) % list->GetNumItems();
        list->SelectItemByIndex(row);
        state.ResumeTiming();
        menu->UpdateFrame();
        menu->DrawFrame();
        PresentUntimed(state, *menu);
    }
    state.counters["rows"] = double(list->GetNumItems());
    menu->End();
}

// The floor of the scrolling frame: the same frame with the page empty, what any frame of the menu costs.
void EmptyPageFrame(benchmark::State& state)
{
    WidgetFrames listener;
    Counted<ZORMenu> menu = BeginBench(state, listener);
    if (menu.Get() == nullptr)
    {
        return;
    }
    menu->GetShownWidgets().Clear(true);
    for (auto _ : state)
    {
        menu->UpdateFrame();
        menu->DrawFrame();
        PresentUntimed(state, *menu);
    }
    menu->End();
}
BENCHMARK(EmptyPageFrame)->Name("ListBox/ScrollFrame/Floor")->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(ListScrollFrame, Resting, true)->Name("ListBox/ScrollFrame/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ListScrollFrame, EveryRow, false)
    ->Name("ListBox/ScrollFrame/1000/EveryRow")
    ->Unit(benchmark::kMicrosecond);

void KeyboardFrame(benchmark::State& state)
{
    WidgetFrames listener;
    Counted<ZORMenu> menu = BeginBench(state, listener);
    if (menu.Get() == nullptr)
    {
        return;
    }
    VirtualKeyboard keyboard;
    keyboard.Open();
    keyboard.SetDescription(String("Name"));
    keyboard.SetText(String("Player one"));
    PadReading pad = {};
    pad.mStick[0] = 0.7f;
    pad.mStick[1] = -0.7f;
    keyboard.HandleInput(PadReading{}, nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        HwRenderer* renderer = HwRenderer::Get();
        (void)renderer->BeginFrame();
        renderer->SetViewport(renderer->GetRenderTargetRect());
        renderer->ResetRenderState();
        renderer->SetCamera(kCameraScreen);
        state.ResumeTiming();
        keyboard.HandleInput(pad, nullptr);
        keyboard.Update(0.02f);
        keyboard.Draw();
        PresentUntimed(state, *menu);
    }
    menu->End();
}
BENCHMARK(KeyboardFrame)->Name("Keyboard/Frame")->Unit(benchmark::kMicrosecond);

void DialogBoxFrame(benchmark::State& state)
{
    WidgetFrames listener;
    Counted<ZORMenu> menu = BeginBench(state, listener);
    if (menu.Get() == nullptr)
    {
        return;
    }
    menu->GetShownWidgets().Clear(true);
    menu->SetTypeface(menu->FindTypeface(String("TestMenu")));
    for (int i = 0; i < 30; ++i)
    {
        MenuText* text = menu->AddText((i % 3) * 170, 20 + (i / 3) * 40, 165, 20, String(RowText(i).c_str()));
        text->Show();
        text->Appear(0.0f);
    }
    menu->BeginDialogBoxScope();
    menu->ChangeCurrentDialogBox(String("Question"), String("Keep the name you typed?"),
                                 String("JOY_SELECT;Yes|JOY_CANCEL;No"));
    DialogBox& box = *menu->mDialogBox;
    for (int frame = 0; frame < 50; ++frame)
    {
        box.Update(0.02f);
    }
    for (auto _ : state)
    {
        menu->UpdateFrame();
        menu->DrawFrame();
        box.Update(0.02f);
        box.Draw();
        PresentUntimed(state, *menu);
    }
    state.counters["widgets"] = double(menu->GetShownWidgets().GetCount());
    menu->EndDialogBoxScope();
    menu->End();
}
BENCHMARK(DialogBoxFrame)->Name("DialogBox/Frame/30")->Unit(benchmark::kMicrosecond);

void CharacterSelectFrame(benchmark::State& state)
{
    WidgetFrames listener;
    Counted<ZORMenu> menu = BeginBench(state, listener);
    if (menu.Get() == nullptr)
    {
        return;
    }
    menu->GetShownWidgets().Clear(true);
    menu->SetTypeface(menu->FindTypeface(String("TestMenu")));
    for (const char* name : {"Corwell", "Kovra", "Dace", "Yrsel"})
    {
        auto* resource = new MenuCharacterSelectResource();
        resource->SetName(String(name));
        gGlobalContext.mDatabase->AddObject(resource);
    }
    MenuListBox* list = menu->AddListBox(40, 120, 160, 100);
    list->SetItemHeight(24);
    list->SetTextItems(String("Corwell;Kovra;Dace;Yrsel"), String(";"));
    list->Show();
    MenuCharacterSelect* select = menu->AddCharacterSelect(list);
    if (select == nullptr || select->mEntries.GetCount() != 4)
    {
        state.SkipWithError("the character select has not its four characters");
        menu->End();
        return;
    }
    select->Show();
    select->Appear(0.0f);
    menu->SortShownWidgets();
    menu->mPadState.mStick[0] = -0.8f;
    for (auto _ : state)
    {
        menu->UpdateFrame();
        menu->DrawFrame();
        PresentUntimed(state, *menu);
    }
    state.counters["widgets"] = double(menu->GetShownWidgets().GetCount());
    menu->End();
}
BENCHMARK(CharacterSelectFrame)->Name("CharacterSelect/Frame")->Unit(benchmark::kMicrosecond);

} // namespace
