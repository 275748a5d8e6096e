#pragma once

#include "base/containers/Array.h"

#include <cstdint>

struct ComposedProgram;

// A cache of composed programs under keys of its owner's (a material keeps one, under 64-bit program keys). Every
// list registers itself while it lives, so that the microprogram cache's eviction can take the programs it frees out
// of every list first (PurgePrograms): no list ever holds a freed program. Main thread only.
struct ProgramReference
{
    uint64_t mKey;
    ComposedProgram* mProgram;
};

class ProgramReferenceList
{
public:
    ProgramReferenceList();
    ~ProgramReferenceList();
    ProgramReferenceList(const ProgramReferenceList&) = delete;
    ProgramReferenceList& operator=(const ProgramReferenceList&) = delete;

    // The program entered under the key, or null.
    ComposedProgram* Find(uint64_t key) const;
    void Add(uint64_t key, ComposedProgram* program);
    int GetCount() const { return mEntries.GetCount(); }
    int GetCapacity() const { return mEntries.GetCapacity(); }
    const ProgramReference& operator[](int index) const { return mEntries[index]; }

    // Removes from every registered list each entry whose program is one of these; a list left empty gives its
    // block back.
    static void PurgePrograms(ComposedProgram* const* programs, int count);
    static int GetRegisteredCount();

private:
    Array<ProgramReference> mEntries;
};
