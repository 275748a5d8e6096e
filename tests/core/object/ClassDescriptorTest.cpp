/*
 * Tests how a class descriptor is filled the first time its class is needed: parents register
 * first, then the body after the define macro runs and adds attributes, script methods, message
 * handlers and relations. A child starts from its parent's lists and may replace or add entries
 * without changing the parent. Registration lasts for the whole process, so the bodies leave their
 * traces in file-level variables, and tests that need a fresh run reset the descriptors first. One
 * class is registered even before main, through the initialiser of earlyResult.
 */
#include "core/object/ClassDescriptor.h"

#include "base/containers/HashBytes.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CoreObject.h"
#include "core/object/MessageOrderTable.h"
#include "core/object/MsgBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Holds class names in the order the three Order bodies ran. It keeps growing across tests, so a
// test clears it just before the registration it wants to watch.
std::vector<std::string> registrationLog;

// A chain that only the registration test touches: OrderGrandParent <- OrderParent <- OrderChild.
class OrderGrandParent : public CoreObject
{
    DROVMARK_DECLARE_CLASS(OrderGrandParent)
};

class OrderParent : public OrderGrandParent
{
    DROVMARK_DECLARE_CLASS(OrderParent)
};

class OrderChild : public OrderParent
{
    DROVMARK_DECLARE_CLASS(OrderChild)
};

class Unrelated : public CoreObject
{
    DROVMARK_DECLARE_CLASS(Unrelated)
};

// Its body already finds the class name in the descriptor, so the name has to be set before the
// body is called. Being abstract, the class can be a parent but Create gives null for it.
DROVMARK_DEFINE_ABSTRACT_CLASS(OrderGrandParent, CoreObject)
{
    registrationLog.push_back(descriptor.GetName().GetText());
}

DROVMARK_DEFINE_CLASS(OrderParent, OrderGrandParent)
{
    registrationLog.push_back(descriptor.GetName().GetText());
}

DROVMARK_DEFINE_CLASS(OrderChild, OrderParent)
{
    registrationLog.push_back(descriptor.GetName().GetText());
}

// Shares just CoreObject with the Order chain, which makes it the negative case for the kind
// tests. EarlyClass also names it in a relation.
DROVMARK_DEFINE_CLASS(Unrelated, CoreObject) {}

// Script methods of a parent, overridden and added to in a child.
class ScriptParent : public CoreObject
{
    DROVMARK_DECLARE_CLASS(ScriptParent)

public:
    float GetSpeed() const { return mSpeed; }
    void SetSpeed(float speed) { mSpeed = speed; }
    // This and DescribeText are registered under the one script name "Describe"; their argument
    // signatures tell them apart.
    String DescribeNumber(int value) { return String(value); }
    String DescribeText(const String& text) { return text; }

    float mSpeed = 0.0f;
};

class ScriptChild : public ScriptParent
{
    DROVMARK_DECLARE_CLASS(ScriptChild)

public:
    // Doubles its argument so a caller can see which function ran: passing 1.5 leaves 3.0 here and
    // 1.5 through the parent's SetSpeed.
    void SetDoubleSpeed(float speed) { mSpeed = 2.0f * speed; }
};

// The methods are added in no particular order, and two of them share a name. The finished list is
// sorted all the same, so nothing may rely on the order of these lines.
DROVMARK_DEFINE_CLASS(ScriptParent, CoreObject)
{
    DROVMARK_SCRIPT_METHOD(SetSpeed, "f", "");
    DROVMARK_SCRIPT_METHOD(GetSpeed, "", "f");
    DROVMARK_NAMED_SCRIPT_METHOD("Describe", DescribeText, "s", "s");
    DROVMARK_NAMED_SCRIPT_METHOD("Describe", DescribeNumber, "i", "s");
}

DROVMARK_DEFINE_CLASS(ScriptChild, ScriptParent)
{
    // Same name and same arguments as the parent's entry, so it takes that entry's place in the
    // child's list. The next line adds the function once more under its own name, which makes a
    // separate record.
    DROVMARK_NAMED_SCRIPT_METHOD("SetSpeed", SetDoubleSpeed, "f", "");
    DROVMARK_SCRIPT_METHOD(SetDoubleSpeed, "f", "");
}

// The attribute category across nested registrations.
const char* categoryAtStart = "unset";
// Both variables start as "unset", so the null and the "Sounds" expected later cannot come from a
// body that did not run.
const char* categoryAfterNested = "unset";

class CategoryInner : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CategoryInner)
};

class CategoryOuter : public CoreObject
{
    DROVMARK_DECLARE_CLASS(CategoryOuter)

public:
    void OnEvent(MsgEvent&) {}
};

// Reads the category before setting its own. It runs in the middle of CategoryOuter's
// registration, so anything but null here would mean the outer class's "Sounds" had leaked in.
DROVMARK_DEFINE_CLASS(CategoryInner, CoreObject)
{
    categoryAtStart = ClassDescriptor::GetCurrentCategory();
    DROVMARK_ATTRIBUTE_CATEGORY("General");
}

DROVMARK_DEFINE_CLASS(CategoryOuter, CoreObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("Sounds");
    // Naming CategoryInner here makes it register within this body, and it sets "General" while
    // doing so. The handler on the next line and the final reading still need "Sounds" to be in
    // force.
    DROVMARK_RELATION(MsgPreLoad, CategoryInner);
    DROVMARK_MESSAGE_HANDLER(MsgEvent, OnEvent);
    categoryAfterNested = ClassDescriptor::GetCurrentCategory();
}

// A record type for the attribute list that counts its deletions. Its value has no storage: writes go to a setter
// that drops them.
class PlainRecord : public ValueAttribute<int32_t>
{
public:
    // With location 0 the record is given a setter, which keeps it out of the block storage that
    // BlockRecord further down has with the same location and no setter. The counter belongs to
    // the caller and has to outlive the record.
    PlainRecord(const char* category, const char* name, int* deletions, int32_t location = 0)
        : ValueAttribute<int32_t>(category, name, location, 0, nullptr, location == 0 ? &DropValue : nullptr),
          mDeletions(deletions)
    {
    }
    ~PlainRecord() override { ++*mDeletions; }

    AttributeRecord* Clone() const override { return new PlainRecord(mCategory, mName, mDeletions); }
    uint32_t GetTypeCode() const override { return kTypeCodeInt; }
    uint32_t GetBinaryForm() const override { return MakeBinaryForm(4, 4); }

private:
    static void DropValue(SerializableObject*, const int32_t&, int) {}
    // Neither direction has a text form here; the tests look at list order and holder counts, not
    // at values.
    bool ParseValue(const String&, int32_t&) const override { return false; }
    bool PrintValue(const int32_t&, String&) const override { return false; }

    int* mDeletions;
};

class AttributeParent : public CoreObject
{
    DROVMARK_DECLARE_CLASS(AttributeParent)
};

class AttributeChild : public AttributeParent
{
    DROVMARK_DECLARE_CLASS(AttributeChild)
};

// Counts deleted records of the two classes below. It is meant to stay 0, since their descriptors
// keep hold of the records.
int attributeDeletions = 0;

// Hands over three new records, out of order and one without a category. The descriptor becomes
// their holder and is responsible for releasing them.
DROVMARK_DEFINE_CLASS(AttributeParent, CoreObject)
{
    descriptor.AddAttribute(new PlainRecord("Material", "Alpha", &attributeDeletions));
    descriptor.AddAttribute(new PlainRecord("General", "Color", &attributeDeletions));
    descriptor.AddAttribute(new PlainRecord(nullptr, "Hidden", &attributeDeletions));
}

DROVMARK_DEFINE_CLASS(AttributeChild, AttributeParent)
{
    // Set on the child alone; the parent's flags must remain 0 afterwards.
    DROVMARK_CLASS_FLAGS(0x1014);
    descriptor.AddAttribute(new PlainRecord("General", "Age", &attributeDeletions));
}

// Registered by a static initialiser of this file, before main and before the static initialisers of other files
// may have run: the records it uses are constant-initialised, so nothing constructs them again afterwards.
class EarlyClass : public CoreObject
{
    DROVMARK_DECLARE_CLASS(EarlyClass)

public:
    // Leaves a number in the message that the sender can recognise, proof that the handler was
    // reached.
    void OnUpdate(MsgUpdate& message) { message.mCounter = 77; }
};

DROVMARK_DEFINE_CLASS(EarlyClass, CoreObject)
{
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_RELATION(MsgJoystick, Unrelated);
}

// Creates an object, sends it one message and returns what the handler left there. The message is
// a local of this function, so its counter can be read after the object has been deleted.
int SendEarly()
{
    // No EnsureRegistered call comes first, so asking for an object has to be enough to get the
    // class registered.
    RuntimeTypeInfoObject* object = EarlyClass::StaticClassDescriptor.Create();
    MsgUpdate update;
    static_cast<EarlyClass*>(object)->SendMessage(update);
    delete object;
    return update.mCounter;
}

// Has a function call as its initialiser, so the work is done at program start, before main. The
// later test can then see whether the registration survived until the tests run.
const int earlyResult = SendEarly();

// Copies the names in list order, so one comparison checks both which attributes there are and how
// they are sorted.
std::vector<std::string> QualifiedNames(const SerializableClassDescriptor& descriptor)
{
    std::vector<std::string> names;
    for (const AttributeRecord* record : descriptor.GetAttributes())
    {
        names.push_back(record->GetQualifiedName().GetText());
    }
    return names;
}

// Writes each record as name, arguments in parentheses, then result: SetSpeed with "f" and no
// result becomes "SetSpeed(f)", GetSpeed becomes "GetSpeed()f".
std::vector<std::string> MethodKeys(const CoreClassDescriptor& descriptor)
{
    std::vector<std::string> keys;
    for (const ScriptMethodRecord& record : descriptor.GetScriptMethods())
    {
        keys.push_back(std::string(record.mName) + "(" + record.mArgumentSignature + ")" + record.mResultSignature);
    }
    return keys;
}

// Finds a record by name and argument signature, the pair that identifies it; the result signature
// is left out. It returns null if there is none, and the callers below use the result unchecked,
// so they must ask for methods that exist. The pointer leads into the descriptor's own list.
const ScriptMethodRecord* FindMethod(const CoreClassDescriptor& descriptor, const char* name, const char* arguments)
{
    for (const ScriptMethodRecord& record : descriptor.GetScriptMethods())
    {
        if (std::strcmp(record.mName, name) == 0 && std::strcmp(record.mArgumentSignature, arguments) == 0)
        {
            return &record;
        }
    }
    return nullptr;
}

// Hashes the characters without the terminating zero and with 0 as the last argument, the same way
// the class name hash is expected to be made.
uint32_t Hash(const char* text)
{
    return HashBytes(text, static_cast<int>(std::strlen(text)), 0);
}
} // namespace

// Compares hashes with fixed numbers rather than with a second calculation, so a change in the
// hash function itself fails here.
TEST(ClassDescriptor, NameHashes)
{
    EXPECT_EQ(Hash(""), 0xbd49d10du);
    EXPECT_EQ(kUnregisteredClassHash, 0xbd49d10du);
    CoreObject::StaticClassDescriptor.EnsureRegistered();
    MsgInit::StaticClassDescriptor.EnsureRegistered();
    MsgCreate::StaticClassDescriptor.EnsureRegistered();
    EXPECT_EQ(CoreObject::StaticClassDescriptor.GetNameHash(), 0xbb47e99eu);
    EXPECT_EQ(MsgInit::StaticClassDescriptor.GetNameHash(), 0xe1ccbf92u);
    EXPECT_EQ(MsgCreate::StaticClassDescriptor.GetNameHash(), 0xe496a578u);

    // A descriptor that has no class behind it must still answer every question: no parent, no
    // node, size 0, no object from Create, and the hash of an unregistered class. Note that the
    // extra block size starts at -1, not 0.
    CoreClassDescriptor fresh(&ClassDescriptor::EmptyInit);
    EXPECT_EQ(fresh.GetNameHash(), 0xbd49d10du);
    EXPECT_EQ(fresh.GetName(), "");
    EXPECT_EQ(fresh.GetRttiNode(), nullptr);
    EXPECT_EQ(fresh.GetParent(), nullptr);
    EXPECT_EQ(fresh.GetObjectSize(), 0);
    EXPECT_EQ(fresh.GetExtraBlockSize(), -1);
    EXPECT_EQ(fresh.Create(), nullptr);
}

// If a later constructor ran over the descriptors, the name, parent and handlers entered before
// main would be gone by now.
TEST(ClassDescriptor, RegistrationFromAStaticInitialiserLasts)
{
    EXPECT_EQ(earlyResult, 77);
    const CoreClassDescriptor& early = EarlyClass::StaticClassDescriptor;
    EXPECT_EQ(early.GetName(), "EarlyClass");
    EXPECT_EQ(early.GetParent(), &CoreObject::StaticClassDescriptor);
    EXPECT_EQ(early.GetMessageHandlers().GetCount(), 3);
    EXPECT_EQ(CoreObject::StaticClassDescriptor.GetName(), "CoreObject");
    Array<ClassDescriptor*> order;
    // The relation in EarlyClass's body names Unrelated for MsgJoystick, and the order table must
    // place Unrelated before the class that declared the relation.
    ASSERT_TRUE(MessageOrderTable::GetInstance().GetOrder(&MsgJoystick::StaticClassDescriptor, order));
    ASSERT_EQ(order.GetCount(), 2);
    EXPECT_EQ(order[0], &Unrelated::StaticClassDescriptor);
    EXPECT_EQ(order[1], &EarlyClass::StaticClassDescriptor);
}

// One call on the child has to register the whole chain, parent before child, because a child
// copies from a parent that must already be complete. Further calls on the child or the parent
// must not run any body again.
TEST(ClassDescriptor, RegistrationRunsOnceParentFirst)
{
    // A run of this test registers the chain; a later run (a repeat in the same process) starts it afresh.
    for (CoreClassDescriptor* descriptor : {&OrderChild::StaticClassDescriptor, &OrderParent::StaticClassDescriptor,
                                            &OrderGrandParent::StaticClassDescriptor})
    {
        descriptor->ResetRegistration();
    }
    EXPECT_FALSE(OrderChild::StaticClassDescriptor.IsRegistrationStarted());
    // The hash goes back to that of an unregistered class, so a reset class cannot be found under
    // its old name hash.
    EXPECT_EQ(OrderChild::StaticClassDescriptor.GetNameHash(), kUnregisteredClassHash);
    registrationLog.clear();

    OrderChild::StaticClassDescriptor.EnsureRegistered();
    OrderChild::StaticClassDescriptor.EnsureRegistered();
    OrderParent::StaticClassDescriptor.EnsureRegistered();
    EXPECT_EQ(registrationLog, (std::vector<std::string>{"OrderGrandParent", "OrderParent", "OrderChild"}));

    const CoreClassDescriptor& child = OrderChild::StaticClassDescriptor;
    EXPECT_EQ(child.GetName(), "OrderChild");
    EXPECT_EQ(child.GetNameHash(), Hash("OrderChild"));
    EXPECT_EQ(child.GetObjectSize(), static_cast<int32_t>(sizeof(OrderChild)));
    EXPECT_EQ(child.GetParent(), &OrderParent::StaticClassDescriptor);
    EXPECT_EQ(child.GetRttiNode(), &OrderChild::StaticRttiNode);
    EXPECT_EQ(OrderParent::StaticClassDescriptor.GetParent(), &OrderGrandParent::StaticClassDescriptor);
    EXPECT_EQ(OrderGrandParent::StaticClassDescriptor.GetParent(), &CoreObject::StaticClassDescriptor);

    // The type records hold the parents as bases at offset 0.
    ASSERT_EQ(OrderChild::StaticRttiNode.GetBases().GetCount(), 1);
    EXPECT_EQ(OrderChild::StaticRttiNode.GetBases()[0].mNode, &OrderParent::StaticRttiNode);
    // With single inheritance the parent part starts where the child starts, so a cast along this
    // link does not move the pointer.
    EXPECT_EQ(OrderChild::StaticRttiNode.GetBases()[0].mOffset, 0);
    EXPECT_TRUE(OrderParent::StaticRttiNode.HasDerived());
    EXPECT_FALSE(OrderChild::StaticRttiNode.HasDerived());
    EXPECT_FALSE(OrderChild::StaticRttiNode.IsAbstract());
    EXPECT_TRUE(OrderGrandParent::StaticRttiNode.IsAbstract());
    EXPECT_FALSE(OrderChild::StaticRttiNode.IsLazyInitPending());

    // Creation through the descriptor; abstract classes give null.
    RuntimeTypeInfoObject* made = OrderChild::StaticClassDescriptor.Create();
    ASSERT_NE(made, nullptr);
    // The object answers with the descriptor it was made from, although it is held through the
    // root type.
    EXPECT_EQ(made->GetClassDescriptor(), &child);
    delete made;
    EXPECT_EQ(OrderGrandParent::StaticClassDescriptor.Create(), nullptr);
    EXPECT_EQ(CoreObject::StaticClassDescriptor.Create(), nullptr);
}

// Resets the child alone. Its parents keep their registration, so the log must show one name and
// not three.
TEST(ClassDescriptor, AResetClassRegistersAgainUnderItsRegisteredParent)
{
    // Makes sure there is something to reset, also when this test runs alone.
    OrderChild::StaticClassDescriptor.EnsureRegistered();
    OrderChild::StaticClassDescriptor.ResetRegistration();
    EXPECT_FALSE(OrderChild::StaticClassDescriptor.IsRegistrationStarted());
    EXPECT_EQ(OrderChild::StaticClassDescriptor.GetNameHash(), kUnregisteredClassHash);
    EXPECT_EQ(OrderChild::StaticClassDescriptor.GetParent(), nullptr);
    EXPECT_TRUE(OrderChild::StaticRttiNode.IsLazyInitPending());
    EXPECT_TRUE(OrderChild::StaticRttiNode.GetBases().IsEmpty());

    registrationLog.clear();
    OrderChild::StaticClassDescriptor.EnsureRegistered();
    EXPECT_EQ(registrationLog, std::vector<std::string>{"OrderChild"});
    EXPECT_EQ(OrderChild::StaticClassDescriptor.GetName(), "OrderChild");
    // One base, not two: the reset emptied the list, so registering again must not leave the same
    // parent in it twice.
    ASSERT_EQ(OrderChild::StaticRttiNode.GetBases().GetCount(), 1);
    EXPECT_EQ(OrderChild::StaticRttiNode.GetBases()[0].mNode, &OrderParent::StaticRttiNode);
}

// Kind tests and depth both follow the parent links, so the classes involved must be registered
// first. The chain above OrderChild is OrderParent, OrderGrandParent, CoreObject,
// SerializableObject and RuntimeTypeInfoObject, which makes the root five steps away.
TEST(ClassDescriptor, KindsAndInheritanceDepth)
{
    OrderChild::StaticClassDescriptor.EnsureRegistered();
    const CoreClassDescriptor* child = &OrderChild::StaticClassDescriptor;
    const CoreClassDescriptor* grandParent = &OrderGrandParent::StaticClassDescriptor;
    Unrelated::StaticClassDescriptor.EnsureRegistered();
    const CoreClassDescriptor* unrelated = &Unrelated::StaticClassDescriptor;

    EXPECT_TRUE(child->IsKindOf(child));
    EXPECT_TRUE(child->IsKindOf(grandParent));
    EXPECT_TRUE(child->IsKindOf(&RuntimeTypeInfoObject::StaticClassDescriptor));
    EXPECT_FALSE(grandParent->IsKindOf(child));
    EXPECT_FALSE(child->IsKindOf(unrelated));
    EXPECT_FALSE(MsgInit::StaticClassDescriptor.IsKindOf(&CoreObject::StaticClassDescriptor));

    EXPECT_TRUE(child->IsKindOfName("OrderParent"));
    EXPECT_TRUE(child->IsKindOfName("SerializableObject"));
    // The whole name has to match; a prefix of a real parent's name is not enough.
    EXPECT_FALSE(child->IsKindOfName("OrderPar"));
    EXPECT_FALSE(child->IsKindOfName("Unrelated"));

    EXPECT_EQ(child->GetInheritanceDepth(grandParent, 0), 2);
    // The second argument is the depth to start counting from: 5 plus two steps gives 7, and a
    // class measured against itself returns the start value unchanged.
    EXPECT_EQ(child->GetInheritanceDepth(grandParent, 5), 7);
    EXPECT_EQ(child->GetInheritanceDepth(child, 3), 3);
    EXPECT_EQ(child->GetInheritanceDepth(&RuntimeTypeInfoObject::StaticClassDescriptor, 0), 5);
    // Without a path upwards the result is the largest 32-bit signed value, so a search for the
    // nearest class ranks it last. The next line shows that the direction counts too.
    EXPECT_EQ(child->GetInheritanceDepth(unrelated, 0), 0x7fffffff);
    EXPECT_EQ(grandParent->GetInheritanceDepth(child, 0), 0x7fffffff);
}

// Follows the method lists through inheritance, then calls the stored functions to prove that the
// records lead to the right code.
TEST(ClassDescriptor, ScriptMethodsAreSortedOverwrittenAndInherited)
{
    ScriptChild::StaticClassDescriptor.EnsureRegistered();
    const CoreClassDescriptor& parent = ScriptParent::StaticClassDescriptor;
    const CoreClassDescriptor& child = ScriptChild::StaticClassDescriptor;

    // One name with two argument signatures keeps two records, ordered by name and then signature; CoreObject's own
    // methods come first in the copy.
    EXPECT_EQ(MethodKeys(parent), (std::vector<std::string>{"Describe(i)s", "Describe(s)s", "GetAttribute(s)s",
                                                            "GetSpeed()f", "SetAttribute(ss)", "SetSpeed(f)"}));
    // The child's SetSpeed replaces the inherited record in the child only.
    EXPECT_EQ(MethodKeys(child),
              (std::vector<std::string>{"Describe(i)s", "Describe(s)s", "GetAttribute(s)s", "GetSpeed()f",
                                        "SetAttribute(ss)", "SetDoubleSpeed(f)", "SetSpeed(f)"}));
    // The overridden method differs between the two lists, while the untouched GetSpeed is the
    // same function in both. Writing the override into the parent's list would break the first
    // check.
    EXPECT_NE(FindMethod(parent, "SetSpeed", "f")->mMethod, FindMethod(child, "SetSpeed", "f")->mMethod);
    EXPECT_EQ(FindMethod(parent, "GetSpeed", "")->mMethod, FindMethod(child, "GetSpeed", "")->mMethod);

    ScriptChild object;
    ScriptValue arguments[kMaxScriptMethodArguments];
    ScriptValue result;
    arguments[0].mFloat = 1.5f;
    // The record decides which function runs, not the object's class: the child's entry stores 3.0
    // for 1.5, and the parent's entry, called on the same object, stores 1.5.
    FindMethod(child, "SetSpeed", "f")->mMethod(&object, arguments, result);
    EXPECT_EQ(object.mSpeed, 3.0f);
    FindMethod(parent, "SetSpeed", "f")->mMethod(&object, arguments, result);
    EXPECT_EQ(object.mSpeed, 1.5f);
    FindMethod(child, "GetSpeed", "")->mMethod(&object, arguments, result);
    EXPECT_EQ(result.mFloat, 1.5f);
    // The argument goes into the field that fits the signature letter, mInt for "i", mText for "s"
    // and mFloat for "f". The called function reads that field, so the two must agree.
    arguments[0].mInt = -12;
    FindMethod(child, "Describe", "i")->mMethod(&object, arguments, result);
    EXPECT_EQ(result.mText, "-12");
    arguments[0].mText = "text";
    FindMethod(child, "Describe", "s")->mMethod(&object, arguments, result);
    EXPECT_EQ(result.mText, "text");

    // Adding the same name and signature again keeps one record, the later one, with its result signature.
    CoreClassDescriptor table(&ClassDescriptor::EmptyInit);
    table.AddScriptMethod(FindMethod(parent, "SetSpeed", "f")->mMethod, "Set", "f", "");
    table.AddScriptMethod(FindMethod(child, "SetSpeed", "f")->mMethod, "Set", "f", "b");
    table.AddScriptMethod(FindMethod(child, "GetSpeed", "")->mMethod, "Set", "", "f");
    table.AddScriptMethod(FindMethod(child, "GetSpeed", "")->mMethod, "Get", "", "f");
    EXPECT_EQ(MethodKeys(table), (std::vector<std::string>{"Get()f", "Set()f", "Set(f)b"}));
    EXPECT_EQ(FindMethod(table, "Set", "f")->mMethod, FindMethod(child, "SetSpeed", "f")->mMethod);
}

// Each letter becomes a type name, and a class name in braces replaces the plain CoreObject of
// "o": "fo{WorldNode}s" reads as float, WorldNode, string. Unknown letters are shown as such,
// empty braces give an empty name, and a missing closing brace lets the name run to the end of the
// text.
TEST(ClassDescriptor, SignatureToText)
{
    struct Case
    {
        const char* signature;
        const char* text;
    };
    const Case cases[] = {
        {"fo{WorldNode}s", "(float, WorldNode, string)"},
        {"", "()"},
        {"bfiops", "(bool, float, int, CoreObject, userdata, string)"},
        {"o{Typeface}ii", "(Typeface, int, int)"},
        {"xo", "(unknown, CoreObject)"},
        {"o{}", "()"},
        {"io{Open", "(int, Open)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SignatureToText(c.signature), c.text) << c.signature;
    }
}

TEST(ClassDescriptor, CategoryIsResetPerClassAndRestoredAfterNestedRegistration)
{
    // Stands for a category already in use when a registration begins. It must be back in place
    // afterwards, whatever the nested bodies have set.
    ClassDescriptor::SetCurrentCategory("Outside");
    CategoryOuter::StaticClassDescriptor.EnsureRegistered();
    EXPECT_EQ(categoryAtStart, nullptr);
    EXPECT_STREQ(categoryAfterNested, "Sounds");
    EXPECT_STREQ(ClassDescriptor::GetCurrentCategory(), "Outside");
    // The category is shared by all classes, so it is cleared here to keep "Outside" away from
    // later tests.
    ClassDescriptor::SetCurrentCategory(nullptr);
}

TEST(ClassDescriptor, AttributeListIsSortedSharedWithTheChildAndReleased)
{
    AttributeChild::StaticClassDescriptor.EnsureRegistered();
    const CoreClassDescriptor& parent = AttributeParent::StaticClassDescriptor;
    const CoreClassDescriptor& child = AttributeChild::StaticClassDescriptor;
    // CoreObject's own attributes come with the copy of the parent's list.
    EXPECT_EQ(QualifiedNames(parent),
              (std::vector<std::string>{"General.Color", "General.Name", "General.Name is identifier", "General.Parent",
                                        "Hidden", "Material.Alpha"}));
    EXPECT_EQ(QualifiedNames(child),
              (std::vector<std::string>{"General.Age", "General.Color", "General.Name", "General.Name is identifier",
                                        "General.Parent", "Hidden", "Material.Alpha"}));
    // Position 1 because the child's "General.Age" sorts ahead of "General.Color". Both lists hold
    // the very same record, not a copy, which is why its holder count is 2 while the child's own
    // record has 1.
    EXPECT_EQ(child.GetAttributes()[1], parent.GetAttributes()[0]);
    EXPECT_EQ(parent.GetAttributes()[0]->GetHolderCount(), 2);
    EXPECT_EQ(child.GetAttributes()[0]->GetHolderCount(), 1);
    EXPECT_EQ(child.GetClassFlags(), 0x1014u);
    EXPECT_EQ(parent.GetClassFlags(), 0u);

    // A descriptor that takes a parent drops the records it held and shares the parent's.
    int deletions = 0;
    AttributeRecord* hidden = parent.FindAttribute("Hidden");
    ASSERT_NE(hidden, nullptr);
    {
        CoreClassDescriptor other(&ClassDescriptor::EmptyInit);
        RttiNode node("Other", 8, false, nullptr);
        other.SetCreateFunction(nullptr, &node);
        other.SetClassName("Other", 8);
        // This record has a single holder, so dropping it from the list deletes it at once, and
        // the local counter shows that.
        other.AddAttribute(new PlainRecord("Z", "Dropped", &deletions));
        other.SetParent(const_cast<CoreClassDescriptor*>(&parent));
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(QualifiedNames(other), QualifiedNames(parent));
        // Parent, child and this descriptor each hold the record now. When the block ends, the
        // third holder lets go and the count returns to 2 without a deletion.
        EXPECT_EQ(hidden->GetHolderCount(), 3);
    }
    EXPECT_EQ(hidden->GetHolderCount(), 2);
    EXPECT_EQ(attributeDeletions, 0);
}

// Whether a value lives in the block and how many holders the record has are tracked together, so
// counting up and down must not disturb the first of them.
TEST(AttributeRecord, HolderCountKeepsTheBlockBit)
{
    int deletions = 0;
    // Neither a member nor a setter: the value lives in the block.
    class BlockRecord : public ValueAttribute<int32_t>
    {
    public:
        explicit BlockRecord(int* deletions)
            : ValueAttribute<int32_t>("General", "Block", 0, 0, nullptr, nullptr), mDeletions(deletions)
        {
        }
        ~BlockRecord() override { ++*mDeletions; }
        AttributeRecord* Clone() const override { return nullptr; }
        uint32_t GetTypeCode() const override { return kTypeCodeInt; }
        uint32_t GetBinaryForm() const override { return MakeBinaryForm(4, 4); }
        bool ParseValue(const String&, int32_t&) const override { return false; }
        bool PrintValue(const int32_t&, String&) const override { return false; }
        int* mDeletions;
    };
    BlockRecord* record = new BlockRecord(&deletions);
    EXPECT_TRUE(record->IsInBlock());
    // There is no member to point at, and the location reads -1 instead of the 0 passed in.
    EXPECT_EQ(record->GetLocation(), -1);
    // A new record starts without holders; the one who creates it does not count until AddRef is
    // called.
    EXPECT_EQ(record->GetHolderCount(), 0);
    record->AddRef();
    record->AddRef();
    EXPECT_EQ(record->GetHolderCount(), 2);
    EXPECT_TRUE(record->IsInBlock());
    record->Release();
    EXPECT_EQ(deletions, 0);
    EXPECT_TRUE(record->IsInBlock());
    // The last holder's release deletes the record, so from here on the pointer is dead and the
    // counter is the one thing left to check.
    record->Release();
    EXPECT_EQ(deletions, 1);
}
