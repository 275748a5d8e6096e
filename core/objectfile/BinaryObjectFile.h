#pragma once

#include "base/containers/Array.h"
#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "core/objectfile/CoreStreamReader.h"

#include <cstdint>

class CoreObject;
class LoadProgress;
class ObjectDatabase;
class StreamingManager;

// Loads the object file of a resource name: the locator's full path of the name with the extension ".Core". With a
// progress, the load is a stage "Loading Binary file" of half the enclosing one.
[[nodiscard]] bool LoadBinaryFile(const PathString& name, ObjectDatabase* database, ObjectIdentifierTable* identifiers,
                                  Array<CoreObject*>* loaded, Array<CoreObject*>* existing, LoadProgress* progress);

// Reads an object file into the database: every object is created, given its stored attribute values and its own
// data, added to the database, its references resolved (loading the files that external links name, once per load),
// its attributes applied again, and sent MsgPostLoad in its class's handling order. `loaded` receives the created
// objects and the ones the MsgPostLoad handlers add; `existing` the objects found already present through their
// identifiers (each with a reference). False when the file cannot be read, when the file is faulty, or when a reference
// stays unresolved; each is reported. A load that fails leaves the database, the identifier table and the two lists as
// it found them: a faulty file's objects never enter the database, and the objects of a file whose references do not
// all resolve leave it again, together with those of the files its external links loaded (none of them gets
// MsgPostLoad from this load). Every entry the lists receive carries one reference for the caller, counted by hand:
// the lists are plain, as callers pass them on, and the caller releases each entry.
[[nodiscard]] bool ReadBinaryFile(const String& path, ObjectDatabase* database, ObjectIdentifierTable* identifiers,
                                  Array<CoreObject*>* loaded, Array<CoreObject*>* existing, LoadProgress* progress);

// The streaming manager's part of a load: where an object's bulk data lies in the file's ".CoreStream" companion.
// The streaming manager installs its registration here; until then nothing is registered.
using RegisterStreamLocationFunction = void (*)(StreamingManager* manager, CoreObject* object, const String& streamPath,
                                                uint32_t offset, uint32_t size);
RegisterStreamLocationFunction SetRegisterStreamLocationFunction(RegisterStreamLocationFunction function);
void RegisterStreamLocation(StreamingManager* manager, CoreObject* object, const String& streamPath, uint32_t offset,
                            uint32_t size);
