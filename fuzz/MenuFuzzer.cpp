// Menu sets from the disc: any bytes as a set's "Menu" lump, loaded beside a fixed script that finds a typeface, a
// texture and whatever else it names there, builds a page of texts, pictures and a selection from them and runs three
// frames headless through the renderer. The lump loads what is sound and refuses the rest with a report; the set runs
// its frames and ends, leaving the game's context as it was and nothing behind.

#include "base/files/FileSystem.h"
#include "base/system/ConsoleSystem.h"
#include "base/system/ScratchpadStack.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ResourceLocator.h"
#include "fuzz/FuzzHeapLeaks.h"
#include "game/system/LumpLoader.h"
#include "host/gs/GraphicsPath.h"
#include "render/core/HwRenderer.h"
#include "tests/support/MemoryFileDevice.h"
#include "tools/corefile/CoreFileScript.h"
#include "tools/corefile/CoreFileWriter.h"
#include "ui/UILibrary.h"
#include "ui/menu/ZORMenu.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
MemoryFileDevice* gDevice = nullptr;
ObjectDatabase* gWorld = nullptr;

constexpr const char* kScript = R"(
frames = 0
function OnInit() menu = ceFindObject("ZORMenu") menu:SwitchToMenu("Main", false) end
function MainInit()
  local typeface = menu:FindTypeface("F")
  menu:SetTextFormat(typeface, 0, 0)
  menu:SetColor("FF8040C0")
  selection = menu:CreateSelection()
  local a = menu:AddText(10, 10, 200, 40, "<normal>A <buttonimage name=cross> $T.K$</normal>")
  local b = menu:AddText(10, 60, 200, 40, "B<line align=center>C<visspace>")
  selection:AddItem(a)
  selection:AddItem(b)
  menu:AddImage(0, 0, 16, 16, 220, 10, "T")
  menu:AddImage(4, 4, 600, 600, 0, 0, "F")
  menu:AddRectangle(0, 300, 512, 40)
  menu:AddCenterScreen(100, 200, 300, 100, "<header>Centre</header>")
end
function MainUpdate() selection:Update(2, 3) end
function IsFinished() frames = frames + 1 return frames >= 3 end
)";

int Quiet(const char*, const char*, int, int, int)
{
    return 0;
}

std::string ScriptLump()
{
    using namespace CoreFileType;
    CoreFileWriter writer;
    CoreFileWriter::Record& record = writer.AddRecord("DrovMarkScript");
    record.AddEntry("General.Name", Code("STR "), kText);
    CoreFileWriter::Object& object = record.AddObject(1);
    object.Set("General.Name", CoreFileValue::Text("Fuzz"));
    std::string error;
    std::string bytes;
    if (!AppendCompiledScript(object.OwnData(), "Fuzz", kScript, error) || !writer.Build(bytes, error))
    {
        std::abort();
    }
    return bytes;
}

void Setup()
{
    CreateSystem();
    gSystem->mReportToMessageBox = 1;
    gSystem->mMessageFunction = Quiet;
    gDevice = new MemoryFileDevice("cache:");
    if (!FileSystem::Mount("cache:", gDevice, false))
    {
        std::abort();
    }
    ResourceLocator::GetGlobal().SetCacheRoot("cache:");
    RegisterUI();
    ObjectReferenceTracker::Create();
    gDevice->SetFile(std::string("Lumps/") + kLumpCategoryMenuScript + ".Fuzz.core", ScriptLump());
    ScratchpadStack::Reset();
    GraphicsPath::Get().Reset();
    HwRenderer::Create();
    DisplaySettings settings;
    settings.mWidth = 128;
    settings.mHeight = 112;
    settings.mColourBits = 32;
    settings.mDepthBits = 24;
    settings.mVideoMode = 1;
    settings.mDisplayListSize = 256 * 1024;
    settings.mMicroprogramBudget = 262144;
    if (HwRenderer::Get()->Init(settings) != 1)
    {
        std::abort();
    }
    gWorld = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = gWorld;
}

int RunInput(const uint8_t* data, size_t size)
{
    gDevice->SetFile(std::string("Lumps/") + kLumpCategoryMenu + ".Fuzz.core",
                     std::string(reinterpret_cast<const char*>(data), size));
    RunMenuSet(String("Fuzz"), nullptr, false, false);
    if (gGlobalContext.mDatabase != gWorld || ZORMenu::Current != nullptr)
    {
        std::abort();
    }
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDevice == nullptr)
    {
        Setup();
    }
    return RunCheckingHeapLeaks([&] { return RunInput(data, size); });
}
