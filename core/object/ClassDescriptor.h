#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/containers/String.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ScriptMethodRecord.h"

#include <cstdint>

class AttributeRecord;
class CoreObject;
class SerializableObject;
class MsgBase;
class RuntimeTypeInfoObject;

// The name hash of the empty name: the hash of every class not registered yet. No registered class has it.
constexpr uint32_t kUnregisteredClassHash = 0xbd49d10d;

// A message handler: calls one member function of the receiving class (or of one of its base parts) with the
// message. Generated per handler by DROVMARK_MESSAGE_HANDLER; a virtual member reaches the receiver's override.
using MessageHandler = void (*)(CoreObject* receiver, MsgBase& message);

struct MessageHandlerEntry
{
    uint32_t mMessageHash; // name hash of the message class
    MessageHandler mHandler;
};

// The descriptor of one class: how to create an object of it, its name and its parent. Every registered class owns
// one static descriptor of one of three kinds, each extending the one before: ClassDescriptor (message classes and
// RuntimeTypeInfoObject), SerializableClassDescriptor (class flags and attributes; SerializableObject) and
// CoreClassDescriptor (message handlers and script methods; CoreObject and every class derived from it).
//
// Descriptors are constant-initialised, empty but for their class's init function, and filled the first time the
// class is needed (lazy registration): the init begins the class, which replaces the init by an empty function, and
// runs the class's registration (see ClassRegistration.h), which registers the parent first and copies its tables.
// Whatever needs a class registered calls EnsureRegistered.
class ClassDescriptor
{
public:
    using InitFunction = void (*)();
    using CreateFunction = RuntimeTypeInfoObject* (*)();

    constexpr explicit ClassDescriptor(InitFunction init) : mInit(init), mClassInit(init) {}
    ~ClassDescriptor();

    ClassDescriptor(const ClassDescriptor&) = delete;
    ClassDescriptor& operator=(const ClassDescriptor&) = delete;

    // The init of a class that has begun registering.
    static void EmptyInit();
    // The create function of classes that cannot be created.
    static RuntimeTypeInfoObject* CreateNothing();

    // Registration steps.

    // Stores the create function and the type record, replaces the init by the empty one and clears the current
    // attribute category.
    void BeginClass(CreateFunction create, RttiNode* typeRecord);
    // The same without touching the category (message classes, which register in the middle of other classes).
    void SetCreateFunction(CreateFunction create, RttiNode* typeRecord);
    void SetClassName(const char* name, int32_t objectSize);
    void SetName(const char* name, int32_t objectSize) { SetClassName(name, objectSize); }
    // Sets the parent, registers it if needed and adds its type record as a base at the offset.
    void SetBaseParent(ClassDescriptor* parent, int32_t offset);
    void SetParent(ClassDescriptor* parent, int32_t offset = 0) { SetBaseParent(parent, offset); }
    // A further base: an interface part at its offset inside the class's objects.
    void AddBase(RttiNode* base, int32_t offset);

    // The category that attribute records take when they are made; registration sets it before groups of attributes.
    static const char* GetCurrentCategory();
    static void SetCurrentCategory(const char* category);

    // Lazy registration.
    void Init() { mInit(); }
    // Runs the init, then completes the type record.
    void EnsureRegistered();
    bool IsRegistrationStarted() const { return mTypeRecord != nullptr; }
    // For tests of registration itself: puts the descriptor and its type record back as they were constant-
    // initialised, so that the next use registers the class again. Only for a class no registry lists and no object
    // of which exists; its parents stay registered.
    void ResetRegistration();

    // Queries.

    // True when this class or one of its ancestors has the other's name hash.
    bool IsKindOf(const ClassDescriptor* other) const;
    bool IsKindOfName(const char* name) const;
    // The start value plus the parent steps from this class up to the ancestor; 0x7fffffff when it is no ancestor.
    int32_t GetInheritanceDepth(const ClassDescriptor* ancestor, int32_t start) const;
    // A new object of the class (registering it first if needed), or null when the class cannot be created.
    RuntimeTypeInfoObject* Create()
    {
        if (!IsRegistrationStarted())
        {
            EnsureRegistered();
        }
        return mCreate != nullptr ? mCreate() : nullptr;
    }

    RttiNode* GetRttiNode() const { return mTypeRecord; }
    CreateFunction GetCreateFunction() const { return mCreate; }
    const String& GetName() const { return mNamed ? mName.mText : String::Empty; }
    uint32_t GetNameHash() const { return mNameHash; }
    ClassDescriptor* GetParent() const { return mParent; }
    int32_t GetObjectSize() const { return mObjectSize; }

private:
    // The name is made at registration: a String cannot be constant-initialised.
    union NameStorage
    {
        constexpr NameStorage() : mNone(0) {}
        ~NameStorage() {}
        char mNone;
        String mText;
    };

    RttiNode* mTypeRecord = nullptr;
    InitFunction mInit;
    InitFunction mClassInit; // the class's own init, which mInit holds until registration begins
    CreateFunction mCreate = nullptr;
    NameStorage mName;
    bool mNamed = false;
    ClassDescriptor* mParent = nullptr;
    uint32_t mNameHash = kUnregisteredClassHash;
    int32_t mObjectSize = 0;
};

// The descriptor of SerializableObject classes: class flags and the class's attribute list, sorted by qualified name
// (strcmp order), each entry holding one reference on its record. A class shares its parent's records until it
// changes the default of one, which then gets a copy of its own. Attribute values without a member and without a
// setter live in a block of the object's, laid out by the class.
class SerializableClassDescriptor : public ClassDescriptor
{
public:
    constexpr explicit SerializableClassDescriptor(InitFunction init) : ClassDescriptor(init) {}
    ~SerializableClassDescriptor();

    // As ClassDescriptor::SetParent; a SerializableObject parent's attribute list replaces this class's.
    void SetParent(ClassDescriptor* parent, int32_t offset = 0);

    void SetClassFlags(uint32_t flags) { mClassFlags = flags; }
    // As ClassDescriptor::ResetRegistration; the attribute list and the block layout go too.
    void ResetRegistration();
    uint32_t GetClassFlags() const { return mClassFlags; }

    // Attribute adders. A location is the member's offset plus 1 (AttributeLocation), or 0 for none; each record
    // takes the current category.

    // Inserts the record at its sorted place and takes a reference on it. A record whose qualified name is listed
    // already is listed twice.
    void AddAttribute(AttributeRecord* record);
    // Members of the types FLOA, "INT " and the byte BOOL, without accessors.
    void AddFloatAttribute(int32_t location, const char* name, float defaultValue);
    void AddIntAttribute(int32_t location, const char* name, int32_t defaultValue);
    void AddBoolAttribute(int32_t location, const char* name, bool defaultValue);
    // The bits of the mask in a 32-bit word (location), or behind accessors; text functions may be null.
    void AddBitFlagAttribute(int32_t location, uint32_t mask, uint32_t defaultWord, const char* name,
                             BitFlagAttribute::ParseFunction parse, BitFlagAttribute::PrintFunction print,
                             BitFlagAttribute::Setter setter, BitFlagAttribute::Getter getter);
    // References to objects of class T (ReferenceAttributes.h).
    template <typename T>
    void AddObjectReferenceAttribute(int32_t location, const char* name, AttributeSetter<T*> setter,
                                     AttributeGetter<T*> getter);
    template <typename T>
    void AddResourceReferenceAttribute(int32_t location, const char* name, AttributeSetter<T*> setter,
                                       AttributeGetter<T*> getter);
    template <typename T>
    void AddObjectReferenceListAttribute(int32_t location, const char* name, AttributeSetter<Array<T*>> setter,
                                         AttributeGetter<Array<T*>*> getter);
    template <typename T>
    void AddResourceReferenceListAttribute(int32_t location, const char* name, AttributeSetter<Array<T*>> setter,
                                           AttributeGetter<Array<T*>*> getter);

    // Gives the attribute a new default, first replacing a record shared with the parent by a copy of this class's
    // own. The value must be of the attribute's value type. -1 when the class has no such attribute, else its index.
    int SetAttributeDefault(const char* qualifiedName, const void* value);
    // The same, refused (-1, reported) when the value is not of the attribute's value type.
    template <typename V>
    int SetAttributeDefault(const char* qualifiedName, const V* value)
    {
        AttributeRecord* record = FindAttribute(qualifiedName);
        if (record != nullptr && record->GetValueKey() != AttributeValueKey<V>())
        {
            ReportWrongDefaultType(qualifiedName);
            return -1;
        }
        return SetAttributeDefault(qualifiedName, static_cast<const void*>(value));
    }

    // Lookups by qualified name ("Category.Name"): the first entry of that name, or -1 and null.
    int FindAttributeIndex(const char* qualifiedName) const;
    AttributeRecord* FindAttribute(const char* qualifiedName) const;
    const Array<AttributeRecord*>& GetAttributes() const { return mAttributes; }

    // The extra block: places every block value of the class (once; inherited values keep the parent's places) and
    // gives objects their block, or takes it back, destroying the values of the class that allocated it (whichever
    // class's descriptor frees it). Objects of classes without a block pointer are left alone.
    void ComputeBlockLayout();
    void AllocateExtraBlock(SerializableObject* object);
    void FreeExtraBlock(SerializableObject* object);
    // -1 until the layout is computed.
    int32_t GetExtraBlockSize() const { return mExtraBlockSize; }

    // Every attribute of the object, in list order: set to its default, or copied from the source.
    void ApplyDefaults(SerializableObject* object, int reason);
    void CopyAttributes(SerializableObject* source, SerializableObject* target, int reason);

protected:
    void ReleaseAttributes();

    uint32_t mClassFlags = 0;
    // Each record holds a reference per class that lists it (a subclass shares its parent's until it changes a
    // default), counted by hand through CountedLists.h: the holder count is how a class tells a shared record, and
    // descriptors live in static storage, whose destruction at exit must not release records.
    Array<AttributeRecord*> mAttributes;
    int32_t mExtraBlockSize = -1; // not computed yet

private:
    void ReportWrongDefaultType(const char* qualifiedName) const;
};

// The descriptor of CoreObject classes: the message-handler table (sorted by message hash, unsigned, unique), a
// one-entry lookup cache, and the script-method table (sorted by name, then argument signature).
class CoreClassDescriptor : public SerializableClassDescriptor
{
public:
    constexpr explicit CoreClassDescriptor(InitFunction init) : SerializableClassDescriptor(init) {}
    ~CoreClassDescriptor() = default;

    // As SerializableClassDescriptor::SetParent; a CoreObject parent's handlers and script methods replace this
    // class's, so the class starts with everything its ancestors registered.
    void SetParent(ClassDescriptor* parent, int32_t offset = 0);

    // Registers the message class, then adds the handler or replaces the one for that class.
    void AddMessageHandler(ClassDescriptor* messageClass, MessageHandler handler);
    void RemoveMessageHandler(ClassDescriptor* messageClass);

    // The handler for the message class with this name hash (exact class only), or null.
    MessageHandler FindMessageHandler(uint32_t messageHash)
    {
        return messageHash == mCacheHash ? mCacheHandler : LookUpMessageHandler(messageHash);
    }
    void ResetLookupCache();
    // As ClassDescriptor::ResetRegistration; the handler and script-method tables go too.
    void ResetRegistration();

    // Adds a method, or replaces the one with the same name and argument signature.
    void AddScriptMethod(ScriptMethodInvoker method, const char* name, const char* argumentSignature,
                         const char* resultSignature);

    // Declares that for this message the related class is served before this one (it depends on objects of the
    // related class). All three classes are registered first.
    void RegisterRelation(ClassDescriptor* messageClass, CoreClassDescriptor* relatedClass);
    // The same with the direction given directly: the first class is served before the second.
    static void RegisterRelationImpl(CoreClassDescriptor* first, ClassDescriptor* messageClass,
                                     CoreClassDescriptor* second);

    const Array<MessageHandlerEntry>& GetMessageHandlers() const { return mMessageHandlers; }
    const Array<ScriptMethodRecord>& GetScriptMethods() const { return mScriptMethods; }

private:
    MessageHandler LookUpMessageHandler(uint32_t messageHash);
    // Lower bound of the hash in the handler table.
    int FindHandlerPosition(uint32_t messageHash) const;

    Array<MessageHandlerEntry> mMessageHandlers;
    uint32_t mCacheHash = kUnregisteredClassHash;
    MessageHandler mCacheHandler = nullptr;
    Array<ScriptMethodRecord> mScriptMethods;
};

// Diagnostic text of a signature: "(float, WorldNode, string)" for "fo{WorldNode}s", "()" for "".
String SignatureToText(const char* signature);
