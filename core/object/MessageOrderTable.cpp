/*
 * Keeps, for each message class, a list of before/after class pairs and a flat class order derived
 * from it. AddOrder registers the classes, tests the new pair against the stored ones, places it
 * so that pairs ending in a class stand ahead of pairs starting with that class, and has
 * RebuildOrder flatten the result. GetOrder only copies that finished order out. Records are found
 * by the message class's name hash.
 */
#include "core/object/MessageOrderTable.h"

#include "core/object/ClassDescriptor.h"

MessageOrderTable::MessageOrderTable() : mRecords(2, 80) {}

MessageOrderTable::~MessageOrderTable() = default;

MessageOrderTable& MessageOrderTable::GetInstance()
{
    static MessageOrderTable table;
    return table;
}

// Creates an empty record on first request; registration comes first because the name hash is the
// key.
MessageOrderRecord& MessageOrderTable::GetRecord(ClassDescriptor* messageClass)
{
    messageClass->EnsureRegistered();
    return *mRecords.FindOrInsert(messageClass->GetNameHash(), MessageOrderRecord());
}

bool MessageOrderTable::HasMessage(const ClassDescriptor* messageClass) const
{
    return mRecords.Contains(messageClass->GetNameHash());
}

void MessageOrderTable::AddMessage(ClassDescriptor* messageClass)
{
    GetRecord(messageClass);
}

// Only the record goes: classes entered through AddClass stay listed, and the count moves only if
// a record existed.
void MessageOrderTable::RemoveMessage(const ClassDescriptor* messageClass)
{
    if (mRecords.Remove(messageClass->GetNameHash()))
    {
        ++mChangeCount;
    }
}

void MessageOrderTable::AddClass(ClassDescriptor* classDescriptor)
{
    classDescriptor->EnsureRegistered();
    if (!mClasses.Contains(classDescriptor))
    {
        mClasses.Add(classDescriptor);
        ++mChangeCount;
    }
}

// Appends to the output without clearing it; false means no record, while a record without pairs
// gives true and adds nothing.
bool MessageOrderTable::GetOrder(const ClassDescriptor* messageClass, Array<ClassDescriptor*>& output) const
{
    const MessageOrderRecord* record = mRecords.Find(messageClass->GetNameHash());
    if (record == nullptr)
    {
        return false;
    }
    output.Append(record->mOrder);
    return true;
}

bool MessageOrderTable::AddOrder(ClassDescriptor* messageClass, ClassDescriptor* before, ClassDescriptor* after)
{
    // The classes are registered before the record is looked up again: registering may add records.
    GetRecord(messageClass);
    AddClass(before);
    AddClass(after);
    Array<MessageOrderPair>& pairs = GetRecord(messageClass).mPairs;
    // Counted before the checks, so a refused or repeated pair also raises the count.
    ++mChangeCount;

    if (before == after)
    {
        return false;
    }
    for (const MessageOrderPair& pair : pairs)
    {
        if (pair.mBefore == before && pair.mAfter == after)
        {
            return true;
        }
        if (pair.mBefore == after && pair.mAfter == before)
        {
            return false;
        }
    }

    int count = pairs.GetCount();
    int first = 0;
    while (first < count && pairs[first].mBefore != after)
    {
        ++first;
    }
    if (first == count)
    {
        // No pair starts with the after class, so the new pair need not precede any other and can
        // go last.
        pairs.Add(MessageOrderPair{before, after});
    }
    else
    {
        // The chain of first successors from the after class must not lead back to the before class. Each step looks
        // further on in the list, so the walk ends.
        int current = first;
        while (true)
        {
            ClassDescriptor* next = pairs[current].mAfter;
            if (next == before)
            {
                return false;
            }
            int successor = current + 1;
            while (successor < count && pairs[successor].mBefore != next)
            {
                ++successor;
            }
            if (successor == count)
            {
                break;
            }
            current = successor;
        }

        // With (C,D), (A,B) stored, adding B before C inserts at 0, giving (B,C), (C,D), (A,B).
        // The loop then finds that (A,B) ends in B, which starts the pair at 0, and moves it
        // there: (A,B), (B,C), (C,D).
        pairs.Insert(first, MessageOrderPair{before, after});
        // Every later pair that must come before a pair standing earlier moves in front of the first such pair.
        for (int i = first + 2; i < pairs.GetCount(); ++i)
        {
            MessageOrderPair moved = pairs[i];
            int target = 0;
            while (target < i && pairs[target].mBefore != moved.mAfter)
            {
                ++target;
            }
            if (target < i)
            {
                pairs.RemoveAt(i);
                pairs.Insert(target, moved);
            }
        }
    }
    RebuildOrder(GetRecord(messageClass));
    return true;
}

// Takes the first classes of all pairs in list order, then the classes that only ever come second.
// Pairs (A,B), (B,C) give A, B and then C. This relies on the pair arrangement made by AddOrder.
void MessageOrderTable::RebuildOrder(MessageOrderRecord& record)
{
    record.mOrder.Clear(true);
    for (const MessageOrderPair& pair : record.mPairs)
    {
        if (!record.mOrder.Contains(pair.mBefore))
        {
            record.mOrder.Add(pair.mBefore);
        }
    }
    for (const MessageOrderPair& pair : record.mPairs)
    {
        if (!record.mOrder.Contains(pair.mAfter))
        {
            record.mOrder.Add(pair.mAfter);
        }
    }
}
