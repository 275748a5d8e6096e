#include "core/object/CoreObject.h"

#include "base/containers/HashMap.h"
#include "base/files/FileSystem.h"
#include "core/object/GlobalContext.h"
#include "core/object/LiveObjectSet.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"

#include <utility>

DROVMARK_DEFINE_ABSTRACT_CLASS(CoreObject, SerializableObject)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "Name", DROVMARK_ACCESSORS(GetNameAttribute, SetNameAttribute), String());
    DROVMARK_ATTRIBUTE(BoolAttribute, "Name is identifier", DROVMARK_ACCESSORS(IsNameIdentifier, SetNameIsIdentifier),
                       false);
    // Objects without hierarchy links refuse a parent.
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Parent", CoreObject,
                                        DROVMARK_ACCESSORS(GetHierarchyParent, SetHierarchyParent));
    DROVMARK_MESSAGE_HANDLER(MsgCreate, InitAttributes);
    DROVMARK_MESSAGE_HANDLER(MsgInit, ApplyAttributes);
    DROVMARK_NAMED_SCRIPT_METHOD("GetAttribute", ScriptGetAttribute, "s", "s");
    DROVMARK_NAMED_SCRIPT_METHOD("SetAttribute", ScriptSetAttribute, "ss", "");
}

namespace
{
// What DeepClone keeps while it walks the graph.
struct DeepCloneState
{
    DeepCloneState(DeepClonePolicy referencePolicy, DeepClonePolicy childPolicy, void* userData)
        : mReferencePolicy(referencePolicy), mChildPolicy(childPolicy), mUserData(userData)
    {
    }

    DeepClonePolicy mReferencePolicy;
    DeepClonePolicy mChildPolicy;
    void* mUserData;
    // Source object -> the object used in its place (null when the policy gave none). The copies made here map to
    // themselves: a copy's references to other copies (above all its "Parent", which Clone and the hierarchy step
    // point at the parent's copy) are rewired already, and no policy is asked about them.
    HashMap<CoreObject*, CoreObject*> mReplacements{16, 80};
    Array<CoreObject*> mPending;
    Array<CoreObject*> mResult;

    // The replacement of a referenced object: the one recorded for it, else the reference policy's answer, which is
    // recorded; a new answer is walked in turn.
    CoreObject* MapReference(CoreObject* reference)
    {
        if (CoreObject** known = mReplacements.Find(reference))
        {
            return *known;
        }
        uint8_t isNew = 1;
        CoreObject* replacement = mReferencePolicy(mUserData, reference, &isNew);
        mReplacements.Insert(reference, replacement);
        if (replacement != nullptr)
        {
            if (replacement != reference)
            {
                mPending.Add(reference);
            }
            if (isNew == 1)
            {
                AddNew(replacement);
            }
        }
        return replacement;
    }

    void AddNew(CoreObject* copy)
    {
        mResult.Add(copy);
        mReplacements.Insert(copy, copy);
    }
};

// The references held in the copy's attributes, each put through the state's MapReference: structure values with
// embedded references are rewired only where a replacement exists; single references and lists take the
// replacement, null included.
void MapAttributeReferences(DeepCloneState& state, CoreObject* copy)
{
    const Array<AttributeRecord*>& attributes = copy->GetClassDescriptor()->GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        AttributeRecord* attribute = attributes[i];
        uint32_t typeCode = attribute->GetTypeCode();
        if ((typeCode & kTypeCodeStructureBit) != 0)
        {
            Array<CoreObject*> references;
            attribute->CollectReferences(copy, references);
            for (CoreObject* reference : references)
            {
                CoreObject* replacement = state.MapReference(reference);
                if (replacement != nullptr)
                {
                    attribute->ReplaceReference(copy, reference, replacement);
                }
            }
        }
        else if ((typeCode & kTypeCodeReferenceKindMask) != 0)
        {
            ReferenceAttribute* references = attribute->GetReferenceAttribute();
            if (references == nullptr)
            {
                continue;
            }
            Array<CoreObject*> values;
            int count = references->GetReferenceCount(copy);
            for (int j = 0; j < count; ++j)
            {
                CoreObject* value = references->GetReferenceAt(copy, j);
                values.Add(value != nullptr ? state.MapReference(value) : nullptr);
            }
            references->SetReferences(copy, values, kAttributeReasonDefault);
        }
    }
}
} // namespace

CoreObject::CoreObject()
{
    LiveObjectSet::Add(this);
}

CoreObject::CoreObject(const CoreObject& other) : SerializableObject(other), mReferenceWord(other.mReferenceWord)
{
    LiveObjectSet::Add(this);
}

CoreObject::~CoreObject()
{
    ObjectReferenceTracker::Remove(this);
    LiveObjectSet::Remove(this);
}

void CoreObject::Release()
{
    // Without a reference the count would borrow from the flag bits and the object would outlive its last holder.
    DROVMARK_ASSERT(GetReferenceCount() > 0);
    --mReferenceWord;
    if ((mReferenceWord & kReferenceCountMask) == 0)
    {
        delete this;
    }
}

MessageHandler CoreObject::FindHandler(const CoreObject* receiver, const MsgBase& message)
{
    return receiver->GetClassDescriptor()->FindMessageHandler(message.GetClassDescriptor()->GetNameHash());
}

bool CoreObject::SendMessage(MsgBase& message)
{
    MessageHandler handler = FindHandler(this, message);
    if (handler == nullptr)
    {
        return false;
    }
    handler(this, message);
    return true;
}

void CoreObject::InitAttributes(MsgCreate&)
{
    GetClassDescriptor()->AllocateExtraBlock(this);
    ApplyDefaults(kAttributeReasonDefault);
}

void CoreObject::ApplyAttributes(MsgInit&)
{
    ReapplyAttributes();
}

// Names and flags.

String CoreObject::GetName() const
{
    return GetClassDescriptor()->GetName();
}

bool CoreObject::SetName(const String&)
{
    return false;
}

bool CoreObject::HasOwnName() const
{
    return false;
}

bool CoreObject::IsFlagged() const
{
    return (mReferenceWord & kFlaggedBit) != 0;
}

void CoreObject::SetFlagged(bool flagged)
{
    mReferenceWord = flagged ? (mReferenceWord | kFlaggedBit) : (mReferenceWord & ~kFlaggedBit);
}

void CoreObject::SetNameIsIdentifier(bool on)
{
    mReferenceWord = on ? (mReferenceWord | kNameIsIdentifierBit) : (mReferenceWord & ~kNameIsIdentifierBit);
}

String CoreObject::GetNameAttribute() const
{
    return HasOwnName() ? GetName() : String::Empty;
}

void CoreObject::SetNameAttribute(const String& name)
{
    SetName(name);
}

// Attributes by name, references.

const char* CoreObject::ScriptGetAttribute(const char* name)
{
    // One text for all calls, made on first use and freed at exit; a name the class lacks leaves it as it was.
    static String text;
    GetAttributeText(name, text);
    return text.GetText();
}

void CoreObject::ScriptSetAttribute(const char* name, const char* text)
{
    // The script method answers nothing: an unknown name is reported by the lookup, a text that does not parse
    // leaves the value as it was.
    (void)SetAttributeText(name, text);
}

void CoreObject::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    const Array<AttributeRecord*>& attributes = GetClassDescriptor()->GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        attributes[i]->ReplaceReference(this, oldObject, newObject);
    }
}

void CoreObject::CollectReferences(Array<CoreObject*>& objects)
{
    const Array<AttributeRecord*>& attributes = GetClassDescriptor()->GetAttributes();
    for (int i = 0; i < attributes.GetCount(); ++i)
    {
        attributes[i]->CollectReferences(this, objects);
    }
}

HierarchyLinks* CoreObject::GetHierarchyLinks()
{
    return nullptr;
}

void CoreObject::OnAddedToDatabase(ObjectDatabase*) {}

void CoreObject::OnRemovedFromDatabase(ObjectDatabase*) {}

// Copies.

CoreObject* CoreObject::Clone()
{
    RuntimeTypeInfoObject* created = GetClassDescriptor()->Create();
    if (created == nullptr)
    {
        return nullptr;
    }
    // The create function of this object's class makes an object of this object's class.
    CoreObject* clone = static_cast<CoreObject*>(created);
    MsgCreate create;
    clone->SendMessage(create);
    CopyAttributes(this, clone, kAttributeReasonDefault);
    clone->SetFlagged(IsFlagged());
    return clone;
}

Array<CoreObject*> CoreObject::DeepClone(DeepClonePolicy referencePolicy, DeepClonePolicy childPolicy, void* userData)
{
    DeepCloneState state(referencePolicy, childPolicy, userData);
    CoreObject* root = Clone();
    if (root == nullptr)
    {
        // Not allowed for callers; an empty result rather than a crash.
        return Array<CoreObject*>();
    }
    state.mReplacements.Insert(this, root);
    state.mPending.Add(this);
    state.AddNew(root);

    // The pending list grows while it is walked.
    for (int position = 0; position < state.mPending.GetCount(); ++position)
    {
        CoreObject* source = state.mPending[position];
        CoreObject* copy = *state.mReplacements.Find(source);
        MapAttributeReferences(state, copy);

        // The source's children are listed first: putting a child (or the child itself) under the copy changes the
        // sibling chain being walked.
        Array<CoreObject*> children;
        for (CoreObject* child = source->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        {
            children.Add(child);
        }
        for (CoreObject* child : children)
        {
            CoreObject* replacement;
            if (CoreObject** known = state.mReplacements.Find(child))
            {
                replacement = *known;
            }
            else
            {
                uint8_t isNew = 1;
                replacement = childPolicy(userData, child, &isNew);
                state.mReplacements.Insert(child, replacement);
                if (replacement == nullptr)
                {
                    continue;
                }
                state.mPending.Add(child);
                if (isNew == 1)
                {
                    state.AddNew(replacement);
                }
            }
            if (replacement != nullptr)
            {
                replacement->SetHierarchyParent(copy);
            }
        }
    }
    return std::move(state.mResult);
}

// Hierarchy.

CoreObject* CoreObject::GetHierarchyParent()
{
    HierarchyLinks* links = GetHierarchyLinks();
    return links != nullptr ? links->mParent : nullptr;
}

CoreObject* CoreObject::GetFirstChild()
{
    HierarchyLinks* links = GetHierarchyLinks();
    return links != nullptr ? links->mFirstChild : nullptr;
}

CoreObject* CoreObject::GetNextSibling()
{
    HierarchyLinks* links = GetHierarchyLinks();
    return links != nullptr ? links->mNextSibling : nullptr;
}

bool CoreObject::SetHierarchyParent(CoreObject* parent)
{
    HierarchyLinks* links = GetHierarchyLinks();
    if (links == nullptr || parent == this)
    {
        return false;
    }
    HierarchyLinks* parentLinks = nullptr;
    if (parent != nullptr)
    {
        parentLinks = parent->GetHierarchyLinks();
        if (parentLinks == nullptr)
        {
            return false;
        }
        // A descendant as parent would close the chain into a loop, and every walk up or down it would never end.
        for (CoreObject* above = parentLinks->mParent; above != nullptr; above = above->GetHierarchyParent())
        {
            if (above == this)
            {
                return false;
            }
        }
    }

    if (links->mParent != nullptr)
    {
        HierarchyLinks* oldLinks = links->mParent->GetHierarchyLinks();
        CoreObject* previous = nullptr;
        CoreObject* child = oldLinks != nullptr ? oldLinks->mFirstChild : nullptr;
        while (child != nullptr && child != this)
        {
            previous = child;
            child = child->GetNextSibling();
        }
        if (child == nullptr)
        {
            return false;
        }
        if (previous != nullptr)
        {
            previous->GetHierarchyLinks()->mNextSibling = links->mNextSibling;
        }
        else
        {
            oldLinks->mFirstChild = links->mNextSibling;
        }
        links->mParent = nullptr;
        links->mNextSibling = nullptr;
    }

    if (parent != nullptr)
    {
        links->mNextSibling = parentLinks->mFirstChild;
        parentLinks->mFirstChild = this;
        links->mParent = parent;
    }
    return true;
}

void CoreObject::DetachFromHierarchy()
{
    HierarchyLinks* links = GetHierarchyLinks();
    if (links == nullptr)
    {
        return;
    }
    if (links->mParent != nullptr)
    {
        SetHierarchyParent(nullptr);
    }
    CoreObject* child = links->mFirstChild;
    while (child != nullptr)
    {
        HierarchyLinks* childLinks = child->GetHierarchyLinks();
        CoreObject* next = childLinks->mNextSibling;
        childLinks->mParent = nullptr;
        childLinks->mNextSibling = nullptr;
        child = next;
    }
    links->mFirstChild = nullptr;
}

// Reference texts.

bool GetObjectPathName(const CoreObject* object, String& out)
{
    if (object == nullptr)
    {
        out.Clear();
        return true;
    }
    if (ObjectReferenceTracker::Lookup(object).GetLength() > 0)
    {
        out = GetQualifiedReferenceName(object, true);
        return true;
    }
    out = object->GetName();
    return true;
}

String GetQualifiedReferenceName(const CoreObject* object, bool useFile)
{
    if (object == nullptr || !object->HasOwnName())
    {
        return String();
    }
    String text;
    if (useFile)
    {
        String file = ObjectReferenceTracker::Lookup(object);
        String name = object->GetName();
        if (file.GetLength() == 0)
        {
            text.Format("#%s", name.GetText());
        }
        else
        {
            text.Format("#%s:%s", file.GetText(), name.GetText());
        }
        return text;
    }
    return MakeUniqueObjectName(object);
}

String MakeObjectReferenceName(const CoreObject* object)
{
    return GetQualifiedReferenceName(object, object != nullptr && object->IsFlagged());
}

void SplitObjectPath(const String& text, String& file, String& name)
{
    String path = text;
    if (path.GetLength() > 0 && path.GetText()[0] == '#')
    {
        path.Delete(0, 1);
    }
    path.ReplaceChar('\\', '/');
    int colon = path.ReverseFind(':');
    int slash = path.ReverseFind('/');
    int last = colon > slash ? colon : slash;

    bool wholePath = false;
    if (colon >= 0 && FileSystem::FindDevice(path.Left(colon + 1)) != nullptr)
    {
        wholePath = true;
    }
    else if (colon < 0 && slash > 0)
    {
        wholePath = true;
    }
    else if (colon > 0 && colon < slash)
    {
        wholePath = true;
    }

    if (wholePath)
    {
        name = path.Mid(last + 1);
        name.MakeLower();
        file = path;
    }
    else if (last < 1)
    {
        file.Clear();
        name = path;
    }
    else
    {
        file = path.Left(last);
        name = path.Mid(last + 1);
    }
}

bool ResolveObjectReference(const String& text, CoreObject*& object, ClassDescriptor* objectClass)
{
    if (text.GetLength() == 0)
    {
        return false;
    }
    String file;
    String name;
    SplitObjectPath(text, file, name);
    ObjectDatabase* database = gGlobalContext.mDatabase;
    object = database != nullptr ? database->FindOrLoadObject(objectClass, name, file, false, true) : nullptr;
    return object != nullptr;
}

bool ResolveCoreObjectReference(const String& text, CoreObject*& object)
{
    return ResolveObjectReference(text, object, &CoreObject::StaticClassDescriptor);
}
