#include "render/core/ProgramReferenceList.h"

#include "base/system/Assert.h"

namespace
{
// Every list alive; a list that goes away is replaced in its slot by the last one. The block is given back when
// the last list goes, so that nothing of it outlives the lists.
Array<ProgramReferenceList*>& GetRegistry()
{
    static Array<ProgramReferenceList*> registry;
    return registry;
}

bool IsAmong(const ComposedProgram* program, ComposedProgram* const* programs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (programs[i] == program)
        {
            return true;
        }
    }
    return false;
}
} // namespace

ProgramReferenceList::ProgramReferenceList()
{
    GetRegistry().Add(this);
}

ProgramReferenceList::~ProgramReferenceList()
{
    Array<ProgramReferenceList*>& registry = GetRegistry();
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        if (registry[i] == this)
        {
            registry[i] = registry.GetLast();
            registry.RemoveAt(registry.GetCount() - 1);
            if (registry.IsEmpty())
            {
                registry.Clear(false);
            }
            return;
        }
    }
    DROVMARK_ASSERT(false);
}

ComposedProgram* ProgramReferenceList::Find(uint64_t key) const
{
    for (const ProgramReference& entry : mEntries)
    {
        if (entry.mKey == key)
        {
            return entry.mProgram;
        }
    }
    return nullptr;
}

void ProgramReferenceList::Add(uint64_t key, ComposedProgram* program)
{
    mEntries.Add({key, program});
}

void ProgramReferenceList::PurgePrograms(ComposedProgram* const* programs, int count)
{
    for (ProgramReferenceList* list : GetRegistry())
    {
        Array<ProgramReference>& entries = list->mEntries;
        // The last entry moves into the removed one's place and is tested in its turn.
        for (int i = 0; i < entries.GetCount();)
        {
            if (IsAmong(entries[i].mProgram, programs, count))
            {
                entries[i] = entries.GetLast();
                entries.RemoveAt(entries.GetCount() - 1);
            }
            else
            {
                ++i;
            }
        }
        if (entries.IsEmpty())
        {
            entries.Clear(false);
        }
    }
}

int ProgramReferenceList::GetRegisteredCount()
{
    return GetRegistry().GetCount();
}
