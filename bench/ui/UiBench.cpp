// bench_ui: the menus on one thread, on the sample disc's test menu objects (its typeface over the sample font and the
// button pictures) from an in-memory cache, through the renderer headless.
//
//   MenuFrame/60: one frame of a page of 60 text widgets, each with style tags and a button picture: the shown
//     widgets' update and drawing into the display list. Presenting the frame (closing the list, the graphics path,
//     the wait for the picture) is outside the timing. The target is under 0.5 ms.
//   Layout/Markup and Layout/Plain: the markup parser laying out a text with tags, and the same text with its tags
//     taken out; the marked-up text is to take at most three times as long.
//   BeginToFirstFrame: the "TestMenu" set from its lumps to its first frame: Begin (the lumps loaded, the script's
//     "OnInit" and the opening page's switch, at 20 ms a frame) and one frame. The target is under 50 ms.

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "host/gs/GraphicsPath.h"
#include "host/system/HostSystem.h"
#include "render/core/HwRenderer.h"
#include "render/text/Typeface.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileScript.h"
#include "tools/corefile/CoreFileWriter.h"
#include "ui/UILibrary.h"
#include "ui/menu/ZORMenu.h"
#include "ui/text/GameStyledTextParser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
MemoryFileDevice* gDevice = nullptr;

// Every frame 20 ms long, from before the script's "OnInit".
class FixedFrames : public MenuListener
{
public:
    void OnMenuBegin(int& /*updateMask*/, Array<Counted<CoreObject>>& /*objects*/) override
    {
        ZORMenu::Current->mClock.mFrozen = true;
        ZORMenu::Current->mClock.mDelta = 20;
    }
};

constexpr const char* kPageScript = R"(
function OnInit() menu = ceFindObject("ZORMenu") menu:SwitchToMenu("Main", false) end
function MainInit()
  local typeface = menu:FindTypeface("TestMenu")
  menu:SetTextFormat(typeface, -1, 0)
  for i = 0, 59 do
    local x = (i % 3) * 170
    local y = (i - i % 3) / 3 * 22
    menu:AddText(x, y, 165, 20, "<header>" .. i .. "</header> <buttonimage name=cross> <controls>Item</controls> " .. i)
  end
end
function IsFinished() return false end
)";

constexpr const char* kMarkup = "<header>Press</header> <buttonimage name=cross> to <selected>choose</selected> the "
                                "next item, <buttonimage name=circle> to go <controls>back</controls> and "
                                "<buttonimage name=square> to leave the menu";

std::string WithoutTags(const char* text)
{
    std::string plain;
    bool inTag = false;
    for (const char* c = text; *c != 0; ++c)
    {
        inTag = *c == '<' ? true : inTag;
        if (!inTag)
        {
            plain += *c;
        }
        inTag = *c == '>' ? false : inTag;
    }
    return plain;
}

std::string ScriptLump(const char* source)
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("DrovMarkScript");
    record.AddEntry("General.Name", Code("STR "), kText);
    CoreFileWriter::Object& object = record.AddObject(1);
    object.Set("General.Name", CoreFileValue::Text("Bench"));
    std::string error;
    std::string bytes;
    if (!AppendCompiledScript(object.OwnData(), "Bench", source, error) || !writer.Build(bytes, error))
    {
        std::fprintf(stderr, "bench_ui: the page script does not build: %s\n", error.c_str());
    }
    return bytes;
}

bool ReadSampleFile(const char* file, std::string& bytes)
{
    std::ifstream in(std::filesystem::path(DROVMARK_SAMPLE_CACHE) / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return in.good() && !bytes.empty();
}

void ShowFrame(ZORMenu& menu)
{
    menu.PresentFrame();
    HwRenderer::Get()->WaitForFrameShown();
}

void MenuFrame(benchmark::State& state)
{
    FixedFrames listener;
    Counted<ZORMenu> menu(new ZORMenu);
    if (!menu->Begin(&listener, String("Bench")) || menu->GetShownWidgets().GetCount() != 60)
    {
        state.SkipWithError("the page was not built");
        menu->End();
        return;
    }
    for (auto _ : state)
    {
        menu->UpdateFrame();
        menu->DrawFrame();
        state.PauseTiming();
        ShowFrame(*menu);
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(menu->GetShownWidgets().GetCount());
    menu->End();
}
BENCHMARK(MenuFrame)->Name("MenuFrame/60")->Unit(benchmark::kMicrosecond);

void Layout(benchmark::State& state, const std::string& text)
{
    FixedFrames listener;
    Counted<ZORMenu> menu(new ZORMenu);
    if (!menu->Begin(&listener, String("Bench")))
    {
        state.SkipWithError("the set did not begin");
        menu->End();
        return;
    }
    Typeface* typeface = menu->FindTypeface(String("TestMenu"));
    GameStyledTextParser& parser = GetGameStyledTextParser();
    const String source(text.c_str());
    if (!parser.Parse(source, typeface, String("normal"), 300.0f))
    {
        state.SkipWithError("the text does not lay out");
        menu->End();
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(parser.Parse(source, typeface, String("normal"), 300.0f));
    }
    state.counters["lines"] = double(parser.GetResult().mLines.GetCount());
    state.counters["runs"] = double(parser.GetResult().mLines[0].mRuns.GetCount());
    menu->End();
}
BENCHMARK_CAPTURE(Layout, Markup, std::string(kMarkup))->Name("Layout/Markup");
BENCHMARK_CAPTURE(Layout, Plain, WithoutTags(kMarkup))->Name("Layout/Plain");

void BeginToFirstFrame(benchmark::State& state)
{
    for (auto _ : state)
    {
        FixedFrames listener;
        Counted<ZORMenu> menu(new ZORMenu);
        if (menu->Begin(&listener, String("TestMenu")))
        {
            (void)menu->RunFrame();
        }
        state.PauseTiming();
        menu->End();
        menu = Counted<ZORMenu>();
        state.ResumeTiming();
    }
}
BENCHMARK(BeginToFirstFrame)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    HostSetTimeMode(HostTimeMode::Virtual);
    CreateSystem();
    RegisterUI();
    ObjectReferenceTracker::Create();
    int status = 1;
    gDevice = new MemoryFileDevice("cache:");
    std::string menuLump;
    if (FileSystem::Mount("cache:", gDevice, false) && ReadSampleFile("Lumps/Menu.TestMenu.core", menuLump))
    {
        ResourceLocator::GetGlobal().SetCacheRoot("cache:");
        bool ok = true;
        for (const char* file :
             {"Lumps/MenuScript.TestMenu.core", "Fonts/sans16.ctx", "Fonts/buttons.ctx", "Menus/gradient.ctx",
              "Menus/arrows.ctx", "Menus/burn.ctx", "chars/menuhead/head.Core", "chars/menuhead/head_mesh.Core",
              "chars/menuhead/head_parts.Core", "chars/menuhead/cloth.ctx"})
        {
            std::string bytes;
            ok = ok && ReadSampleFile(file, bytes);
            gDevice->SetFile(file, bytes);
        }
        gDevice->SetFile("Lumps/Menu.TestMenu.core", menuLump);
        gDevice->SetFile("Lumps/Menu.Bench.core", menuLump);
        gDevice->SetFile("Lumps/MenuScript.Bench.core", ScriptLump(kPageScript));
        ScratchpadStack::Reset();
        GraphicsPath::Get().Reset();
        HwRenderer::Create();
        DisplaySettings settings;
        settings.mWidth = 512;
        settings.mHeight = 448;
        settings.mColourBits = 32;
        settings.mDepthBits = 24;
        settings.mVideoMode = 1;
        settings.mDisplayListSize = 1024 * 1024;
        settings.mMicroprogramBudget = 262144;
        ObjectDatabase* world = ClassRegistry::CreateObjectDatabase();
        gGlobalContext.mDatabase = world;
        if (ok && HwRenderer::Get()->Init(settings) == 1)
        {
            benchmark::RunSpecifiedBenchmarks();
            status = 0;
            HwRenderer::Get()->Shutdown();
        }
        else
        {
            std::fprintf(stderr, "bench_ui: the sample disc's test menu files or the renderer are missing\n");
        }
        gGlobalContext.mDatabase = nullptr;
        delete world;
        FileSystem::UnmountAll();
    }
    else
    {
        std::fprintf(stderr, "bench_ui: the sample disc's test menu lump is missing (%s)\n", DROVMARK_SAMPLE_CACHE);
    }
    benchmark::Shutdown();
    DestroySystem();
    return status;
}
