#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/system/Assert.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/SerializableObject.h"

#include <cstdint>

class CoreObject;
class MsgBase;
class MsgCreate;
class MsgInit;
class ObjectDatabase;

// The links of an object that takes part in a parent/child hierarchy. The children of a parent form a chain through
// their next-sibling links, the newest first.
struct HierarchyLinks
{
    CoreObject* mParent = nullptr;
    CoreObject* mFirstChild = nullptr;
    CoreObject* mNextSibling = nullptr;
};

// A policy of DeepClone: given the caller's data and an object reached from the copied graph, the object to use in
// the copy, or null. The byte is 1 when the policy is called; the policy clears it when the object it returns is not
// a new one (the object itself, or one that exists already).
using DeepClonePolicy = CoreObject* (*)(void* userData, CoreObject* source, uint8_t* isNew);

// The reference-counted engine object, base of nearly every engine class. Its class's CoreClassDescriptor holds the
// message handlers and script methods that its objects answer. Objects are named (by their class, unless their class
// keeps a name of its own), can be flagged, copied alone or together with what they reference, and linked into a
// parent/child hierarchy when their class provides the links.
class CoreObject : public SerializableObject
{
public:
    using ClassDescriptorType = CoreClassDescriptor;

    DROVMARK_DECLARE_CLASS(CoreObject)

public:
    // The reference word: bits 0-23 the count, 24-29 left to derived classes, 30 "Name is identifier", 31 flagged.
    static constexpr uint32_t kReferenceCountMask = 0x00ffffffu;
    static constexpr uint32_t kNameIsIdentifierBit = 0x40000000u;
    static constexpr uint32_t kFlaggedBit = 0x80000000u;

    // An object is in the set of live objects (LiveObjectSet) from its construction to its destruction.
    CoreObject();
    CoreObject(const CoreObject& other);
    // Takes the object's entry out of the reference tracker and out of the live objects.
    ~CoreObject() override;

    // Objects come out of construction with count 0; the first owner takes the first reference.
    void AddRef()
    {
        // A count past its 24 bits would carry into the flag bits.
        DROVMARK_ASSERT(GetReferenceCount() < static_cast<int32_t>(kReferenceCountMask));
        ++mReferenceWord;
    }
    // Drops one reference; the last one destroys the object. Only a holder of a reference may release.
    void Release();
    int32_t GetReferenceCount() const { return static_cast<int32_t>(mReferenceWord & kReferenceCountMask); }
    uint32_t GetReferenceWord() const { return mReferenceWord; }
    // Sets or clears flag bits of the reference word; only bits 24-29 (the derived classes' and the loader's) change.
    void SetReferenceFlags(uint32_t mask, bool on)
    {
        mask &= 0x3f000000u;
        mReferenceWord = on ? (mReferenceWord | mask) : (mReferenceWord & ~mask);
    }

    // Copies the object and, as the policies decide, what it references and its hierarchy children. The result holds
    // the copy of this object first, then the new objects in the order the policies made them. No reference is
    // taken on any of them. This object's class must be creatable.
    virtual Array<CoreObject*> DeepClone(DeepClonePolicy referencePolicy, DeepClonePolicy childPolicy, void* userData);
    // A new object of the same class with the same attribute values and flagged bit, after its MsgCreate; no MsgInit
    // and no reference. Null when the class cannot be created.
    virtual CoreObject* Clone();

    // The class name, unless the class keeps a name of its own.
    virtual String GetName() const;
    // False: a plain object keeps its class name. Named classes override it.
    virtual bool SetName(const String& name);
    virtual bool HasOwnName() const;
    // Objects loaded from files, and named objects made at run time, are flagged: references to them name them by
    // their name (and file).
    virtual bool IsFlagged() const;
    virtual void SetFlagged(bool flagged);

    // Every reference to the old object held in this object's attributes points to the new one afterwards.
    virtual void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject);
    // Appends the objects this object's attributes reference.
    virtual void CollectReferences(Array<CoreObject*>& objects);

    // The object's hierarchy links, or null when its class takes no part in a hierarchy.
    virtual HierarchyLinks* GetHierarchyLinks();

    // Told by an object database when the object enters and leaves it.
    virtual void OnAddedToDatabase(ObjectDatabase* database);
    virtual void OnRemovedFromDatabase(ObjectDatabase* database);

    // Calls the receiver's handler for the message's exact class; false when its class has none.
    bool SendMessage(MsgBase& message);
    static MessageHandler FindHandler(const CoreObject* receiver, const MsgBase& message);

    // The MsgCreate handler: gives the object its extra attribute block and its attribute defaults.
    void InitAttributes(MsgCreate& message);
    // The MsgInit handler: writes every attribute with a setter again through it.
    void ApplyAttributes(MsgInit& message);

    // "Name is identifier": bit 30 of the reference word.
    bool IsNameIdentifier() const { return (mReferenceWord & kNameIsIdentifierBit) != 0; }
    void SetNameIsIdentifier(bool on);

    // Hierarchy; every query answers "none" and every change fails for an object without links.
    CoreObject* GetHierarchyParent();
    CoreObject* GetFirstChild();
    CoreObject* GetNextSibling();
    // Makes the object the first child of the new parent (null: no parent). Fails, changing nothing, for an object
    // without links, a parent without links, the object itself or one of its descendants as parent, and when the
    // object is missing from its old parent's child chain.
    bool SetHierarchyParent(CoreObject* parent);
    // Leaves the parent; the children lose their parent and sibling links.
    void DetachFromHierarchy();

    // The script methods "GetAttribute" and "SetAttribute": an attribute by qualified name as text. The text returned
    // stays valid until the next call; an unknown name returns the previous call's text.
    const char* ScriptGetAttribute(const char* name);
    void ScriptSetAttribute(const char* name, const char* text);

    // The accessors of the "Name" attribute: the object's own name, or the empty text for objects named by their
    // class.
    String GetNameAttribute() const;
    void SetNameAttribute(const String& name);

protected:
    uint32_t mReferenceWord = 0;

private:
    // Creation holds a temporary reference that it drops without destroying.
    friend class ClassRegistry;
};

// Flags of the reference word that the object-file loader and the streaming manager read: the object has a
// registered stream location; the object is kept out of streaming ("No streaming").
constexpr uint32_t ObjectFlagStreamed = 0x10000000u;
constexpr uint32_t ObjectFlagNoStreaming = 0x20000000u;

// The text naming an object in a reference: "#file:name" for an object whose file is known, the object's name
// otherwise, the empty text for none. Always true.
bool GetObjectPathName(const CoreObject* object, String& out);
// "#file:name" ("#name" when the file is not known) when useFile is set, otherwise a generated unique name; the empty
// text for no object or an object without own name.
String GetQualifiedReferenceName(const CoreObject* object, bool useFile);
// GetQualifiedReferenceName with the object's flagged bit as the choice.
String MakeObjectReferenceName(const CoreObject* object);
// Takes a reference text apart into the file and the object name: "#levels/l1:Door01" names Door01 in levels/l1, a
// bare name has no file, and a path (on a mounted device, or with a directory) names the file of that whole path and
// its lower-cased last component.
void SplitObjectPath(const String& text, String& file, String& name);
// Finds the object that a reference text names in the current object database, loading its file when needed. False
// when nothing is found; an empty text leaves the output untouched.
[[nodiscard]] bool ResolveObjectReference(const String& text, CoreObject*& object, ClassDescriptor* objectClass);
[[nodiscard]] bool ResolveCoreObjectReference(const String& text, CoreObject*& object);
