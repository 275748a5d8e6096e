#pragma once

#include "base/containers/Array.h"
#include "base/containers/HashMap.h"

#include <cstdint>

class ClassDescriptor;

struct MessageOrderPair
{
    ClassDescriptor* mBefore;
    ClassDescriptor* mAfter;
};

// The declarations of one message class: its ordered pairs, and the delivery order derived from them.
struct MessageOrderRecord
{
    Array<MessageOrderPair> mPairs;
    Array<ClassDescriptor*> mOrder;
};

// The program-wide table of the order in which classes receive a message that an object database broadcasts: classes
// declare, while they register, that for message M class A is served before class B. The table keeps each message's
// pairs in an order consistent with them and answers the classes in delivery order. Its change count moves with
// every declaration, so that delivery plans built from it know when to rebuild.
class MessageOrderTable
{
public:
    MessageOrderTable();
    ~MessageOrderTable();

    MessageOrderTable(const MessageOrderTable&) = delete;
    MessageOrderTable& operator=(const MessageOrderTable&) = delete;

    // The one table of the program. It is made on first use, so registrations that static initialisers reach find it
    // whatever the order of initialisation.
    static MessageOrderTable& GetInstance();

    // Declares that for this message the before class is served ahead of the after class. True when the pair is
    // present afterwards; false when it contradicts the pairs there (and for a class before itself). Every call
    // raises the change count.
    bool AddOrder(ClassDescriptor* messageClass, ClassDescriptor* before, ClassDescriptor* after);
    // Appends the message's delivery order to the output; false (output untouched) when it has no declarations.
    bool GetOrder(const ClassDescriptor* messageClass, Array<ClassDescriptor*>& output) const;
    // Every class named in a declaration, in order of first mention.
    const Array<ClassDescriptor*>& GetClasses() const { return mClasses; }
    // Registers the class and lists it; a class new to the table raises the change count.
    void AddClass(ClassDescriptor* classDescriptor);
    bool HasMessage(const ClassDescriptor* messageClass) const;
    // An empty record for the message, when it has none.
    void AddMessage(ClassDescriptor* messageClass);
    // Forgets the message's declarations and raises the change count; the classes stay listed. For tests that
    // declare orders of their own and must find the message as it was before them.
    void RemoveMessage(const ClassDescriptor* messageClass);
    uint32_t GetChangeCount() const { return mChangeCount; }

private:
    static uint32_t KeyHash(uint32_t nameHash) { return nameHash; }
    static void RebuildOrder(MessageOrderRecord& record);
    MessageOrderRecord& GetRecord(ClassDescriptor* messageClass);

    // Keyed by the message class's name hash, which is also the entry's tag (with the top bit set).
    HashMap<uint32_t, MessageOrderRecord, HashKeyFunction<&MessageOrderTable::KeyHash>> mRecords;
    Array<ClassDescriptor*> mClasses;
    uint32_t mChangeCount = 0;
};
