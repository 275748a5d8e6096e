/*
 * Fills and queries the static descriptors that hold a class's name, parent, attributes, message
 * handlers and script methods. A descriptor stays empty until EnsureRegistered runs its init;
 * registration then stores the type record, registers the parent, takes over the parent's tables
 * and adds the class's own entries on top, so the parent has to be set before anything is added.
 * The tables are kept sorted and searched by bisection. Attribute records are shared between
 * classes through their holder count until one class changes a default. Values kept outside an
 * object's members live in a per-object block, whose layout is computed at first use and extends
 * the parent's.
 */
#include "core/object/ClassDescriptor.h"

#include "base/containers/Counted.h"
#include "base/containers/HashBytes.h"
#include "base/system/Heap.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CoreObject.h"
#include "core/object/CountedLists.h"
#include "core/object/MessageOrderTable.h"
#include "core/object/SerializableObject.h"

#include <cstring>
#include <new>

namespace
{
// Shared by every class that registers. Only the pointer is kept, so the text has to stay valid
// while attributes are being added. Constant initialisation gives it its value before any dynamic
// initialiser can start a registration.
constinit const char* currentCategory = nullptr;

// The largest int32_t, so in a comparison for the nearest class a non-ancestor ranks behind every
// real depth.
constexpr int32_t kNotAncestor = 0x7fffffff;

// Enough for every value type the block holds (matrices); the header keeps the values at that alignment.
constexpr size_t kExtraBlockAlignment = 16;
constexpr size_t kExtraBlockHeaderSize = 16;

// strcmp order of two texts.
int CompareText(const char* a, const char* b)
{
    return std::strcmp(a, b);
}
} // namespace

// A union does not destroy its members, so the String is destroyed by hand, and only if
// SetClassName ever constructed it.
ClassDescriptor::~ClassDescriptor()
{
    if (mNamed)
    {
        mName.mText.~String();
    }
}

// Stands in for the class's init once registration has begun, so that mInit can be called at any
// time without a null test.
void ClassDescriptor::EmptyInit() {}

void ClassDescriptor::ResetRegistration()
{
    // This has to come before mTypeRecord is cleared below, since the pointer is the only way from
    // here to the record.
    if (mTypeRecord != nullptr)
    {
        // Every registered class's record starts with the empty lazy init; registration adds its bases.
        mTypeRecord->ResetBases(&RttiNode::EmptyLazyInit);
    }
    if (mNamed)
    {
        mName.mText.~String();
        mNamed = false;
    }
    mTypeRecord = nullptr;
    // Restoring the class's own init is what makes the next EnsureRegistered register the class
    // again.
    mInit = mClassInit;
    mCreate = nullptr;
    mParent = nullptr;
    mNameHash = kUnregisteredClassHash;
    mObjectSize = 0;
}

RuntimeTypeInfoObject* ClassDescriptor::CreateNothing()
{
    return nullptr;
}

// Registering a parent can run this for the parent and leave another category behind, so a class
// sets its category after its parent, not before.
void ClassDescriptor::BeginClass(CreateFunction create, RttiNode* typeRecord)
{
    SetCreateFunction(create, typeRecord);
    currentCategory = nullptr;
}

void ClassDescriptor::SetCreateFunction(CreateFunction create, RttiNode* typeRecord)
{
    mCreate = create;
    mTypeRecord = typeRecord;
    // Replaced before the rest of the registration runs: if a later step leads back to this class,
    // EnsureRegistered calls the empty function instead of registering a second time.
    mInit = &EmptyInit;
}

void ClassDescriptor::SetClassName(const char* name, int32_t objectSize)
{
    // The union holds no String until the first naming, so that one constructs it in place; a
    // later naming assigns to the existing String. mNamed records which case applies and also
    // guards GetName and the destructor.
    if (mNamed)
    {
        mName.mText = name;
    }
    else
    {
        new (&mName.mText) String(name);
        mNamed = true;
    }
    // Hashes the characters without the terminating zero. Until this line runs the class carries
    // kUnregisteredClassHash, which it shares with every other unregistered class.
    mNameHash = HashBytes(name, static_cast<int>(std::strlen(name)), 0);
    mObjectSize = objectSize;
}

// Needs the type record from BeginClass or SetCreateFunction, as it is used without a null test.
void ClassDescriptor::SetBaseParent(ClassDescriptor* parent, int32_t offset)
{
    mParent = parent;
    // The parent's own type record is set by its init, so it has to be registered before the next
    // line reads it. For a class already registered this costs only an empty call and the type
    // record's lazy init.
    parent->EnsureRegistered();
    mTypeRecord->AddBase(parent->mTypeRecord, offset);
}

void ClassDescriptor::AddBase(RttiNode* base, int32_t offset)
{
    // An interface completes its own bases in its lazy init; casts through this class walk them.
    base->RunLazyInit();
    mTypeRecord->AddBase(base, offset);
}

const char* ClassDescriptor::GetCurrentCategory()
{
    return currentCategory;
}

void ClassDescriptor::SetCurrentCategory(const char* category)
{
    currentCategory = category;
}

void ClassDescriptor::EnsureRegistered()
{
    // The init comes first because it is what sets mTypeRecord; on the first use the pointer is
    // still null before this call.
    mInit();
    if (mTypeRecord != nullptr)
    {
        mTypeRecord->RunLazyInit();
    }
}

// Walks from this class upwards and compares name hashes, so a class is a kind of itself. Both
// classes should be registered: unregistered ones all have the same hash and would match each
// other, and an unregistered class has no parent to walk to yet.
bool ClassDescriptor::IsKindOf(const ClassDescriptor* other) const
{
    for (const ClassDescriptor* d = this; d != nullptr; d = d->mParent)
    {
        if (d->mNameHash == other->mNameHash)
        {
            return true;
        }
    }
    return false;
}

bool ClassDescriptor::IsKindOfName(const char* name) const
{
    for (const ClassDescriptor* d = this; d != nullptr; d = d->mParent)
    {
        if (d->GetName() == name)
        {
            return true;
        }
    }
    return false;
}

// With start 0 the class itself gives 0, its parent 1 and its grandparent 2; with start 5 the
// grandparent gives 7.
int32_t ClassDescriptor::GetInheritanceDepth(const ClassDescriptor* ancestor, int32_t start) const
{
    int32_t depth = start;
    for (const ClassDescriptor* d = this; d != nullptr; d = d->mParent, ++depth)
    {
        if (d->mNameHash == ancestor->mNameHash)
        {
            return depth;
        }
    }
    return kNotAncestor;
}

SerializableClassDescriptor::~SerializableClassDescriptor()
{
    ReleaseAttributes();
}

// Not virtual, so each descriptor kind clears its own part and then calls the one below it. Call
// it on the descriptor's actual type, or the tables of the more derived kind stay filled.
void SerializableClassDescriptor::ResetRegistration()
{
    ReleaseAttributes();
    mClassFlags = 0;
    mExtraBlockSize = -1;
    ClassDescriptor::ResetRegistration();
}

void SerializableClassDescriptor::ReleaseAttributes()
{
    ReleaseAll(mAttributes);
}

void SerializableClassDescriptor::SetParent(ClassDescriptor* parent, int32_t offset)
{
    SetBaseParent(parent, offset);
    // The kind test is what permits the cast below: only descriptors of SerializableObject classes
    // have an attribute list. SetBaseParent has registered the parent by now, so its hash and its
    // list are complete.
    if (parent != this && parent->IsKindOf(&SerializableObject::StaticClassDescriptor))
    {
        const auto* serializable = static_cast<const SerializableClassDescriptor*>(parent);
        // The list is replaced, not merged, so attributes added before SetParent are lost. The
        // records themselves are shared with the parent, which raises their holder count.
        AssignCounted(mAttributes, serializable->mAttributes);
    }
}

// Finds the first place whose name is not less than the new one. A record with a name already
// listed therefore goes in front of the older one, and lookups by name find the newer.
void SerializableClassDescriptor::AddAttribute(AttributeRecord* record)
{
    String name = record->GetQualifiedName();
    int low = 0;
    int high = mAttributes.GetCount();
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (mAttributes[middle]->CompareQualifiedName(name.GetText()) < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    // Detach leaves the reference with the list, which holds plain pointers; ReleaseAttributes
    // gives it back.
    mAttributes.Insert(low, MakeCounted(record).Detach());
}

void SerializableClassDescriptor::AddFloatAttribute(int32_t location, const char* name, float defaultValue)
{
    AddAttribute(new FloatAttribute(currentCategory, name, location, defaultValue));
}

void SerializableClassDescriptor::AddIntAttribute(int32_t location, const char* name, int32_t defaultValue)
{
    AddAttribute(new IntAttribute(currentCategory, name, location, defaultValue));
}

void SerializableClassDescriptor::AddBoolAttribute(int32_t location, const char* name, bool defaultValue)
{
    AddAttribute(new BoolAttribute(currentCategory, name, location, defaultValue));
}

void SerializableClassDescriptor::AddBitFlagAttribute(int32_t location, uint32_t mask, uint32_t defaultWord,
                                                      const char* name, BitFlagAttribute::ParseFunction parse,
                                                      BitFlagAttribute::PrintFunction print,
                                                      BitFlagAttribute::Setter setter, BitFlagAttribute::Getter getter)
{
    // The record takes the getter before the setter, the reverse of this method's own parameters.
    AddAttribute(
        new BitFlagAttribute(currentCategory, name, location, mask, defaultWord, parse, print, getter, setter));
}

int SerializableClassDescriptor::FindAttributeIndex(const char* qualifiedName) const
{
    if (qualifiedName == nullptr)
    {
        return -1;
    }
    int low = 0;
    int high = mAttributes.GetCount();
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (mAttributes[middle]->CompareQualifiedName(qualifiedName) < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    // The bisection yields only the place where the name would stand, which may be the end of the
    // list or another name, so both are tested. In a list of A.x and B.y, A.z gives place 1, which
    // holds B.y, and the result is -1.
    if (low < mAttributes.GetCount() && mAttributes[low]->CompareQualifiedName(qualifiedName) == 0)
    {
        return low;
    }
    return -1;
}

AttributeRecord* SerializableClassDescriptor::FindAttribute(const char* qualifiedName) const
{
    int index = FindAttributeIndex(qualifiedName);
    return index >= 0 ? mAttributes[index] : nullptr;
}

int SerializableClassDescriptor::SetAttributeDefault(const char* qualifiedName, const void* value)
{
    int index = FindAttributeIndex(qualifiedName);
    if (index < 0)
    {
        // A null name is reported as an empty text, since a null pointer must not reach %s.
        ReportAttributeError("SetAttributeDefault: class %s has no attribute '%s'", GetName().GetText(),
                             qualifiedName != nullptr ? qualifiedName : "");
        return -1;
    }
    AttributeRecord* record = mAttributes[index];
    // Two or more holders mean that another class lists the same record, be it a parent or a
    // subclass. Changing it in place would change that class's default too. It also follows that a
    // parent's later change does not reach subclasses that already took over its list.
    if (record->GetHolderCount() >= 2)
    {
        // Shared with the parent: this class changes a copy of its own.
        record = record->Clone();
        ResetCounted(mAttributes[index], record);
    }
    record->SetDefaultValue(value);
    return index;
}

// Reached only after FindAttribute returned a record, so the name is not null here.
void SerializableClassDescriptor::ReportWrongDefaultType(const char* qualifiedName) const
{
    ReportAttributeError("SetAttributeDefault: the default given for '%s' of class %s is not of the attribute's type",
                         qualifiedName, GetName().GetText());
}

// Runs once per class: a size of 0 counts as computed too, and only -1 starts the work. Attributes
// added afterwards get no place in the block, so registration has to be finished before the first
// object asks for its block.
void SerializableClassDescriptor::ComputeBlockLayout()
{
    if (mExtraBlockSize >= 0)
    {
        return;
    }
    SerializableClassDescriptor* parent = nullptr;
    ClassDescriptor* parentClass = GetParent();
    // SerializableObject itself is left out as a parent, so the layout of its direct subclasses
    // starts at 0.
    if (parentClass != nullptr && parentClass != &SerializableObject::StaticClassDescriptor &&
        parentClass->IsKindOf(&SerializableObject::StaticClassDescriptor))
    {
        parent = static_cast<SerializableClassDescriptor*>(parentClass);
    }

    int32_t size = 0;
    if (parent != nullptr)
    {
        // The parent's places and size must be final first, because this class takes over the
        // places and continues after the size.
        parent->ComputeBlockLayout();
        // Block values of the parent that this class lacks (added to the parent after this class copied its list).
        for (AttributeRecord* record : parent->mAttributes)
        {
            if (record->IsInBlock() && FindAttributeIndex(record->GetQualifiedName().GetText()) < 0)
            {
                // Inserts into this class's list, not the parent's, so the loop over the parent's
                // list is undisturbed.
                AddAttribute(record);
            }
        }
        size = parent->mExtraBlockSize;
    }

    for (AttributeRecord* record : mAttributes)
    {
        if (!record->IsInBlock())
        {
            continue;
        }
        if (parent != nullptr)
        {
            // A record cloned for a changed default is a separate object, yet its value must lie
            // where the parent's does, so the place is looked up by name. Such values add nothing
            // to the size, as the parent's size already covers them.
            AttributeRecord* inherited = parent->FindAttribute(record->GetQualifiedName().GetText());
            if (inherited != nullptr && inherited->IsInBlock())
            {
                record->SetLocation(inherited->GetLocation());
                continue;
            }
        }
        int32_t blockSize = record->GetBlockSize();
        // Values of 2, 4 and 8 bytes go to multiples of their size; every value also goes to a multiple of its
        // type's alignment, which a list after a bool, or a text after a short, needs in memory.
        int32_t alignment = blockSize == 2 || blockSize == 4 || blockSize == 8 ? blockSize : 1;
        if (record->GetBlockAlignment() > alignment)
        {
            alignment = record->GetBlockAlignment();
        }
        // Rounds up to the next multiple of the alignment. With size 5 and a 4-byte value, (5 + 3)
        // / 4 * 4 gives 8; the value goes to 8 and the size becomes 12.
        size = (size + alignment - 1) / alignment * alignment;
        record->SetLocation(size);
        size += blockSize;
    }
    mExtraBlockSize = size;
}

// Does nothing for an object that already has a block, so when several classes of one object call
// this, the first call decides the layout. That has to be the most derived class, whose layout
// includes its parents' values.
void SerializableClassDescriptor::AllocateExtraBlock(SerializableObject* object)
{
    void** block = object->GetExtraBlock();
    if (block == nullptr)
    {
        return;
    }
    ComputeBlockLayout();
    if (mExtraBlockSize < 1 || *block != nullptr)
    {
        return;
    }
    // The block remembers the class that laid it out in a header before the values: the class whose destructor
    // frees it may be a base that knows only some of the values.
    auto* header = static_cast<unsigned char*>(
        Heap::AllocateAligned(kExtraBlockHeaderSize + static_cast<size_t>(mExtraBlockSize), kExtraBlockAlignment));
    *reinterpret_cast<SerializableClassDescriptor**>(header) = this;
    *block = header + kExtraBlockHeaderSize;
    // The block pointer is already stored in the object, because ConstructInBlock is given only
    // the object and has to find the block through it. Clearing comes before construction, which
    // would otherwise be overwritten.
    std::memset(*block, 0, static_cast<size_t>(mExtraBlockSize));
    for (AttributeRecord* record : mAttributes)
    {
        if (record->IsInBlock())
        {
            record->ConstructInBlock(object);
        }
    }
}

void SerializableClassDescriptor::FreeExtraBlock(SerializableObject* object)
{
    void** block = object->GetExtraBlock();
    if (block == nullptr || *block == nullptr)
    {
        return;
    }
    // The object points at the values, 16 bytes past the start of the allocation, and the owning
    // class is stored at that start.
    unsigned char* header = static_cast<unsigned char*>(*block) - kExtraBlockHeaderSize;
    SerializableClassDescriptor* owner = *reinterpret_cast<SerializableClassDescriptor**>(header);
    // The owner's list is used instead of this class's, so values known only to a subclass are
    // destroyed too. This must happen before the memory is freed.
    for (AttributeRecord* record : owner->mAttributes)
    {
        if (record->IsInBlock())
        {
            record->DestroyInBlock(object);
        }
    }
    // The heap gets the address it handed out, which is the header's, not the values'. Clearing
    // the pointer afterwards makes a second call return early.
    Heap::Free(header);
    *block = nullptr;
}

void SerializableClassDescriptor::ApplyDefaults(SerializableObject* object, int reason)
{
    for (int i = 0; i < mAttributes.GetCount(); ++i)
    {
        mAttributes[i]->SetToDefault(object, reason);
    }
}

// This class's list is applied to both objects, so both need to have its attributes.
void SerializableClassDescriptor::CopyAttributes(SerializableObject* source, SerializableObject* target, int reason)
{
    for (int i = 0; i < mAttributes.GetCount(); ++i)
    {
        mAttributes[i]->CopyValue(source, target, reason);
    }
}

// Has to run before the class adds handlers or script methods, because the parent's tables replace
// its own. Entries added to the parent later do not reach this class.
void CoreClassDescriptor::SetParent(ClassDescriptor* parent, int32_t offset)
{
    SerializableClassDescriptor::SetParent(parent, offset);
    if (parent != this && parent->IsKindOf(&CoreObject::StaticClassDescriptor))
    {
        const auto* core = static_cast<const CoreClassDescriptor*>(parent);
        mMessageHandlers.Assign(core->mMessageHandlers);
        mScriptMethods.Assign(core->mScriptMethods);
        ResetLookupCache();
    }
}

// With hashes 10, 20 and 30, looking for 20 gives 1, 25 gives 2 and 40 gives 3, which is the
// count. Callers therefore test the range and the hash before they use the entry.
int CoreClassDescriptor::FindHandlerPosition(uint32_t messageHash) const
{
    int low = 0;
    int high = mMessageHandlers.GetCount();
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        if (mMessageHandlers[middle].mMessageHash < messageHash)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return low;
}

void CoreClassDescriptor::AddMessageHandler(ClassDescriptor* messageClass, MessageHandler handler)
{
    // Without registration the message class would still have the hash common to all unregistered
    // classes, and handlers of different messages would replace each other.
    messageClass->EnsureRegistered();
    uint32_t hash = messageClass->GetNameHash();
    int position = FindHandlerPosition(hash);
    if (position < mMessageHandlers.GetCount() && mMessageHandlers[position].mMessageHash == hash)
    {
        // Replacing keeps the hashes unique and is how a class overrides a handler taken over from
        // its parent.
        mMessageHandlers[position].mHandler = handler;
    }
    else
    {
        mMessageHandlers.Insert(position, MessageHandlerEntry{hash, handler});
    }
    ResetLookupCache();
}

// Removes the entry from this class's table only, inherited or not; the parent's table and those
// of existing subclasses keep theirs.
void CoreClassDescriptor::RemoveMessageHandler(ClassDescriptor* messageClass)
{
    messageClass->EnsureRegistered();
    uint32_t hash = messageClass->GetNameHash();
    int position = FindHandlerPosition(hash);
    if (position < mMessageHandlers.GetCount() && mMessageHandlers[position].mMessageHash == hash)
    {
        mMessageHandlers.RemoveAt(position);
        if (mMessageHandlers.IsEmpty())
        {
            mMessageHandlers.Clear(false);
        }
    }
    ResetLookupCache();
}

void CoreClassDescriptor::ResetRegistration()
{
    mMessageHandlers.Clear(false);
    mScriptMethods.Clear(false);
    ResetLookupCache();
    SerializableClassDescriptor::ResetRegistration();
}

// Needed after every change of the handler table. The cache remembers misses as well, so a null
// stored before a handler was added would go on hiding it.
void CoreClassDescriptor::ResetLookupCache()
{
    // The handler goes with the hash: a message of a class that never registered carries the same hash, and must
    // not be handed a handler cached for another class.
    mCacheHash = kUnregisteredClassHash;
    mCacheHandler = nullptr;
}

// Called by FindMessageHandler when the hash is not the cached one.
MessageHandler CoreClassDescriptor::LookUpMessageHandler(uint32_t messageHash)
{
    MessageHandler handler = nullptr;
    int count = mMessageHandlers.GetCount();
    if (count > 0)
    {
        // Bisection down to two neighbouring entries, then both are tested.
        int low = 0;
        int high = count - 1;
        // With hashes 10, 20, 30 and 40, looking for 30 starts with low 0 and high 3. The middle
        // is 2, so high becomes 2; then the middle is 1 and low becomes 1. The loop ends and high
        // holds the match. With a single entry low and high are both 0 and the loop is skipped.
        while (high - low >= 2)
        {
            int middle = low + (high - low + 1) / 2;
            if (mMessageHandlers[middle].mMessageHash < messageHash)
            {
                low = middle;
            }
            else
            {
                high = middle;
            }
        }
        if (mMessageHandlers[high].mMessageHash == messageHash)
        {
            handler = mMessageHandlers[high].mHandler;
        }
        else if (mMessageHandlers[low].mMessageHash == messageHash)
        {
            handler = mMessageHandlers[low].mHandler;
        }
    }
    // A miss is cached as null too, so repeating a message the class does not handle costs no
    // second search.
    mCacheHash = messageHash;
    mCacheHandler = handler;
    return handler;
}

// Name and argument signature together form the key, so one name can have several overloads: Move
// with "f" sorts before Move with "ff", and both before Stop. The result signature is not part of
// the key, so two methods cannot differ in it alone.
void CoreClassDescriptor::AddScriptMethod(ScriptMethodInvoker method, const char* name, const char* argumentSignature,
                                          const char* resultSignature)
{
    int low = 0;
    int high = mScriptMethods.GetCount();
    while (low < high)
    {
        int middle = low + (high - low) / 2;
        const ScriptMethodRecord& record = mScriptMethods[middle];
        int order = CompareText(record.mName, name);
        if (order == 0)
        {
            order = CompareText(record.mArgumentSignature, argumentSignature);
        }
        if (order < 0)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    if (low < mScriptMethods.GetCount() && CompareText(mScriptMethods[low].mName, name) == 0 &&
        CompareText(mScriptMethods[low].mArgumentSignature, argumentSignature) == 0)
    {
        mScriptMethods[low].mMethod = method;
        mScriptMethods[low].mResultSignature = resultSignature;
        return;
    }
    mScriptMethods.Insert(low, ScriptMethodRecord{method, name, argumentSignature, resultSignature});
}

void CoreClassDescriptor::RegisterRelation(ClassDescriptor* messageClass, CoreClassDescriptor* relatedClass)
{
    // The related class is passed as the first one, as it is served before this class.
    RegisterRelationImpl(relatedClass, messageClass, this);
}

void CoreClassDescriptor::RegisterRelationImpl(CoreClassDescriptor* first, ClassDescriptor* messageClass,
                                               CoreClassDescriptor* second)
{
    // All three need their names and hashes before they enter the order table. A class that is in
    // the middle of registering can call this, since its init is already the empty one.
    second->EnsureRegistered();
    messageClass->EnsureRegistered();
    first->EnsureRegistered();
    MessageOrderTable::GetInstance().AddOrder(messageClass, first, second);
    first->ResetLookupCache();
}

String SignatureToText(const char* signature)
{
    String text("(");
    const char* letter = signature;
    while (*letter != 0)
    {
        // Only the first letter stands at the start of the signature, so every later entry gets a
        // separator before it.
        if (letter != signature)
        {
            text += ", ";
        }
        switch (*letter)
        {
            case 'b':
                text += "bool";
                break;
            case 'f':
                text += "float";
                break;
            case 'i':
                text += "int";
                break;
            case 'p':
                text += "userdata";
                break;
            case 's':
                text += "string";
                break;
            case 'o':
                if (letter[1] == '{')
                {
                    // The class name up to the closing brace; an unclosed one runs to the end of the text.
                    const char* name = letter + 2;
                    const char* end = std::strchr(name, '}');
                    int length = end != nullptr ? static_cast<int>(end - name) : static_cast<int>(std::strlen(name));
                    text.Append(name, length);
                    // Leaves the pointer on the last character used, and the step at the loop's
                    // end moves past it. For the unclosed "o{Ab" that is the b, so the next
                    // character is the terminator. For "o{" the length is 0 and the pointer falls
                    // back to the brace, which also ends the loop properly.
                    letter = end != nullptr ? end : name + length - 1;
                }
                else
                {
                    text += "CoreObject";
                }
                break;
            default:
                // An unknown letter does not stop the text: "ix" gives "(int, unknown)".
                text += "unknown";
                break;
        }
        ++letter;
    }
    text += ")";
    return text;
}
