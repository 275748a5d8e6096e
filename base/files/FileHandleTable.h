#pragma once

#include "base/containers/Array.h"
#include "base/files/FileDevice.h"

#include <cstdint>
#include <memory>

// The open-file records of a device and the handles that name them; used on the main thread, as devices are.
//
// A handle packs the record's slot, the slot's generation and the table's own tag into one positive number, never 0
// and never kNoFileHandle. Taking a record out moves its slot's generation on, so a handle taken out before, a handle
// whose slot holds another file by now, a handle of another table and a number made up all fail to match: looking
// one up answers null and reports it once under the table's category. A second close or a stale handle is thereby a
// reported error, never a double free or a use after free; kNoFileHandle alone answers null quietly, as no handle.
//
// Each record lives in a block of its own, so a pointer to it stays good for as long as the record is in the table
// (the file module writes completion words into some records). The table deletes the records still in it when it
// goes.
class FileHandleTableBase
{
public:
    // A handle's fields, from the lowest bit: slot index, generation, tag. The top bit stays clear.
    static constexpr int kIndexBits = 24;
    static constexpr int kGenerationBits = 24;
    static constexpr int kTagBits = 15;
    static constexpr int kMaxSlots = 1 << kIndexBits;

    FileHandleTableBase(const FileHandleTableBase&) = delete;
    FileHandleTableBase& operator=(const FileHandleTableBase&) = delete;

    // The records in the table.
    int GetCount() const { return mCount; }
    // The slot a handle of any table names, live or not; -1 for kNoFileHandle and negative numbers.
    static int GetSlotIndex(FileHandle handle);
    // The live handles, in slot order.
    void GetHandles(Array<FileHandle>& handles) const;

protected:
    using DeleteFunction = void (*)(void* record);

    FileHandleTableBase(const char* category, DeleteFunction destroy);
    ~FileHandleTableBase();

    // The handle of a record taken in. A full table reports, deletes the record and answers kNoFileHandle.
    FileHandle Insert(void* record);
    void* Lookup(FileHandle handle) const;
    // As Lookup, and the handle dies: the record is the caller's from now on.
    void* Take(FileHandle handle);

private:
    struct Slot
    {
        // Owned; null while the slot is free.
        void* mRecord = nullptr;
        // The generation of the live handle, or of the next one while the slot is free.
        uint32_t mGeneration = 1;
        // While the slot is free: the next free slot, -1 at the end.
        int32_t mNextFree = -1;
    };

    // The slot of a live handle, or -1 after reporting why the handle is not one (kNoFileHandle quietly).
    int FindSlot(FileHandle handle) const;
    FileHandle MakeHandle(int index) const;

    const char* mCategory;
    DeleteFunction mDestroy;
    uint32_t mTag;
    Array<Slot> mSlots;
    // Freed slots are used again last freed first.
    int mFirstFree = -1;
    int mCount = 0;
};

template <typename T>
class FileHandleTable : public FileHandleTableBase
{
public:
    // category: the device's report category ("ArchiveDevice").
    explicit FileHandleTable(const char* category) : FileHandleTableBase(category, &Destroy) {}

    // Takes the record in; its handle, or kNoFileHandle when the table is full.
    FileHandle Add(std::unique_ptr<T> record) { return Insert(record.release()); }
    // The record of a live handle; null for any other handle, reported unless it is kNoFileHandle.
    T* Find(FileHandle handle) const { return static_cast<T*>(Lookup(handle)); }
    // Takes the record of a live handle out, which kills the handle; null as Find.
    std::unique_ptr<T> Remove(FileHandle handle) { return std::unique_ptr<T>(static_cast<T*>(Take(handle))); }

private:
    static void Destroy(void* record) { delete static_cast<T*>(record); }
};
