#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cstdint>

class CoreObject;

// Lumps: object files that each hold a bundle of a level's resources and objects (the weapons, the level, a menu, a
// level script, a loading-screen background), addressed by a category and a name and kept on the cache device under
// "cache:Lumps/". This builds their file names, tests and measures the files, and loads one into the current world's
// object database with the loading bar running (LoadingScreen.h).
//
// Names come from scripts, menus and the lobby, that is from outside. Every '/' of a name becomes '.', so that a name
// stays one file name within the lumps folder ("Team deathmatch" and an empty name are names like any other); a
// category, or a name, holding a character the host's paths take as a separator ('/' in a category, '\\' or ':') is
// refused with a report before a path is built, and the lump counts as missing. Main thread only.

// The lump categories.
extern const char* const kLumpCategoryAllWeapons;
extern const char* const kLumpCategoryCustom;
extern const char* const kLumpCategoryBackground;
extern const char* const kLumpCategoryMenuScript;
extern const char* const kLumpCategoryMenu;
extern const char* const kLumpCategoryEntity;
extern const char* const kLumpCategoryLevel;
extern const char* const kLumpCategoryGameMode;
extern const char* const kLumpCategoryMission;

// Whether a category or a lump name (its '/' replaced) may become part of a lump's file name (see above).
bool IsValidLumpName(const String& name);

// "cache:Lumps/" + category + "." + name, every '/' of the name made '.', without the extension; the empty path,
// with a report, when the category or the name is refused.
PathString GetLumpPath(const String& category, const String& name);
// Whether the lump's ".core" file exists.
bool LumpExists(const String& category, const String& name);
// The size of the lump's ".core" file: what the device answers for a missing file, -1 when no device is mounted for
// the path or the name is refused.
int32_t GetLumpSize(const String& category, const String& name);

// Loads one lump into the current world's object database. Progress mode 2 starts a fresh loading screen, 1 goes on
// with the bar, 0 shows nothing; the bar runs from progressStart to progressEnd (fractions of its length) while the
// file is read. With sendInit every new object gets MsgInit. `result`, when given, is emptied and then holds the
// lump's new objects; `extra` receives the objects the file found already present through their identifiers, each
// with one reference the caller releases. A missing or damaged lump loads nothing (the reader reports it) and leaves
// `result` empty; the answer is false then (and for a refused name or no world), true when the lump was read whole.
bool LoadLumpObjects(const String& category, const String& name, bool sendInit, int32_t progressMode,
                     ObjectIdentifierTable* lookup, Array<Counted<CoreObject>>* result, Array<CoreObject*>* extra,
                     float progressStart, float progressEnd);
