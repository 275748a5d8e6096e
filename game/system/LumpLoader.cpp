/*
 * Turns a category and a name into a file path, and reads that file's objects into the global
 * context's database. Path building goes through one function that checks both parts; a refusal
 * travels onward as an empty path, which each caller turns into its own failure answer: false, -1
 * or the empty path itself. Loading brackets the read between the start and end of the progress
 * display, then takes over the objects' references before any of them is sent a message.
 */
#include "game/system/LumpLoader.h"

#include "base/files/FileSystem.h"
#include "base/system/Report.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/objectfile/LoadProgress.h"
#include "game/system/LoadingScreen.h"

const char* const kLumpCategoryAllWeapons = "AllWeapons";
const char* const kLumpCategoryCustom = "Custom";
const char* const kLumpCategoryBackground = "Background";
const char* const kLumpCategoryMenuScript = "MenuScript";
const char* const kLumpCategoryMenu = "Menu";
const char* const kLumpCategoryEntity = "Entity";
const char* const kLumpCategoryLevel = "Level";
const char* const kLumpCategoryGameMode = "GameMode";
const char* const kLumpCategoryMission = "Mission";

namespace
{
constexpr char kLumpFolder[] = "cache:Lumps/";
constexpr char kLumpExtension[] = ".core";

// The host's paths take '/', '\\' and ':' as separators: a part of a file name holding one could name a file
// outside the lumps folder.
bool IsLumpNameCharacter(char c)
{
    return c != '/' && c != '\\' && c != ':';
}

// The lump's file without the extension, or the empty path when the category or the name is refused.
PathString BuildLumpPath(const String& category, const String& name)
{
    // Only the name is rewritten, so a '/' in the category still fails the check below. Category
    // "Level" with name "a/b" gives "cache:Lumps/Level.a.b", the same file as name "a.b".
    String fileName = name;
    fileName.ReplaceChar('/', '.');
    if (!IsValidLumpName(category) || !IsValidLumpName(fileName))
    {
        ReportUnder("Lumps", "Lump name refused: category \"%s\", name \"%s\"", category.GetText(), name.GetText());
        return PathString();
    }
    String path(kLumpFolder);
    path += category;
    path += '.';
    path += fileName;
    return PathString(path);
}

PathString BuildLumpFile(const String& category, const String& name)
{
    PathString path = BuildLumpPath(category, name);
    // A refused path has to stay empty: with the extension added it would be ".core" and pass the
    // callers' length tests.
    if (path.GetLength() != 0)
    {
        path += kLumpExtension;
    }
    return path;
}
} // namespace

bool IsValidLumpName(const String& name)
{
    const char* text = name.GetText();
    for (int i = 0; i < name.GetLength(); ++i)
    {
        if (!IsLumpNameCharacter(text[i]))
        {
            return false;
        }
    }
    return true;
}

PathString GetLumpPath(const String& category, const String& name)
{
    return BuildLumpPath(category, name);
}

bool LumpExists(const String& category, const String& name)
{
    PathString file = BuildLumpFile(category, name);
    return file.GetLength() != 0 && FileSystem::FileExists(file);
}

int32_t GetLumpSize(const String& category, const String& name)
{
    PathString file = BuildLumpFile(category, name);
    if (file.GetLength() == 0)
    {
        return -1;
    }
    return FileSystem::GetFileSize(file);
}

bool LoadLumpObjects(const String& category, const String& name, bool sendInit, int32_t progressMode,
                     ObjectIdentifierTable* lookup, Array<Counted<CoreObject>>* result, Array<CoreObject*>* extra,
                     float progressStart, float progressEnd)
{
    // Emptied ahead of the early returns, so that a refused name or an absent database leaves no
    // objects from an earlier load.
    if (result != nullptr)
    {
        result->Clear(false);
    }
    PathString file = BuildLumpFile(category, name);
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (file.GetLength() == 0)
    {
        return false;
    }
    if (database == nullptr)
    {
        ReportUnder("Lumps", "No world to load the lump \"%s\" into", file.GetText());
        return false;
    }

    LoadProgress progress(String("Lump"));
    BeginLoadProgress(progress, progressMode, progressStart, progressEnd);
    Array<CoreObject*> loaded;
    // A missing or damaged file is reported by the reader, and loads nothing.
    const bool read =
        ReadBinaryFile(file, database, lookup, &loaded, extra, progressMode != kLoadProgressNone ? &progress : nullptr);
    // Runs in mode 0 too, and so also removes a bar drawer that InstallLoadingBarDrawer put in
    // before this load.
    EndLoadProgress();

    // The reader hands every loaded object over with one reference, which the counted handles take.
    Array<Counted<CoreObject>> objects;
    objects.Reserve(loaded.GetCount());
    for (CoreObject* object : loaded)
    {
        objects.Add(AdoptCounted(object));
    }
    // The handles are all filled by now, so each object stays referenced while the others handle
    // MsgInit.
    if (sendInit)
    {
        for (const Counted<CoreObject>& object : objects)
        {
            MsgInit message(nullptr, database);
            object->SendMessage(message);
        }
    }
    // Without a result array the handles drop their references on return, and an object lives on
    // only if something else holds one.
    if (result != nullptr)
    {
        *result = std::move(objects);
    }
    return read;
}
