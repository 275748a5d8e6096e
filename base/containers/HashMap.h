#pragma once

#include "base/containers/HashBytes.h"
#include "base/system/Assert.h"
#include "base/system/Heap.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Key policies. Each table instance fixes how its keys are hashed and compared through one of these (or a policy of
// its own with the same two static functions). The table sets the top bit of the hash itself.

// Keys hashed as the bytes they occupy in memory (identifiers, pairs, pointers) and compared bytewise.
struct HashKeyBytes
{
    template <typename K>
    static uint32_t Hash(const K& key)
    {
        static_assert(std::has_unique_object_representations_v<K>,
                      "padding or float bytes would make equal keys differ");
        return HashBytes(&key, static_cast<int>(sizeof(K)), 0);
    }

    template <typename K>
    static bool Equal(const K& a, const K& b)
    {
        return std::memcmp(&a, &b, sizeof(K)) == 0;
    }
};

// Keys that keep their own hash (strings cache theirs): the key's GetHash() and operator==.
struct HashKeyCached
{
    template <typename K>
    static uint32_t Hash(const K& key)
    {
        return key.GetHash();
    }

    template <typename K>
    static bool Equal(const K& a, const K& b)
    {
        return a == b;
    }
};

// Keys hashed by an integer hash function of the instance's choosing (the object-address hash, an identifier's own
// first word), compared with operator==.
template <auto HashFunction>
struct HashKeyFunction
{
    template <typename K>
    static uint32_t Hash(const K& key)
    {
        return HashFunction(key);
    }

    template <typename K>
    static bool Equal(const K& a, const K& b)
    {
        return a == b;
    }
};

// The engine's open hash table: a power-of-two block of entries {tag, key, value}, where the tag is the key's hash
// with the top bit set and a slot whose tag has the top bit clear is free. A key's home slot is its tag masked by the
// capacity - 1; collisions probe linearly, and the entries of one run of occupied slots stay ordered by their home
// slots (the run may wrap from the end of the block to its start), entries of the same home slot in the order they
// were inserted. Removal shifts the rest of the run back, so no tombstones exist and the layout of a table depends
// only on its keys and that insertion order.
//
// Pointers to values and iterators stay valid only until the next insertion or removal: both move entries.
template <typename K, typename V, typename KeyPolicy = HashKeyBytes>
class HashMap
{
    static constexpr uint32_t kUsed = 0x80000000u;
    static constexpr bool kPlain = std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>;

public:
    class Entry
    {
    public:
        uint32_t GetTag() const { return mTag; }
        const K& GetKey() const { return *std::launder(reinterpret_cast<const K*>(mKey)); }
        V& GetValue() { return *std::launder(reinterpret_cast<V*>(mValue)); }
        const V& GetValue() const { return *std::launder(reinterpret_cast<const V*>(mValue)); }

    private:
        friend class HashMap;

        bool IsUsed() const { return (mTag & kUsed) != 0; }
        K& Key() { return *std::launder(reinterpret_cast<K*>(mKey)); }

        uint32_t mTag;
        alignas(K) unsigned char mKey[sizeof(K)];
        alignas(V) unsigned char mValue[sizeof(V)];
    };
    static_assert(alignof(Entry) <= 16, "the heap aligns entry blocks to 16 bytes");

    template <typename E>
    class Iterator
    {
    public:
        Iterator(E* entry, E* end) : mEntry(entry), mEnd(end) { Settle(); }
        E& operator*() const { return *mEntry; }
        E* operator->() const { return mEntry; }
        Iterator& operator++()
        {
            ++mEntry;
            Settle();
            return *this;
        }
        bool operator==(const Iterator& other) const { return mEntry == other.mEntry; }
        bool operator!=(const Iterator& other) const { return mEntry != other.mEntry; }

    private:
        void Settle()
        {
            while (mEntry != mEnd && (mEntry->GetTag() & kUsed) == 0)
            {
                ++mEntry;
            }
        }

        E* mEntry;
        E* mEnd;
    };

    // The capacity is rounded up to a power of two. The block is allocated at the first insertion.
    explicit HashMap(int capacity = 16, uint16_t maxLoadPercent = 80)
        : mMaxLoadPercent(maxLoadPercent < 100 ? maxLoadPercent : 100)
    {
        // Above 100 percent the block would fill up and leave no free slot to end a probe.
        uint32_t size = 1;
        while (static_cast<int64_t>(size) < capacity && size < 0x40000000u)
        {
            size <<= 1;
        }
        mMask = size - 1;
    }

    HashMap(const HashMap&) = delete;
    HashMap& operator=(const HashMap&) = delete;

    ~HashMap()
    {
        Clear();
        Heap::Free(mEntries);
    }

    int GetCount() const { return mCount; }
    int GetCapacity() const { return static_cast<int>(mMask + 1); }
    int GetMaxLoadPercent() const { return mMaxLoadPercent; }

    V* Find(const K& key)
    {
        int slot = GetSlot(key);
        return slot >= 0 ? &mEntries[slot].GetValue() : nullptr;
    }

    const V* Find(const K& key) const { return const_cast<HashMap*>(this)->Find(key); }

    bool Contains(const K& key) const { return GetSlot(key) >= 0; }

    // Slot index of the key's entry, or -1.
    int GetSlot(const K& key) const
    {
        bool found = false;
        uint32_t slot = Locate(key, MakeTag(key), found);
        return found ? static_cast<int>(slot) : -1;
    }

    // Starts fetching the key's home slot into the cache, for a caller that is about to look up or insert many keys
    // of a large table and knows them in advance. Changes nothing.
    void Prefetch(const K& key) const
    {
        if (mEntries != nullptr)
        {
            __builtin_prefetch(&mEntries[Home(MakeTag(key))]);
        }
    }

    // The entry in a slot, or null for a free slot.
    const Entry* GetSlotEntry(int slot) const
    {
        if (mEntries == nullptr || slot < 0 || static_cast<uint32_t>(slot) > mMask || !mEntries[slot].IsUsed())
        {
            return nullptr;
        }
        return &mEntries[slot];
    }

    // Inserts an absent key. Returns its value, or null (and changes nothing) when the key is present.
    V* Insert(const K& key, const V& value)
    {
        bool inserted = false;
        V* stored = FindOrInsert(key, value, &inserted);
        return inserted ? stored : nullptr;
    }

    // Returns the key's value, inserting the key with the given value first when it is absent.
    V* FindOrInsert(const K& key, const V& value, bool* inserted = nullptr)
    {
        uint32_t tag = MakeTag(key);
        bool found = false;
        uint32_t slot = Locate(key, tag, found);
        if (inserted != nullptr)
        {
            *inserted = !found;
        }
        if (found)
        {
            return &mEntries[slot].GetValue();
        }

        // Key and value may live in this table, and opening the slot or growing moves entries.
        K keyCopy(key);
        V valueCopy(value);
        if (mEntries == nullptr)
        {
            Allocate();
        }
        OpenSlot(slot);
        Entry& entry = mEntries[slot];
        new (entry.mKey) K(keyCopy);
        new (entry.mValue) V(std::move(valueCopy));
        entry.mTag = tag;
        ++mCount;

        if (static_cast<int64_t>(mCount) * 100 / (static_cast<int64_t>(mMask) + 1) >= mMaxLoadPercent)
        {
            Grow();
            slot = Locate(keyCopy, tag, found);
        }
        return &mEntries[slot].GetValue();
    }

    // Removes the key's entry; false when the key is absent.
    bool Remove(const K& key)
    {
        bool found = false;
        uint32_t slot = Locate(key, MakeTag(key), found);
        if (!found)
        {
            return false;
        }
        Destroy(mEntries[slot]);
        // Close the gap: the rest of the run moves back by one slot until a free slot or an entry already in its home
        // slot. Stepping slot by slot also covers a run that wraps from the end of the block to its start.
        uint32_t hole = slot;
        uint32_t next = (slot + 1) & mMask;
        while (mEntries[next].IsUsed() && Home(mEntries[next].mTag) != next)
        {
            Relocate(mEntries[next], mEntries[hole]);
            hole = next;
            next = (next + 1) & mMask;
        }
        --mCount;
        return true;
    }

    // Destroys every entry; the block keeps its size.
    void Clear()
    {
        if (mEntries != nullptr)
        {
            for (uint32_t slot = 0; slot <= mMask; ++slot)
            {
                if (mEntries[slot].IsUsed())
                {
                    Destroy(mEntries[slot]);
                }
            }
        }
        mCount = 0;
    }

    // Live entries in slot order.
    Iterator<Entry> begin() { return Iterator<Entry>(mEntries, End()); }
    Iterator<Entry> end() { return Iterator<Entry>(End(), End()); }
    Iterator<const Entry> begin() const { return Iterator<const Entry>(mEntries, End()); }
    Iterator<const Entry> end() const { return Iterator<const Entry>(End(), End()); }

private:
    static uint32_t MakeTag(const K& key) { return KeyPolicy::Hash(key) | kUsed; }

    uint32_t Home(uint32_t tag) const { return tag & mMask; }

    // How far a slot lies behind a home slot, counting across the end of the block.
    uint32_t Distance(uint32_t slot, uint32_t home) const { return (slot - home) & mMask; }

    Entry* End() const { return mEntries != nullptr ? mEntries + mMask + 1 : nullptr; }

    // Walks the key's run from its home slot: entries of earlier home slots (among them those wrapped around from the
    // end) are passed, entries of the same home slot are compared, and the walk ends at a free slot or at the first
    // entry of a later home slot. Returns the key's slot (found) or the slot where it belongs, behind every entry of
    // its home slot.
    uint32_t Locate(const K& key, uint32_t tag, bool& found) const
    {
        found = false;
        uint32_t home = Home(tag);
        if (mEntries == nullptr)
        {
            return home;
        }
        uint32_t slot = home;
        for (uint32_t step = 0; step <= mMask; ++step, slot = (slot + 1) & mMask)
        {
            const Entry& entry = mEntries[slot];
            if (!entry.IsUsed())
            {
                return slot;
            }
            uint32_t distance = Distance(slot, Home(entry.mTag));
            if (distance < step)
            {
                return slot;
            }
            if (distance == step && entry.mTag == tag && KeyPolicy::Equal(entry.GetKey(), key))
            {
                found = true;
                return slot;
            }
        }
        // Only a full block gets here, and the load limit never lets one be probed.
        DROVMARK_ASSERT_MSG(false, "a full hash block was probed");
        return slot;
    }

    // As Locate, for an entry known to be absent.
    uint32_t FindPlace(uint32_t tag) const
    {
        uint32_t slot = Home(tag);
        for (uint32_t step = 0; step <= mMask; ++step, slot = (slot + 1) & mMask)
        {
            const Entry& entry = mEntries[slot];
            if (!entry.IsUsed() || Distance(slot, Home(entry.mTag)) < step)
            {
                break;
            }
        }
        return slot;
    }

    // Frees a slot by moving the entries from it up to the next free slot up by one, the last one first.
    void OpenSlot(uint32_t slot)
    {
        if (!mEntries[slot].IsUsed())
        {
            return;
        }
        // The search for a free slot below would never end.
        DROVMARK_ASSERT(static_cast<uint32_t>(mCount) <= mMask);
        uint32_t free = (slot + 1) & mMask;
        while (mEntries[free].IsUsed())
        {
            free = (free + 1) & mMask;
        }
        while (free != slot)
        {
            uint32_t previous = (free - 1) & mMask;
            Relocate(mEntries[previous], mEntries[free]);
            free = previous;
        }
    }

    void Allocate()
    {
        size_t bytes = sizeof(Entry) * (static_cast<size_t>(mMask) + 1);
        mEntries = static_cast<Entry*>(Heap::Allocate(bytes));
        for (uint32_t slot = 0; slot <= mMask; ++slot)
        {
            mEntries[slot].mTag = 0;
        }
    }

    // Doubles the block and puts every entry at its place for the new mask.
    void Grow()
    {
        uint32_t oldCapacity = mMask + 1;
        // GetCapacity's int and the doubling below both overflow past this.
        DROVMARK_ASSERT(oldCapacity <= 0x40000000u);
        uint32_t oldMask = mMask;
        uint32_t capacity = oldCapacity * 2;
        if constexpr (kPlain)
        {
            mEntries = static_cast<Entry*>(Heap::Reallocate(mEntries, sizeof(Entry) * static_cast<size_t>(capacity)));
        }
        else
        {
            Entry* entries = static_cast<Entry*>(Heap::Allocate(sizeof(Entry) * static_cast<size_t>(capacity)));
            for (uint32_t slot = 0; slot < oldCapacity; ++slot)
            {
                entries[slot].mTag = 0;
                if (mEntries[slot].IsUsed())
                {
                    Relocate(mEntries[slot], entries[slot]);
                }
            }
            Heap::Free(mEntries);
            mEntries = entries;
        }
        for (uint32_t slot = oldCapacity; slot < capacity; ++slot)
        {
            mEntries[slot].mTag = 0;
        }
        mMask = capacity - 1;

        // The entries at the start of the block that had wrapped around from its end go, in their order, to just
        // behind the old end, so that no run wraps any more.
        for (uint32_t slot = 0; slot < oldCapacity; ++slot)
        {
            Entry& entry = mEntries[slot];
            if (!entry.IsUsed() || (entry.mTag & oldMask) <= slot)
            {
                break;
            }
            Relocate(entry, mEntries[oldCapacity + slot]);
        }

        // One pass: each entry that is not in its home slot for the new mask is taken out and inserted again. An entry
        // moved on by such an insertion is met again further on; one whose place is its own slot ends where it was.
        for (uint32_t slot = 0; slot < capacity; ++slot)
        {
            Entry& entry = mEntries[slot];
            if (!entry.IsUsed() || Home(entry.mTag) == slot)
            {
                continue;
            }
            Entry held;
            Relocate(entry, held);
            uint32_t place = FindPlace(held.mTag);
            OpenSlot(place);
            Relocate(held, mEntries[place]);
        }
    }

    static void Relocate(Entry& from, Entry& to)
    {
        if constexpr (kPlain)
        {
            std::memcpy(static_cast<void*>(&to), &from, sizeof(Entry));
        }
        else
        {
            new (to.mKey) K(std::move(from.Key()));
            new (to.mValue) V(std::move(from.GetValue()));
            from.Key().~K();
            from.GetValue().~V();
            to.mTag = from.mTag;
        }
        from.mTag = 0;
    }

    static void Destroy(Entry& entry)
    {
        entry.Key().~K();
        entry.GetValue().~V();
        entry.mTag = 0;
    }

    int mCount = 0;
    Entry* mEntries = nullptr;
    uint16_t mMaxLoadPercent;
    uint32_t mMask;
};
