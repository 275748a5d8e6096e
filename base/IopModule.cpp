/*
 * Keeps a table of modules by name, each with a load count and an id. Loading only updates this
 * table; the file name and arguments are ignored.
 */
#include "base/IopModule.h"

#include "base/Array.h"

namespace
{

Array<IopModuleRecord*> gModules;
int32_t gNextId = 1;

} // namespace

IopModuleRecord* IopModule::Find(const String& name)
{
    for (int i = 0; i < gModules.GetCount(); ++i)
    {
        if (gModules[i]->mName == name)
        {
            return gModules[i];
        }
    }
    return nullptr;
}

int IopModule::Load(const char* name, const char*, int, const char*)
{
    if (IopModuleRecord* record = Find(name))
    {
        ++record->mRefCount;
        return record->mModuleId;
    }
    // A first load starts with one reference and a fresh id; ids are not reused after an unload.
    gModules.Add(new IopModuleRecord{1, gNextId++, String(name)});
    return gModules[gModules.GetCount() - 1]->mModuleId;
}

bool IopModule::Unload(const char* name)
{
    IopModuleRecord* record = Find(name);
    if (!record)
    {
        return false;
    }
    if (--record->mRefCount < 1)
    {
        // Leaves the table before deletion, so Find cannot meet a dangling pointer.
        gModules.RemoveAt(gModules.Find(record));
        delete record;
    }
    return true;
}
