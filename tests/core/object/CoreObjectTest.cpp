/*
 * Exercises the object base class: message dispatch, casts, reference counting, names, cloning,
 * hierarchy and reference texts. The first part builds small class families whose handlers append
 * to one shared list, so a test clears the list, sends messages and compares what ran. Dispatch
 * goes through tables keyed by the message's name hash, and several tests change such a table
 * between lookups to catch stale cache entries. The later part uses a fixture, and policy
 * callbacks that log what a deep clone asks about. Objects start with a count of zero and are
 * destroyed by the release that brings it back there, so heap objects need an owner that takes a
 * reference.
 */
#include "core/object/CoreObject.h"

#include "base/files/AliasDevice.h"
#include "base/files/FileSystem.h"
#include "core/object/CoreStruct.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/core/ObjectTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Handlers append here in the order they run. Nothing but the tests empties it, so a test that
// compares the whole list has to clear it first.
std::vector<std::string> calls;

// An interface mixed into a receiver, with a handler of its own.
class DispatchMixIn
{
    // Gives the part a type node and the cast functions but no class descriptor. It has no message
    // table of its own, so its handler is entered in the table of the class that mixes it in.
    DROVMARK_DECLARE_TYPE_RECORD(DispatchMixIn)

public:
    virtual ~DispatchMixIn() = default;
    void OnPreLoad(MsgPreLoad&)
    {
        calls.push_back("MixIn.PreLoad");
        // Inside the handler this is the address of the part, not of the whole object; keeping it
        // lets a test see whether dispatch adjusted the pointer.
        mSeenPart = this;
    }

    int mMixValue = 5;
    const void* mSeenPart = nullptr;
};

// An interface with an interface base of its own, which its lazy init adds.
class DispatchInner
{
    DROVMARK_DECLARE_TYPE_RECORD(DispatchInner)

public:
    virtual ~DispatchInner() = default;
    double mInner = 0.0;
};

// Stands first among the bases of DispatchCompound, so that its virtual table pointer and 24 bytes
// push DispatchInner away from the start. A cast that forgot this inner offset would then give a
// wrong address.
struct DispatchFiller
{
    virtual ~DispatchFiller() = default;
    char mFill[24] = {};
};

class DispatchCompound : public DispatchFiller, public DispatchInner
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(DispatchCompound)
};

DROVMARK_DEFINE_TYPE_RECORD(DispatchMixIn, true) {}

DROVMARK_DEFINE_TYPE_RECORD(DispatchInner, true) {}

DROVMARK_DEFINE_TYPE_RECORD(DispatchCompound, true)
{
    // This entry is what leads a cast to DispatchInner in a class that names just DispatchCompound
    // as its base. DispatchFiller has no type record and so cannot be listed.
    DROVMARK_TYPE_RECORD_BASE(DispatchInner);
}

class DispatchBase : public CoreObject
{
    DROVMARK_DECLARE_CLASS(DispatchBase)

public:
    // Being virtual, it lets the one table entry made for this class reach the override of a
    // derived receiver. Raising the counter shows that the handler works on the sender's own
    // message.
    virtual void OnUpdate(MsgUpdate& message)
    {
        calls.push_back("Base.Update");
        ++message.mCounter;
    }
    // Entered for MsgBase itself. It is no catch-all, since a lookup goes by the exact message
    // class.
    void OnAny(MsgBase&) { calls.push_back("Base.Any"); }
    void OnInput(MsgInput&) { calls.push_back("Base.Input"); }
};

class DispatchDerived : public DispatchBase
{
    DROVMARK_DECLARE_CLASS(DispatchDerived)

public:
    void OnUpdate(MsgUpdate&) override { calls.push_back("Derived.Update"); }
    void OnOwnInit(MsgInit&) { calls.push_back("Derived.Init"); }
};

// The CoreObject line comes first, and the two interface parts lie at non-zero offsets behind it.
// DispatchInner sits one level deeper, inside DispatchCompound, so reaching it adds up two
// offsets.
class DispatchMixed : public DispatchBase, public DispatchMixIn, public DispatchCompound
{
    DROVMARK_DECLARE_CLASS(DispatchMixed)
};

// Has no handler for MsgUpdate, to show that such a message is not passed on to the handler of its
// base class.
class OnlyBase : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OnlyBase)

public:
    void OnAny(MsgBase&) { calls.push_back("OnlyBase.Any"); }
};

DROVMARK_DEFINE_CLASS(DispatchBase, CoreObject)
{
    // Entries may be added in any order, because the table keeps itself sorted by hash.
    DROVMARK_MESSAGE_HANDLER(MsgBase, OnAny);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_MESSAGE_HANDLER(MsgInput, OnInput);
}

DROVMARK_DEFINE_CLASS(DispatchDerived, DispatchBase)
{
    // No entry is needed for the OnUpdate override: the one inherited from DispatchBase calls a
    // virtual member.
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnOwnInit);
}

DROVMARK_DEFINE_CLASS(DispatchMixed, DispatchBase)
{
    // The parent named in the macro head becomes base 0; these two follow as 1 and 2 in the order
    // written, and the cast test relies on those indices.
    DROVMARK_BASE(DispatchMixIn);
    DROVMARK_BASE(DispatchCompound);
    // OnPreLoad is a member of the mix-in, so the call has to turn the CoreObject pointer into a
    // pointer to that part first.
    DROVMARK_MESSAGE_HANDLER(MsgPreLoad, OnPreLoad);
}

DROVMARK_DEFINE_CLASS(OnlyBase, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgBase, OnAny);
}

// A parent that gains a handler at run time, before its child registers.
class LateParent : public CoreObject
{
    DROVMARK_DECLARE_CLASS(LateParent)

public:
    // The class definition does not enter this handler; the test adds it with AddMessageHandler to
    // control the moment.
    void OnKeyboard(MsgKeyboard&) { calls.push_back("LateParent.Keyboard"); }
};

class LateChild : public LateParent
{
    DROVMARK_DECLARE_CLASS(LateChild)
};

DROVMARK_DEFINE_CLASS(LateParent, CoreObject) {}

DROVMARK_DEFINE_CLASS(LateChild, LateParent) {}

// A class with a type record only, below a registered class.
class LightDerived : public DispatchBase
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(LightDerived)
};

DROVMARK_DEFINE_TYPE_RECORD(LightDerived, false)
{
    // The link to DispatchBase is how casts get from the light class to CoreObject and beyond,
    // since it has no descriptor to supply a parent.
    DROVMARK_TYPE_RECORD_BASE(DispatchBase);
}

// Counts destructions in an integer of the caller, which therefore has to outlive the object. A
// null pointer turns the counting off.
class CountedProbe : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CountedProbe)

public:
    explicit CountedProbe(int* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~CountedProbe() override
    {
        if (mDestroyed != nullptr)
        {
            ++*mDestroyed;
        }
    }

    int* mDestroyed;
};

DROVMARK_DEFINE_CLASS(CountedProbe, CoreObject) {}

// Taking a const void pointer drops the static type, so parts compare by raw address. Comparing
// typed pointers would let the compiler convert one to the other's type first and hide the offset.
const unsigned char* Address(const void* pointer)
{
    return static_cast<const unsigned char*>(pointer);
}

// Each number makes a separate function. The tests compare the addresses to see which entry a
// lookup returned, so the bodies stay empty.
template <int I>
void Numbered(CoreObject*, MsgBase&)
{
}

// Template arguments must be known at compile time, so a run-time loop could not produce these. An
// index sequence of 3 expands to the addresses of Numbered<0>, Numbered<1> and Numbered<2>.
template <std::size_t... I>
std::vector<MessageHandler> MakeHandlers(std::index_sequence<I...>)
{
    return {&Numbered<static_cast<int>(I)>...};
}
} // namespace

TEST(CoreObject, SendMessageFindsTheExactClassOnly)
{
    DispatchBase base;
    OnlyBase onlyBase;
    calls.clear();

    // Neither DispatchBase nor CoreObject has an entry for MsgEvent. SendMessage reports that with
    // false, and the MsgBase handler is not used as a substitute.
    MsgEvent event;
    EXPECT_FALSE(base.SendMessage(event));
    MsgUpdate update;
    EXPECT_FALSE(onlyBase.SendMessage(update));
    MsgJoystick joystick;
    EXPECT_FALSE(base.SendMessage(joystick)); // handles MsgInput, not the class derived from it
    EXPECT_TRUE(calls.empty());

    MsgBase plain;
    EXPECT_TRUE(onlyBase.SendMessage(plain));
    MsgInput input;
    EXPECT_TRUE(base.SendMessage(input));
    EXPECT_TRUE(base.SendMessage(update));
    // Exactly one: the send that onlyBase refused must have left the message untouched.
    EXPECT_EQ(update.mCounter, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"OnlyBase.Any", "Base.Input", "Base.Update"}));
    // FindHandler answers the same question as SendMessage without running the handler.
    EXPECT_EQ(CoreObject::FindHandler(&onlyBase, update), nullptr);
    EXPECT_NE(CoreObject::FindHandler(&onlyBase, plain), nullptr);
}

TEST(CoreObject, InheritedHandlersAndLocalOverrides)
{
    DispatchBase base;
    DispatchDerived derived;
    calls.clear();

    // Both inherit CoreObject's MsgInit handler; the derived class registered its own in its table only.
    MsgInit init;
    EXPECT_TRUE(base.SendMessage(init));
    EXPECT_TRUE(derived.SendMessage(init));
    // A single entry, since CoreObject's own handler accepts the message for base without writing
    // to the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"Derived.Init"}));
    uint32_t initHash = MsgInit::StaticClassDescriptor.GetNameHash();
    EXPECT_EQ(DispatchBase::StaticClassDescriptor.FindMessageHandler(initHash),
              CoreObject::StaticClassDescriptor.FindMessageHandler(initHash));
    EXPECT_NE(DispatchDerived::StaticClassDescriptor.FindMessageHandler(initHash),
              CoreObject::StaticClassDescriptor.FindMessageHandler(initHash));
    // CoreObject's two entries are copied down and DispatchBase adds three, which gives 5.
    // DispatchDerived stays at 5 because its MsgInit entry replaces the inherited one instead of
    // joining it.
    EXPECT_EQ(CoreObject::StaticClassDescriptor.GetMessageHandlers().GetCount(), 2);
    EXPECT_EQ(DispatchBase::StaticClassDescriptor.GetMessageHandlers().GetCount(), 5);
    EXPECT_EQ(DispatchDerived::StaticClassDescriptor.GetMessageHandlers().GetCount(), 5);

    // The inherited MsgUpdate entry names a virtual member: each receiver gets its own override.
    calls.clear();
    MsgUpdate update;
    EXPECT_TRUE(derived.SendMessage(update));
    EXPECT_TRUE(base.SendMessage(update));
    EXPECT_EQ(calls, (std::vector<std::string>{"Derived.Update", "Base.Update"}));

    // The table stays sorted by unsigned hash.
    const Array<MessageHandlerEntry>& table = DispatchDerived::StaticClassDescriptor.GetMessageHandlers();
    for (int i = 1; i < table.GetCount(); ++i)
    {
        // Strictly less also rules out two entries for one message. The comparison has to be
        // unsigned: read as signed, 0x80000000 would sort before 0 and bisection would turn the
        // wrong way.
        EXPECT_LT(table[i - 1].mMessageHash, table[i].mMessageHash);
    }
}

TEST(CoreObject, HandlerOfAMixInGetsItsPart)
{
    DispatchMixed mixed;
    calls.clear();
    MsgPreLoad preLoad;
    EXPECT_TRUE(mixed.SendMessage(preLoad));
    EXPECT_EQ(calls, (std::vector<std::string>{"MixIn.PreLoad"}));
    EXPECT_EQ(mixed.mSeenPart, static_cast<DispatchMixIn*>(&mixed));
    // Makes sure the check above means something: with the part at offset zero, an unadjusted
    // pointer would pass too.
    EXPECT_NE(Address(mixed.mSeenPart), Address(&mixed));

    MsgInput input;
    // An inherited handler on the same receiver still gets the CoreObject part, so the adjustment
    // belongs to the table entry and not to the object.
    EXPECT_TRUE(mixed.SendMessage(input));
    EXPECT_EQ(calls.back(), "Base.Input");
}

TEST(CoreObject, CastsToAndFromInterfacePartsAdjustTheAddress)
{
    DispatchMixed mixed;
    // These implicit conversions give the addresses the compiler itself computes, which the
    // run-time casts below must match.
    DispatchMixIn* mixIn = &mixed;
    DispatchInner* inner = &mixed;
    CoreObject* core = &mixed;
    // Asserted rather than expected, since with zero offsets the remaining checks would say
    // nothing about adjustment.
    ASSERT_NE(Address(mixIn), Address(&mixed));
    ASSERT_NE(Address(inner), Address(&mixed));

    EXPECT_EQ(mixed.Cast(&DispatchMixIn::StaticRttiNode), mixIn);
    EXPECT_EQ(mixed.Cast(&DispatchCompound::StaticRttiNode), static_cast<DispatchCompound*>(&mixed));
    EXPECT_EQ(mixed.Cast(&DispatchInner::StaticRttiNode), inner); // through the compound's own base
    EXPECT_EQ(core->Cast(&DispatchMixed::StaticRttiNode), &mixed);
    EXPECT_EQ(core->Cast(&RuntimeTypeInfoObject::StaticRttiNode), static_cast<RuntimeTypeInfoObject*>(&mixed));

    // From a part, the operations work on the whole object.
    EXPECT_EQ(mixIn->GetRttiNode(), &DispatchMixed::StaticRttiNode);
    EXPECT_EQ(mixIn->Cast(&DispatchMixed::StaticRttiNode), &mixed);
    EXPECT_EQ(mixIn->Cast(&DispatchBase::StaticRttiNode), static_cast<DispatchBase*>(&mixed));
    // A sideways cast: the two interfaces are unrelated, so the way leads from the part to the
    // whole object and from there to the other part.
    EXPECT_EQ(mixIn->Cast(&DispatchInner::StaticRttiNode), inner);
    EXPECT_EQ(inner->Cast(&DispatchMixIn::StaticRttiNode), mixIn);
    const DispatchMixIn* constMixIn = mixIn;
    EXPECT_EQ(constMixIn->CastConst(&CoreObject::StaticRttiNode), core);
    EXPECT_EQ(RttiCast<DispatchMixed>(inner), &mixed);
    EXPECT_EQ(RttiCast<const CoreObject>(constMixIn), core);

    DispatchBase base;
    // Failure is a null result, both for a part the object lacks and for a derived class it does
    // not belong to. A null input also comes back as null.
    EXPECT_EQ(base.Cast(&DispatchMixIn::StaticRttiNode), nullptr);
    EXPECT_EQ(base.Cast(&DispatchMixed::StaticRttiNode), nullptr);
    EXPECT_EQ(RttiCast<DispatchMixed>(static_cast<CoreObject*>(&base)), nullptr);
    EXPECT_EQ(RttiCast<DispatchMixed>(static_cast<CoreObject*>(nullptr)), nullptr);

    const Array<RttiNode::BaseEntry>& bases = DispatchMixed::StaticRttiNode.GetBases();
    ASSERT_EQ(bases.GetCount(), 3);
    EXPECT_EQ(bases[1].mNode, &DispatchMixIn::StaticRttiNode);
    // The stored offset is the byte distance from the start of the whole object to the part, the
    // amount a cast has to add.
    EXPECT_EQ(bases[1].mOffset, Address(mixIn) - Address(&mixed));
    // Registering DispatchMixed also marks its bases as having a derived type.
    EXPECT_TRUE(DispatchMixIn::StaticRttiNode.HasDerived());
}

TEST(CoreObject, ATypeRecordBelowARegisteredClassRegistersIt)
{
    LightDerived light;
    CoreObject* core = &light;
    EXPECT_EQ(core->GetRttiNode(), &LightDerived::StaticRttiNode);
    EXPECT_EQ(core->Cast(&RuntimeTypeInfoObject::StaticRttiNode), static_cast<RuntimeTypeInfoObject*>(&light));
    EXPECT_EQ(core->Cast(&LightDerived::StaticRttiNode), &light);
    // The two identities differ: the type node is the object's own, while the descriptor is that
    // of the nearest class that has one. Messages are therefore looked up in DispatchBase's table.
    EXPECT_EQ(core->GetClassDescriptor(), &DispatchBase::StaticClassDescriptor);
    EXPECT_TRUE(DispatchBase::StaticClassDescriptor.IsRegistrationStarted());
    calls.clear();
    MsgInput input;
    EXPECT_TRUE(light.SendMessage(input));
    EXPECT_EQ(calls, (std::vector<std::string>{"Base.Input"}));
}

TEST(CoreObject, LookupCacheAlternatesAndNeverGoesStale)
{
    DispatchBase base;
    MsgUpdate update;
    MsgInput input;
    calls.clear();
    // Two message classes in turn make every lookup differ from the one before, so a remembered
    // result must be checked against the hash before use. Three rounds of two sends give the six
    // calls.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(base.SendMessage(update));
        EXPECT_TRUE(base.SendMessage(input));
    }
    EXPECT_EQ(calls.size(), 6u);

    // A table on its own with an empty init, so its content comes from this test alone and starts
    // at zero entries.
    CoreClassDescriptor table(&ClassDescriptor::EmptyInit);
    // Registration has to come before the hash is read, because an unregistered class still
    // answers with the hash of the empty name.
    MsgKeyboard::StaticClassDescriptor.EnsureRegistered();
    uint32_t keyboard = MsgKeyboard::StaticClassDescriptor.GetNameHash();
    uint32_t mouse =
        (MsgMouse::StaticClassDescriptor.EnsureRegistered(), MsgMouse::StaticClassDescriptor.GetNameHash());
    EXPECT_EQ(table.FindMessageHandler(keyboard), nullptr); // an empty table; the miss is cached
    table.AddMessageHandler(&MsgKeyboard::StaticClassDescriptor, &Numbered<1>);
    // The miss remembered by the lookup above must not hide the entry added since.
    EXPECT_EQ(table.FindMessageHandler(keyboard), &Numbered<1>);
    table.AddMessageHandler(&MsgKeyboard::StaticClassDescriptor, &Numbered<2>); // replaces
    EXPECT_EQ(table.GetMessageHandlers().GetCount(), 1);
    EXPECT_EQ(table.FindMessageHandler(keyboard), &Numbered<2>);
    // A second entry can shift the first one in the sorted array, so both are looked up again
    // afterwards.
    table.AddMessageHandler(&MsgMouse::StaticClassDescriptor, &Numbered<3>);
    EXPECT_EQ(table.FindMessageHandler(mouse), &Numbered<3>);
    EXPECT_EQ(table.FindMessageHandler(keyboard), &Numbered<2>);

    // A change clears the cached handler together with its hash: a message of a class that never registered
    // carries the empty name's hash and must find nothing.
    table.RemoveMessageHandler(&MsgMouse::StaticClassDescriptor);
    EXPECT_EQ(table.FindMessageHandler(kUnregisteredClassHash), nullptr);
    EXPECT_EQ(table.FindMessageHandler(mouse), nullptr);

    table.RemoveMessageHandler(&MsgMouse::StaticClassDescriptor); // absent: nothing changes
    EXPECT_EQ(table.GetMessageHandlers().GetCount(), 1);
    table.RemoveMessageHandler(&MsgKeyboard::StaticClassDescriptor);
    EXPECT_EQ(table.GetMessageHandlers().GetCount(), 0);
    // Removing the last entry gives the storage back as well. A cached handler from before would
    // now be the one way to get a hit, and the next two lookups exclude it.
    EXPECT_EQ(table.GetMessageHandlers().GetCapacity(), 0);
    EXPECT_EQ(table.FindMessageHandler(keyboard), nullptr);
    EXPECT_EQ(table.FindMessageHandler(mouse), nullptr);
}

TEST(CoreObject, BisectionFindsEveryEntryOfEveryTableSize)
{
    constexpr int kClasses = 40;
    std::vector<MessageHandler> handlers = MakeHandlers(std::make_index_sequence<kClasses>{});
    std::vector<std::unique_ptr<RttiNode>> nodes;
    std::vector<std::unique_ptr<ClassDescriptor>> messages;
    std::vector<std::string> names;
    // The ten classes beyond kClasses enter no table, so even the full table of 40 is asked for
    // hashes it must not find.
    for (int i = 0; i < kClasses + 10; ++i)
    {
        names.push_back("SyntheticMessage" + std::to_string(i));
        // Each descriptor is given a pointer to its node. Separate heap objects keep these
        // addresses fixed while the vectors grow, and since nodes is declared before messages, the
        // nodes are destroyed after the descriptors.
        nodes.push_back(std::make_unique<RttiNode>("SyntheticMessage", 16, false, nullptr));
        messages.push_back(std::make_unique<ClassDescriptor>(&ClassDescriptor::EmptyInit));
        messages.back()->SetCreateFunction(nullptr, nodes.back().get());
        messages.back()->SetName(names.back().c_str(), 16);
    }
    // Zero and the full count are included, because bisection tends to go wrong at the ends and
    // between odd and even sizes.
    for (int size = 0; size <= kClasses; ++size)
    {
        CoreClassDescriptor table(&ClassDescriptor::EmptyInit);
        std::map<uint32_t, MessageHandler> reference;
        // Added in an order unrelated to the hashes.
        for (int k = 0; k < size; ++k)
        {
            // 7 and 40 share no factor, so k * 7 % 40 visits each index once: 0, 7, 14, 21, 28,
            // 35, 2 and so on.
            int i = (k * 7) % kClasses;
            // Adding an equal hash would replace an entry instead of growing the table. Stepping
            // on to the next class with an unused hash keeps the table at exactly the wanted size.
            while (reference.count(messages[static_cast<size_t>(i)]->GetNameHash()) != 0)
            {
                i = (i + 1) % kClasses;
            }
            table.AddMessageHandler(messages[static_cast<size_t>(i)].get(), handlers[static_cast<size_t>(i)]);
            reference[messages[static_cast<size_t>(i)]->GetNameHash()] = handlers[static_cast<size_t>(i)];
        }
        ASSERT_EQ(table.GetMessageHandlers().GetCount(), size);
        // The second pass starts with the cache left by the first, so answers must not depend on
        // what was looked up before.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const auto& message : messages)
            {
                uint32_t hash = message->GetNameHash();
                // The map is an independent record of what was added; a hash it lacks must give
                // null, wherever it would fall between the table's entries.
                auto expected = reference.find(hash);
                EXPECT_EQ(table.FindMessageHandler(hash), expected == reference.end() ? nullptr : expected->second)
                    << "table of " << size << ", " << message->GetName().GetText();
            }
        }
        // The lowest and highest values test a search that runs off either end, and 0x80000000 is
        // the point where a signed comparison would change direction.
        for (uint32_t miss : {0u, 0xffffffffu, 0x80000000u})
        {
            EXPECT_EQ(table.FindMessageHandler(miss), nullptr);
        }
    }
}

TEST(CoreObject, AClassRegisteredLateStartsFromItsParentsTableOfThatMoment)
{
    // Neither class is registered before this test, also when it runs again in the same process.
    LateChild::StaticClassDescriptor.ResetRegistration();
    LateParent::StaticClassDescriptor.ResetRegistration();
    EXPECT_FALSE(LateChild::StaticClassDescriptor.IsRegistrationStarted());
    // The order matters: the parent registers and gains its handler while the child is still
    // unregistered. A child registered earlier would have copied the parent's table without the
    // keyboard entry.
    LateParent::StaticClassDescriptor.EnsureRegistered();
    LateParent::StaticClassDescriptor.AddMessageHandler(
        &MsgKeyboard::StaticClassDescriptor, &InvokeMessageHandler<LateParent, MsgKeyboard, &LateParent::OnKeyboard>);

    // Made directly, not through its descriptor: the first message registers the class.
    LateChild child;
    calls.clear();
    MsgKeyboard keyboard;
    EXPECT_TRUE(child.SendMessage(keyboard));
    EXPECT_EQ(calls, (std::vector<std::string>{"LateParent.Keyboard"}));
    EXPECT_TRUE(LateChild::StaticClassDescriptor.IsRegistrationStarted());
    EXPECT_EQ(LateChild::StaticClassDescriptor.GetName(), "LateChild");
    EXPECT_EQ(static_cast<CoreObject&>(child).Cast(&LateParent::StaticRttiNode), &child);
}

TEST(CoreObject, ReferenceCount)
{
    int destroyed = 0;
    // The count runs 0, 1, 2, 1, 0. Creation takes no reference, and the destructor must run at
    // the last step and not before.
    CountedProbe* object = new CountedProbe(&destroyed);
    EXPECT_EQ(object->GetReferenceCount(), 0);
    object->AddRef();
    object->AddRef();
    object->Release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->GetReferenceCount(), 1);
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

// GoogleTest runs suites whose name ends in DeathTest ahead of the others.
TEST(CoreObjectDeathTest, AReleaseWithoutAReferenceIsCaught)
{
    // Without assertions the extra release would not stop the program, so there would be no death
    // to expect.
    if (!kAssertsEnabled)
    {
        GTEST_SKIP() << "this build does not check";
    }
    // The block runs in a child process, so the failed assertion does not end the test run. The
    // text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(
        {
            CountedProbe object;
            object.Release();
        },
        "assertion failed: GetReferenceCount\\(\\) > 0");
}

// Names, flags, copies, hierarchy and reference texts.

namespace
{
class CoreObjectFixture : public ::testing::Test
{
protected:
    void SetUp() override { FxLog().clear(); }

    WorldStateGuard mWorld;
};

// Heap objects of a test, released at its end.
class Owned
{
public:
    // Gives back one reference per Keep, so an object kept twice stays balanced. For a fresh clone
    // it is the last reference and destroys it.
    ~Owned()
    {
        for (CoreObject* object : mObjects)
        {
            object->Release();
        }
    }
    // Returns its argument so that it can wrap the call that made the object. Null is not allowed,
    // as AddRef is called without a check.
    template <typename T>
    T* Keep(T* object)
    {
        object->AddRef();
        mObjects.push_back(object);
        return object;
    }
    void Keep(const Array<CoreObject*>& objects)
    {
        for (CoreObject* object : objects)
        {
            Keep(object);
        }
    }

private:
    std::vector<CoreObject*> mObjects;
};

// Follows the sibling links from the first child. A newly attached child goes to the front, so the
// result reads newest first.
std::vector<CoreObject*> Children(CoreObject* parent)
{
    std::vector<CoreObject*> children;
    for (CoreObject* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    {
        children.push_back(child);
    }
    return children;
}

// Ordering by address lets two lists compare as sets where sibling order is not what is being
// tested. The list is taken by value, so the caller's stays as it was.
std::vector<CoreObject*> Sorted(std::vector<CoreObject*> objects)
{
    std::sort(objects.begin(), objects.end());
    return objects;
}

// Accepts null so that failure messages can name an absent object without a check at each use.
std::string NameOf(const CoreObject* object)
{
    return object != nullptr ? object->GetName().GetText() : "(none)";
}

// Sets how a policy answers and records whom it was asked about. With both switches off the answer
// is null; keepSelf wins if both are on.
struct PolicyLog
{
    std::vector<std::string> calls;
    bool clone = false;    // answer with a clone of the source, else with null
    bool keepSelf = false; // answer with the source itself, not new
};

// One log for references and one for children, so a test can tell through which path an object was
// reached.
struct Policies
{
    PolicyLog references;
    PolicyLog children;
};

CoreObject* Answer(PolicyLog& log, CoreObject* source, uint8_t* isNew)
{
    // DeepClone presets the flag to 1 before it asks. A question mark behind a name in the log
    // would show a call that had not.
    log.calls.push_back(NameOf(source) + (*isNew == 1 ? "" : "?"));
    // An existing object must be marked as not new, or the deep clone would list it among the
    // objects it made.
    if (log.keepSelf)
    {
        *isNew = 0;
        return source;
    }
    return log.clone ? source->Clone() : nullptr;
}

// The user data comes back untyped. The cast depends on each DeepClone call here passing the
// address of a Policies value.
CoreObject* ReferencePolicy(void* userData, CoreObject* source, uint8_t* isNew)
{
    return Answer(static_cast<Policies*>(userData)->references, source, isNew);
}

CoreObject* ChildPolicy(void* userData, CoreObject* source, uint8_t* isNew)
{
    return Answer(static_cast<Policies*>(userData)->children, source, isNew);
}

// A structure value holding one reference.
struct FxLink : public CoreStruct
{
    void ReadBinary(CoreStreamReader&) override {}
    // Acts on an exact match alone, so it can be called for an object that this value does not
    // hold.
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override
    {
        if (mTarget == oldObject)
        {
            mTarget = newObject;
        }
    }
    // A null target is left out, so whoever walks the list gets no null object to deal with.
    void CollectReferences(Array<CoreObject*>& list) override
    {
        if (mTarget != nullptr)
        {
            list.Add(mTarget);
        }
    }

    CoreObject* mTarget = nullptr;
};

// Named, with hierarchy links, a value, a reference, a list of references and a structure with a reference.
class FxGraph : public FxItem
{
    DROVMARK_DECLARE_CLASS(FxGraph)

public:
    using FxItem::FxItem;

    float mValue = 0.0f;
    // Assigning this raw pointer takes no reference, which lets the tests point it at stack
    // objects.
    CoreObject* mFriend = nullptr;
    Array<CoreObject*> mMembers;
    FxLink mLink;
};

using FxLinkAttribute = StructureAttribute<FxLink, 8>;

DROVMARK_DEFINE_CLASS(FxGraph, FxItem)
{
    // The category becomes the first half of an attribute's full name: scripts reach mValue as
    // "Graph.Value".
    DROVMARK_ATTRIBUTE_CATEGORY("Graph");
    DROVMARK_FLOAT_ATTRIBUTE("Value", mValue, 1.5f);
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Friend", CoreObject, DROVMARK_MEMBER(mFriend));
    DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Members", CoreObject, DROVMARK_MEMBER(mMembers));
    // Written after Members, yet visited before it: the call logs expected below follow the order
    // Friend, Link, Members.
    DROVMARK_ATTRIBUTE(FxLinkAttribute, "Link", DROVMARK_MEMBER(mLink), FxLink());
}

std::vector<CoreObject*> Elements(const Array<CoreObject*>& list)
{
    return std::vector<CoreObject*>(list.begin(), list.end());
}
} // namespace

TEST_F(CoreObjectFixture, FlagBitsNeverTouchTheCount)
{
    FxPlain object;
    // Two references put a value into the count bits, so that a flag change spilling over would
    // show.
    object.AddRef();
    object.AddRef();
    struct Step
    {
        bool flagged;
        bool identifier;
        uint32_t word;
    };
    // The top bit holds the flag, the next one the identifier mark, and the rest the count. With
    // two references, flagged alone reads 0x80000002 and both marks 0xC0000002; clearing one must
    // leave the other in place.
    for (Step step : {Step{true, false, 0x80000002u}, Step{true, true, 0xC0000002u}, Step{false, true, 0x40000002u},
                      Step{false, false, 0x00000002u}})
    {
        object.SetFlagged(step.flagged);
        object.SetNameIsIdentifier(step.identifier);
        EXPECT_EQ(object.GetReferenceWord(), step.word);
        EXPECT_EQ(object.IsFlagged(), step.flagged);
        EXPECT_EQ(object.IsNameIdentifier(), step.identifier);
        EXPECT_EQ(object.GetReferenceCount(), 2);
    }

    // The last release destroys, whatever the flags.
    int before = FxDestroyed();
    // With both marks set, the word is still 0xC0000000 after the last release. The decision to
    // destroy must therefore look at the count bits and not at the whole word.
    FxPlain* flagged = new FxPlain();
    flagged->SetFlagged(true);
    flagged->SetNameIsIdentifier(true);
    flagged->AddRef();
    flagged->AddRef();
    flagged->Release();
    EXPECT_EQ(FxDestroyed(), before);
    flagged->Release();
    EXPECT_EQ(FxDestroyed(), before + 1);
}

TEST_F(CoreObjectFixture, PlainObjectsAreNamedByTheirClass)
{
    FxPlain plain;
    EXPECT_EQ(plain.GetName(), "FxPlain");
    EXPECT_FALSE(plain.HasOwnName());
    // The class has no room for a name, so SetName refuses. GetName falls back on the class name,
    // while the name attribute stays empty because that fallback is not the object's own.
    EXPECT_FALSE(plain.SetName("Other"));
    EXPECT_EQ(plain.GetName(), "FxPlain");
    EXPECT_EQ(plain.GetNameAttribute(), "");
    EXPECT_EQ(plain.GetHierarchyLinks(), nullptr);

    FxItem item("Door01");
    EXPECT_TRUE(item.HasOwnName());
    EXPECT_EQ(item.GetNameAttribute(), "Door01");
    item.SetNameAttribute("Door02");
    EXPECT_EQ(item.GetName(), "Door02");
}

TEST_F(CoreObjectFixture, CloneMakesAFreshObjectOfTheClassWithTheFlag)
{
    // C++ can construct this class; it is the descriptor that cannot create one, and Clone has to
    // go through the descriptor.
    FxAbstract abstract;
    EXPECT_EQ(abstract.Clone(), nullptr);

    FxItem source("Door01");
    source.SetFlagged(true);
    // Gives the source a count of 1. Flag and count share one word, so the zero expected below
    // shows that the flag is carried over without the count.
    source.AddRef();
    Owned owned;
    CoreObject* clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetReferenceCount(), 0); // no reference taken
    owned.Keep(clone);
    EXPECT_EQ(clone->GetClassDescriptor(), &FxItem::StaticClassDescriptor);
    EXPECT_TRUE(clone->IsFlagged());
    FxPlain unflagged;
    CoreObject* plainClone = owned.Keep(unflagged.Clone());
    EXPECT_FALSE(plainClone->IsFlagged());

    // Attribute values are copied, references as they are.
    FxGraph graph("Graph");
    FxPlain referenced;
    graph.mValue = 3.25f;
    graph.mFriend = &referenced;
    graph.mMembers.Add(&referenced);
    auto* graphClone = static_cast<FxGraph*>(owned.Keep(graph.Clone()));
    EXPECT_EQ(graphClone->GetName(), "Graph");
    EXPECT_EQ(graphClone->mValue, 3.25f);
    EXPECT_EQ(graphClone->mFriend, &referenced);
    EXPECT_EQ(Elements(graphClone->mMembers), (std::vector<CoreObject*>{&referenced}));

    // MsgCreate, never MsgInit.
    FxLifecycle lifecycle;
    FxLog().clear();
    owned.Keep(lifecycle.Clone());
    EXPECT_EQ(FxLog(), (std::vector<std::string>{"Create"}));
}

TEST_F(CoreObjectFixture, DeepCloneWithNullPoliciesCopiesTheRootAlone)
{
    FxGraph root("Root");
    FxGraph friendObject("Friend");
    FxGraph member("Member");
    FxGraph target("Target");
    FxItem a("A");
    FxItem b("B");
    root.mValue = 7.0f;
    root.mFriend = &friendObject;
    // Reachable both as Friend and as a member, so a policy asked once per occurrence would log
    // the name twice.
    root.mMembers.Add(&friendObject);
    root.mMembers.Add(&member);
    root.mLink.mTarget = &target;
    ASSERT_TRUE(a.SetHierarchyParent(&root));
    ASSERT_TRUE(b.SetHierarchyParent(&root));

    Policies policies;
    Array<CoreObject*> result = root.DeepClone(&ReferencePolicy, &ChildPolicy, &policies);
    Owned owned;
    owned.Keep(result);
    ASSERT_EQ(result.GetCount(), 1);
    auto* copy = static_cast<FxGraph*>(result[0]);
    EXPECT_EQ(copy->GetClassDescriptor(), &FxGraph::StaticClassDescriptor);
    EXPECT_EQ(copy->mValue, 7.0f);
    // Plain references become null; a structure's embedded reference keeps the source object.
    EXPECT_EQ(copy->mFriend, nullptr);
    // Refused elements turn null in their places; the list keeps its length of two.
    EXPECT_EQ(Elements(copy->mMembers), (std::vector<CoreObject*>{nullptr, nullptr}));
    EXPECT_EQ(copy->mLink.mTarget, &target);
    // The child policy answered null for both children, and null here means that no child is
    // attached.
    EXPECT_EQ(copy->GetFirstChild(), nullptr);
    // Each object asked about once, in attribute order ("Friend", "Link", "Members"); children newest first.
    EXPECT_EQ(policies.references.calls, (std::vector<std::string>{"Friend", "Target", "Member"}));
    EXPECT_EQ(policies.children.calls, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Children(&root), (std::vector<CoreObject*>{&b, &a}));
    EXPECT_EQ(root.mFriend, &friendObject);
}

TEST_F(CoreObjectFixture, DeepCloneCopiesASharedObjectOnce)
{
    FxGraph root("Root");
    FxGraph shared("Shared");
    FxGraph member("Member");
    FxGraph target("Target");
    root.mFriend = &shared;
    root.mMembers.Add(&shared);
    root.mMembers.Add(&member);
    root.mLink.mTarget = &target;
    // Closes a loop. The root's copy exists before any reference is followed, so Root is not in
    // the policy's log and the walk ends.
    shared.mFriend = &root; // back to the root
    member.mFriend = &shared;

    Policies policies;
    policies.references.clone = true;
    Array<CoreObject*> result = root.DeepClone(&ReferencePolicy, &ChildPolicy, &policies);
    Owned owned;
    owned.Keep(result);
    // Three answers of the policy plus the root's copy. The references of Shared and Member lead
    // to objects already copied and add nothing.
    ASSERT_EQ(result.GetCount(), 4);
    EXPECT_EQ(policies.references.calls, (std::vector<std::string>{"Shared", "Target", "Member"}));
    // The result lists the root's copy first and the others in the order the policy was asked.
    auto* rootCopy = static_cast<FxGraph*>(result[0]);
    auto* sharedCopy = static_cast<FxGraph*>(result[1]);
    auto* targetCopy = static_cast<FxGraph*>(result[2]);
    auto* memberCopy = static_cast<FxGraph*>(result[3]);
    EXPECT_EQ(sharedCopy->GetName(), "Shared");
    EXPECT_EQ(targetCopy->GetName(), "Target");
    EXPECT_EQ(rootCopy->mFriend, sharedCopy);
    EXPECT_EQ(Elements(rootCopy->mMembers), (std::vector<CoreObject*>{sharedCopy, memberCopy}));
    EXPECT_EQ(rootCopy->mLink.mTarget, targetCopy);
    // The loop is closed among the copies; pointing at the source root here would tie the copy to
    // the original graph.
    EXPECT_EQ(sharedCopy->mFriend, rootCopy);
    EXPECT_EQ(memberCopy->mFriend, sharedCopy);
    // The sources are left as they were.
    EXPECT_EQ(root.mFriend, &shared);
    EXPECT_EQ(shared.mFriend, &root);
    EXPECT_EQ(root.mLink.mTarget, &target);
}

TEST_F(CoreObjectFixture, DeepCloneCopiesTheHierarchyAsThePolicyDecides)
{
    FxItem root("Root");
    FxItem a("A");
    FxItem b("B");
    FxItem c("C");
    a.SetHierarchyParent(&root);
    b.SetHierarchyParent(&root); // root: B, A
    // Puts one item two levels down, so the copy has to rebuild a parent that is itself a copy.
    c.SetHierarchyParent(&a);

    // The copies' "Parent" names the parent's copy: the reference policy, which answers null, is not asked about it,
    // and the copied hierarchy stays whole.
    Policies policies;
    policies.children.clone = true;
    Array<CoreObject*> result = root.DeepClone(&ReferencePolicy, &ChildPolicy, &policies);
    Owned owned;
    owned.Keep(result);
    // The root's copy first, then the new objects as the policy made them.
    ASSERT_EQ(result.GetCount(), 4);
    // The root's children come newest first, and C is asked about after its parent A.
    EXPECT_EQ(policies.children.calls, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_TRUE(policies.references.calls.empty());
    CoreObject* rootCopy = result[0];
    CoreObject* bCopy = result[1];
    CoreObject* aCopy = result[2];
    CoreObject* cCopy = result[3];
    EXPECT_EQ(NameOf(aCopy), "A");
    // Compared as a set, since the order of the copied siblings is left open.
    EXPECT_EQ(Sorted(Children(rootCopy)), Sorted({aCopy, bCopy}));
    EXPECT_EQ(Children(aCopy), (std::vector<CoreObject*>{cCopy}));
    EXPECT_EQ(aCopy->GetHierarchyParent(), rootCopy);
    EXPECT_EQ(bCopy->GetHierarchyParent(), rootCopy);
    EXPECT_EQ(cCopy->GetHierarchyParent(), aCopy);
    EXPECT_EQ(rootCopy->GetHierarchyParent(), nullptr);
    // The sources keep their hierarchy.
    EXPECT_EQ(Children(&root), (std::vector<CoreObject*>{&b, &a}));
    EXPECT_EQ(Children(&a), (std::vector<CoreObject*>{&c}));
}

TEST_F(CoreObjectFixture, DeepCloneThatKeepsTheChildrenMovesEveryOneOfThem)
{
    FxItem root("Root");
    FxItem a("A");
    FxItem b("B");
    FxItem c("C");
    a.SetHierarchyParent(&root);
    b.SetHierarchyParent(&root);
    c.SetHierarchyParent(&root); // root: C, B, A

    Policies policies;
    // The policy hands back each child itself, so the deep clone attaches the source's own
    // children to the copy.
    policies.children.keepSelf = true;
    Array<CoreObject*> result = root.DeepClone(&ReferencePolicy, &ChildPolicy, &policies);
    // Declared after the items, so the copy is released while the children now hanging below it
    // still exist.
    Owned owned;
    owned.Keep(result);
    // Not new: only the root's copy is listed; every child was asked once and now hangs below the copy.
    ASSERT_EQ(result.GetCount(), 1);
    EXPECT_EQ(policies.children.calls, (std::vector<std::string>{"C", "B", "A"}));
    // Hanging a child below the copy rewrites its sibling link. A walk that read the link after
    // the move would lose B and A, so the next child has to be fetched first.
    EXPECT_EQ(Sorted(Children(result[0])), Sorted({&a, &b, &c}));
    // An object has one parent, so moving all three leaves the source without children.
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

TEST_F(CoreObjectFixture, HierarchyLinksAndTheirRefusals)
{
    FxItem a("A");
    FxItem b("B");
    FxItem child("Child");
    FxItem grandChild("GrandChild");
    FxPlain plain;

    // An object as its own parent is the shortest loop. This and the next two refusals leave the
    // links alone.
    EXPECT_FALSE(child.SetHierarchyParent(&child));
    EXPECT_FALSE(child.SetHierarchyParent(&plain)); // a parent without links
    EXPECT_FALSE(plain.SetHierarchyParent(&a));     // an object without links
    EXPECT_EQ(plain.GetHierarchyParent(), nullptr);
    EXPECT_EQ(plain.GetFirstChild(), nullptr);
    EXPECT_EQ(plain.GetNextSibling(), nullptr);

    FxItem other("Other");
    ASSERT_TRUE(other.SetHierarchyParent(&a));
    ASSERT_TRUE(child.SetHierarchyParent(&a));
    EXPECT_EQ(Children(&a), (std::vector<CoreObject*>{&child, &other}));
    // Moving to another parent takes the object out of the old chain.
    ASSERT_TRUE(child.SetHierarchyParent(&b));
    EXPECT_EQ(Children(&a), (std::vector<CoreObject*>{&other}));
    EXPECT_EQ(Children(&b), (std::vector<CoreObject*>{&child}));
    EXPECT_EQ(child.GetHierarchyParent(), &b);
    ASSERT_TRUE(grandChild.SetHierarchyParent(&child));

    // A descendant as parent would make a loop: refused, nothing changes.
    EXPECT_FALSE(b.SetHierarchyParent(&child));
    // Looking at the direct parent is not enough: from grandChild the loop shows after two steps,
    // through child to b.
    EXPECT_FALSE(b.SetHierarchyParent(&grandChild));
    EXPECT_EQ(b.GetHierarchyParent(), nullptr);
    EXPECT_EQ(Children(&b), (std::vector<CoreObject*>{&child}));
    EXPECT_EQ(Children(&child), (std::vector<CoreObject*>{&grandChild}));
    // An ancestor's sibling branch is fine.
    EXPECT_TRUE(b.SetHierarchyParent(&a));
    // Moving b takes its whole branch along, and as the newest child it goes to the front.
    EXPECT_EQ(Children(&a), (std::vector<CoreObject*>{&b, &other}));

    // Null leaves the parent.
    ASSERT_TRUE(other.SetHierarchyParent(nullptr));
    EXPECT_EQ(other.GetHierarchyParent(), nullptr);
    EXPECT_EQ(other.GetNextSibling(), nullptr);
    EXPECT_EQ(Children(&a), (std::vector<CoreObject*>{&b}));

    // An object missing from its parent's chain cannot leave it.
    other.mLinks.mParent = &a;
    // Writing the field by hand makes other claim a parent whose chain does not contain it.
    // Leaving the old parent then fails, and the call must stop before it links other below b.
    EXPECT_FALSE(other.SetHierarchyParent(&b));
    EXPECT_EQ(Children(&b), (std::vector<CoreObject*>{&child}));
    // Takes the hand-made state back, so that the steps after it and the destructor meet
    // consistent links.
    other.mLinks.mParent = nullptr;

    // Detaching leaves the parent and lets the children go.
    child.DetachFromHierarchy();
    EXPECT_EQ(child.GetHierarchyParent(), nullptr);
    EXPECT_EQ(child.GetFirstChild(), nullptr);
    // The child's own child does not move up to b; it ends without a parent.
    EXPECT_EQ(grandChild.GetHierarchyParent(), nullptr);
    EXPECT_EQ(b.GetFirstChild(), nullptr);
}

TEST_F(CoreObjectFixture, SplitObjectPath)
{
    // A mounted device decides how a colon is read: "fxdev:Levels/Door" stays one path, while
    // "unknown:levels/a:Door01" is split at its last colon.
    ASSERT_TRUE(FileSystem::Mount("fxdev:", new AliasDevice("nowhere:", "fxdev:", false), true));
    struct Case
    {
        const char* text;
        const char* file;
        const char* name;
    };
    // A leading # is dropped and backslashes turn into slashes. Text that names a file and an
    // object is split at the colon; a bare path fills both results, the file with its case kept
    // and the name as the last part in lower case, as "levels/Town/Door" and "door".
    for (Case c : {
             Case{"#levels/l1:Door01", "levels/l1", "Door01"},
             Case{"Door01", "", "Door01"},
             Case{"#Door01", "", "Door01"},
             Case{"#levels\\l1:Door01", "levels/l1", "Door01"},
             Case{"levels\\Town\\Door", "levels/Town/Door", "door"},        // a path without device
             Case{"fxdev:Levels/Door", "fxdev:Levels/Door", "door"},        // on a mounted device
             Case{"FXDEV:Door", "FXDEV:Door", "door"},                      // device names ignore case
             Case{"x:levels/Door", "x:levels/Door", "door"},                // colon before the last slash
             Case{"unknown:levels/a:Door01", "unknown:levels/a", "Door01"}, // not a device: file and name
             Case{"/Door", "", "/Door"},
             Case{"", "", ""},
         })
    {
        // Stale text in both results shows that each one is written, even where the answer is
        // empty.
        String file("stale");
        String name("stale");
        SplitObjectPath(c.text, file, name);
        EXPECT_EQ(file, c.file) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
    // Mounts are shared by the whole process. The checks above do not stop the test on failure, so
    // this line is reached either way.
    FileSystem::Unmount("fxdev:");
}

TEST_F(CoreObjectFixture, ReferenceTexts)
{
    FxItem named("Door01");
    FxItem unfiled("Lamp");
    FxPlain plain;
    // The tracker records the file apart from the object, so even an object without a name of its
    // own can have one.
    ObjectReferenceTracker::SetFile(&named, "levels/l1");
    ObjectReferenceTracker::SetFile(&plain, "levels/l1");

    struct Case
    {
        const CoreObject* object;
        const char* pathName;
        const char* withFile;
    };
    // Lamp has no file: its path name is the bare name, while the qualified form still gets the
    // leading #. The plain object has a file but no own name, and both texts stay empty, just as
    // for null.
    for (Case c : {Case{nullptr, "", ""}, Case{&named, "#levels/l1:Door01", "#levels/l1:Door01"},
                   Case{&unfiled, "Lamp", "#Lamp"}, Case{&plain, "", ""}})
    {
        String text("stale");
        EXPECT_TRUE(GetObjectPathName(c.object, text));
        EXPECT_EQ(text, c.pathName) << NameOf(c.object);
        EXPECT_EQ(GetQualifiedReferenceName(c.object, true), c.withFile) << NameOf(c.object);
    }

    // Unflagged objects get a generated name: hexadecimal time, then the address.
    EXPECT_EQ(MakeObjectReferenceName(&plain), "");
    String generated = MakeObjectReferenceName(&named);
    EXPECT_EQ(generated, MakeUniqueObjectName(&named).GetText()) << "same millisecond, or a new one";
    // The flag selects the form of the name: once it is set, file and own name are used instead of
    // time and address.
    named.SetFlagged(true);
    EXPECT_EQ(MakeObjectReferenceName(&named), "#levels/l1:Door01");
    EXPECT_EQ(MakeObjectReferenceName(nullptr), "");
}

TEST_F(CoreObjectFixture, ResolveObjectReferenceSearchesTheCurrentDatabase)
{
    ObjectDatabase database;
    gGlobalContext.mDatabase = &database;
    FxItem* door = new FxItem("Door01");
    database.AddObject(door);
    ObjectReferenceTracker::SetFile(door, "levels/l1");

    // A marker address that is compared and not dereferenced. It shows that an empty text leaves
    // the caller's pointer alone, whereas a search that fails sets it to null.
    CoreObject* found = reinterpret_cast<CoreObject*>(0x10);
    EXPECT_FALSE(ResolveCoreObjectReference("", found));
    EXPECT_EQ(found, reinterpret_cast<CoreObject*>(0x10)); // untouched

    EXPECT_TRUE(ResolveObjectReference("#levels/l1:Door01", found, &FxItem::StaticClassDescriptor));
    EXPECT_EQ(found, door);
    EXPECT_TRUE(ResolveCoreObjectReference("#LEVELS/L1:Door01", found)); // file case ignored
    EXPECT_EQ(found, door);
    EXPECT_FALSE(ResolveCoreObjectReference("#levels/l1:door01", found)); // name case kept
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(ResolveCoreObjectReference("#levels/l2:Door01", found));
    // An object of that name is there, but it is not an FxPlain, so the class given as the filter
    // refuses it.
    EXPECT_FALSE(ResolveObjectReference("Door01", found, &FxPlain::StaticClassDescriptor));

    // With no current database there is nothing to search, and the answer is false. It also drops
    // the pointer to a local that ends with this test.
    gGlobalContext.mDatabase = nullptr;
    EXPECT_FALSE(ResolveCoreObjectReference("Door01", found));
}

TEST_F(CoreObjectFixture, AttributesByNameForScripts)
{
    // The method list is filled by registration, and no object has been made yet that could have
    // started it.
    FxGraph::StaticClassDescriptor.EnsureRegistered();
    const Array<ScriptMethodRecord>& methods = FxGraph::StaticClassDescriptor.GetScriptMethods();
    // Compares the text of the names, since equal names need not share an address. FxGraph's
    // definition adds no script methods, so both must come from a parent class.
    auto find = [&methods](const char* name) -> const ScriptMethodRecord*
    {
        for (const ScriptMethodRecord& method : methods)
        {
            if (std::string(method.mName) == name)
            {
                return &method;
            }
        }
        return nullptr;
    };
    const ScriptMethodRecord* get = find("GetAttribute");
    const ScriptMethodRecord* set = find("SetAttribute");
    ASSERT_NE(get, nullptr);
    ASSERT_NE(set, nullptr);
    // One letter per argument: the getter takes a name, the setter a name and a text, and the
    // setter returns nothing.
    EXPECT_STREQ(get->mArgumentSignature, "s");
    EXPECT_STREQ(get->mResultSignature, "s");
    EXPECT_STREQ(set->mArgumentSignature, "ss");
    EXPECT_STREQ(set->mResultSignature, "");

    FxGraph graph("Graph");
    ScriptValue arguments[2];
    ScriptValue result;
    // The getter reads the first slot alone, so the value left in the second one does not disturb
    // it.
    arguments[0].mText = "Graph.Value";
    arguments[1].mText = "2.5";
    set->mMethod(&graph, arguments, result);
    // The text "2.5" arrives as a float in the member itself, so the setter converts by the
    // attribute's type.
    EXPECT_EQ(graph.mValue, 2.5f);
    get->mMethod(&graph, arguments, result);
    EXPECT_EQ(result.mText, "2.5");
    // An unknown name changes nothing and answers the previous text.
    arguments[0].mText = "Graph.Missing";
    set->mMethod(&graph, arguments, result);
    get->mMethod(&graph, arguments, result);
    EXPECT_EQ(result.mText, "2.5");
    // An inherited attribute keeps the category it was defined under, so the name is found below
    // General and not below Graph.
    arguments[0].mText = "General.Name";
    get->mMethod(&graph, arguments, result);
    EXPECT_EQ(result.mText, "Graph");
}
