#pragma once

#include "base/containers/RttiNode.h"
#include "core/object/AttributeRegistration.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ScriptMethodRecord.h"

#include <cstdint>
#include <type_traits>

// Registration of a class with the object model, in two places:
//
// In the class body (first, since it ends in private access), the class's static type record and descriptor and the
// four type operations:
//
//     class Soldier : public Actor, public StateObject
//     {
//         DROVMARK_DECLARE_CLASS(Soldier)
//     public:
//         ...
//     };
//
// In the class's source file, once, the class with its parent, followed by the body of its registration function,
// which declares everything else in the order it is to be registered:
//
//     DROVMARK_DEFINE_CLASS(Soldier, Actor)
//     {
//         DROVMARK_BASE(StateObject);
//         DROVMARK_CLASS_FLAGS(0x1);
//         DROVMARK_ATTRIBUTE_CATEGORY("General");
//         DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 1.0f);
//         ... attribute lines (below) ...
//         DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
//         DROVMARK_SCRIPT_METHOD(GetHealth, "", "f");
//         DROVMARK_NAMED_SCRIPT_METHOD("SetTarget", SetTargetObject, "o{Actor}", "");
//         DROVMARK_RELATION(MsgInit, Weapon);
//     }
//
// DROVMARK_DEFINE_ABSTRACT_CLASS is the form for classes that cannot be created (their create function gives null).
// Inside the body `descriptor` is the class's descriptor and `ThisClass` the class, for lines written out by hand.
//
// The type record and the descriptor are constant-initialised, so they exist before any static constructor runs.
// The registration function runs once, the first time the class is needed: when it is created through its
// descriptor, when a handler for it (as a message class) is added, when one of its objects is cast or asked for its
// descriptor, or when the class registry or the message order table takes it. It registers the parent first and
// starts from a copy of the parent's tables, so it sees what the parent registered up to then: relations, which may
// register other classes that derive from this one, belong at the end.
//
// The class's type operations come first in its virtual table: GetRttiNode, Cast, CastConst, GetClassDescriptor
// (the descriptor kind is the one the class's ancestors name as ClassDescriptorType). An object reached through an
// interface part casts from the whole object, since the part's operations are these overrides.

#define DROVMARK_DECLARE_CLASS(Name) DROVMARK_CLASS_MEMBERS(Name, , override)

// The root of the registered classes (RuntimeTypeInfoObject) declares the operations.
#define DROVMARK_DECLARE_ROOT_CLASS(Name) DROVMARK_CLASS_MEMBERS(Name, virtual, )

#define DROVMARK_CLASS_MEMBERS(Name, Virtual, Override)                                                                \
public:                                                                                                                \
    using ThisClass = Name;                                                                                            \
    static RttiNode StaticRttiNode;                                                                                    \
    static ClassDescriptorType StaticClassDescriptor;                                                                  \
    static void EnsureClassRegistered()                                                                                \
    {                                                                                                                  \
        if (StaticRttiNode.IsLazyInitPending())                                                                        \
        {                                                                                                              \
            StaticClassDescriptor.EnsureRegistered();                                                                  \
        }                                                                                                              \
    }                                                                                                                  \
    Virtual RttiNode* GetRttiNode() const Override                                                                     \
    {                                                                                                                  \
        EnsureClassRegistered();                                                                                       \
        return &StaticRttiNode;                                                                                        \
    }                                                                                                                  \
    Virtual void* Cast(const RttiNode* target) Override                                                                \
    {                                                                                                                  \
        EnsureClassRegistered();                                                                                       \
        return StaticRttiNode.Cast(this, target);                                                                      \
    }                                                                                                                  \
    Virtual const void* CastConst(const RttiNode* target) const Override                                               \
    {                                                                                                                  \
        EnsureClassRegistered();                                                                                       \
        return StaticRttiNode.CastConst(this, target);                                                                 \
    }                                                                                                                  \
    Virtual ClassDescriptorType* GetClassDescriptor() const Override                                                   \
    {                                                                                                                  \
        EnsureClassRegistered();                                                                                       \
        return &StaticClassDescriptor;                                                                                 \
    }                                                                                                                  \
    static void InitClass();                                                                                           \
    static void RegisterClassMembers(ClassDescriptorType& descriptor);                                                 \
                                                                                                                       \
private:

#define DROVMARK_DEFINE_CLASS(Name, Parent)                                                                            \
    DROVMARK_DEFINE_CLASS_WITH(Name, Parent, false, ([]() -> RuntimeTypeInfoObject* { return new Name(); }))

#define DROVMARK_DEFINE_ABSTRACT_CLASS(Name, Parent)                                                                   \
    DROVMARK_DEFINE_CLASS_WITH(Name, Parent, true, &ClassDescriptor::CreateNothing)

// The general form: the parent (void for the root), the type record's abstract flag and the create function.
#define DROVMARK_DEFINE_CLASS_WITH(Name, Parent, IsAbstract, Create)                                                   \
    constinit RttiNode Name::StaticRttiNode(#Name, static_cast<int32_t>(sizeof(Name)), IsAbstract,                     \
                                            &RttiNode::EmptyLazyInit);                                                 \
    constinit Name::ClassDescriptorType Name::StaticClassDescriptor(&Name::InitClass);                                 \
    void Name::InitClass()                                                                                             \
    {                                                                                                                  \
        RunClassRegistration<Name, Parent>(Create);                                                                    \
    }                                                                                                                  \
    void Name::RegisterClassMembers([[maybe_unused]] Name::ClassDescriptorType& descriptor)

// Lines of the registration function.

// An interface part (a class with a type record) at its offset inside the class's objects.
#define DROVMARK_BASE(Interface) AddClassBase<ThisClass, Interface>(descriptor)

#define DROVMARK_CLASS_FLAGS(Flags) descriptor.SetClassFlags(Flags)

// The category of the attributes that follow.
#define DROVMARK_ATTRIBUTE_CATEGORY(Category) ClassDescriptor::SetCurrentCategory(Category)

// Attributes, one line each, in the current category. Names are the property names ("Radius"); the class's list
// sorts them by qualified name ("General.Radius").
//
// Members of the three plain kinds, without accessors:
//
//     DROVMARK_FLOAT_ATTRIBUTE("Radius", mRadius, 1.0f);
//     DROVMARK_INT_ATTRIBUTE("Count", mCount, 0);
//     DROVMARK_BOOL_ATTRIBUTE("No streaming", mNoStreaming, false);
//
// Every other attribute names where its value is stored: DROVMARK_MEMBER(mMember); DROVMARK_ACCESSORS(Get, Set),
// DROVMARK_GETTER(Get) or DROVMARK_SETTER(Set), member functions (see AttributeRegistration.h for their forms; a
// setter takes the value and the reason); DROVMARK_MEMBER_SETTER(mMember, Set), read from the member and written
// through the setter; or DROVMARK_IN_BLOCK, the object's extra block. A value type (AttributeTypes.h) with its default:
//
//     DROVMARK_ATTRIBUTE(ColourAttribute, "Color", DROVMARK_MEMBER(mColour), Colour(255, 255, 255));
//     DROVMARK_ATTRIBUTE(FloatAttribute, "Angle", DROVMARK_ACCESSORS(GetAngleDegrees, SetAngleDegrees), 0.0f);
//     DROVMARK_ATTRIBUTE(StringAttribute, "Comment", DROVMARK_IN_BLOCK, String());
//
// A bit flag (the bits of the mask in a uint32_t word), optionally with its own text functions; an enumeration (an
// int32_t) with its four-letter code and its class's text functions; references to objects of a class, single or
// lists (T* or Array<T*>), uncounted for objects, counted for resources:
//
//     DROVMARK_BIT_FLAG_ATTRIBUTE("Visible", DROVMARK_MEMBER(mFlags), 0x1, 0x1);
//     DROVMARK_BIT_FLAG_TEXT_ATTRIBUTE("Mode", DROVMARK_MEMBER(mFlags), 0x30, 0x0, ParseMode, PrintMode);
//     DROVMARK_ENUM_ATTRIBUTE("SortMode", DROVMARK_MEMBER(mSortMode), "SRTM", 0, ParseSortMode, PrintSortMode);
//     DROVMARK_ENUM_TABLE_ATTRIBUTE("PingFilter", DROVMARK_MEMBER(mPingFilter), "EPGF", 1, kPingFilterTable);
//     DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Target", WorldNode, DROVMARK_MEMBER(mTarget));
//     DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Font", Font, DROVMARK_MEMBER(mFont));
//     DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE("Event Receivers", CoreObject, DROVMARK_MEMBER(mReceivers));
//     DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE("Styles", TypefaceStyle, DROVMARK_ACCESSORS(GetStyles, SetStyles));
//
// A list held by value (an Array<E>, ListAttributes.h): of plain values, by its type; of records, by the record class
// (a CoreStruct) and the record's width in object files:
//
//     DROVMARK_LIST_ATTRIBUTE(FloatListAttribute, "LOD Info", DROVMARK_MEMBER(mLodInfo));
//     DROVMARK_RECORD_ARRAY_ATTRIBUTE("Instances", Instance, 96, DROVMARK_MEMBER(mInstances));
//
// A new default for an inherited attribute, by qualified name, of the attribute's value type exactly:
//
//     DROVMARK_ATTRIBUTE_DEFAULT("General.Radius", 2.0f);
#define DROVMARK_FLOAT_ATTRIBUTE(Name, Member, Default)                                                                \
    descriptor.AddFloatAttribute(AttributeStorage<&ThisClass::Member, nullptr, nullptr>::Location<ThisClass, float>(), \
                                 Name, Default)
#define DROVMARK_INT_ATTRIBUTE(Name, Member, Default)                                                                  \
    descriptor.AddIntAttribute(AttributeStorage<&ThisClass::Member, nullptr, nullptr>::Location<ThisClass, int32_t>(), \
                               Name, Default)
#define DROVMARK_BOOL_ATTRIBUTE(Name, Member, Default)                                                                 \
    descriptor.AddBoolAttribute(AttributeStorage<&ThisClass::Member, nullptr, nullptr>::Location<ThisClass, bool>(),   \
                                Name, Default)

#define DROVMARK_MEMBER(Member) AttributeStorage<&ThisClass::Member, nullptr, nullptr>()
#define DROVMARK_ACCESSORS(Getter, Setter) AttributeStorage<nullptr, &ThisClass::Getter, &ThisClass::Setter>()
#define DROVMARK_GETTER(Getter) AttributeStorage<nullptr, &ThisClass::Getter, nullptr>()
#define DROVMARK_SETTER(Setter) AttributeStorage<nullptr, nullptr, &ThisClass::Setter>()
#define DROVMARK_MEMBER_SETTER(Member, Setter) AttributeStorage<&ThisClass::Member, nullptr, &ThisClass::Setter>()
#define DROVMARK_IN_BLOCK AttributeStorage<nullptr, nullptr, nullptr>()

#define DROVMARK_ATTRIBUTE(Type, Name, Storage, Default)                                                               \
    AddValueAttribute<ThisClass, Type>(descriptor, Name, Storage, Default)
#define DROVMARK_ENUM_ATTRIBUTE(Name, Storage, TypeCode, Default, Parse, Print)                                        \
    AddEnumerationAttribute<ThisClass>(descriptor, Name, Storage, MakeTypeCode(TypeCode), Default, Parse, Print)
#define DROVMARK_ENUM_TABLE_ATTRIBUTE(Name, Storage, TypeCode, Default, Table)                                         \
    AddEnumerationAttribute<ThisClass>(descriptor, Name, Storage, MakeTypeCode(TypeCode), Default, Table)
#define DROVMARK_BIT_FLAG_ATTRIBUTE(Name, Storage, Mask, DefaultWord)                                                  \
    AddBitFlagAttribute<ThisClass>(descriptor, Name, Storage, Mask, DefaultWord, nullptr, nullptr)
#define DROVMARK_BIT_FLAG_TEXT_ATTRIBUTE(Name, Storage, Mask, DefaultWord, Parse, Print)                               \
    AddBitFlagAttribute<ThisClass>(descriptor, Name, Storage, Mask, DefaultWord, Parse, Print)
#define DROVMARK_OBJECT_REFERENCE_ATTRIBUTE(Name, Class, Storage)                                                      \
    AddReferenceAttribute<ThisClass, Class, ReferenceKind::Object>(descriptor, Name, Storage)
#define DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE(Name, Class, Storage)                                                    \
    AddReferenceAttribute<ThisClass, Class, ReferenceKind::Resource>(descriptor, Name, Storage)
#define DROVMARK_OBJECT_REFERENCE_LIST_ATTRIBUTE(Name, Class, Storage)                                                 \
    AddReferenceAttribute<ThisClass, Class, ReferenceKind::ObjectList>(descriptor, Name, Storage)
#define DROVMARK_RESOURCE_REFERENCE_LIST_ATTRIBUTE(Name, Class, Storage)                                               \
    AddReferenceAttribute<ThisClass, Class, ReferenceKind::ResourceList>(descriptor, Name, Storage)
#define DROVMARK_LIST_ATTRIBUTE(Type, Name, Storage) AddListAttribute<ThisClass, Type>(descriptor, Name, Storage)
#define DROVMARK_RECORD_ARRAY_ATTRIBUTE(Name, Record, FileWidth, Storage)                                              \
    AddListAttribute<ThisClass, RecordArrayAttribute<Record, FileWidth>>(descriptor, Name, Storage)

#define DROVMARK_ATTRIBUTE_DEFAULT(QualifiedName, Value)                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        const auto drovmarkDefault = (Value);                                                                          \
        descriptor.SetAttributeDefault(QualifiedName, &drovmarkDefault);                                               \
    } while (false)

// The member function that handles messages of exactly that class; it takes the message by reference (to that class
// or one of its bases).
#define DROVMARK_MESSAGE_HANDLER(Message, Method)                                                                      \
    descriptor.AddMessageHandler(&Message::StaticClassDescriptor,                                                      \
                                 &InvokeMessageHandler<ThisClass, Message, &ThisClass::Method>)

// A script-callable member function under its own name, or under another one; the signatures must be string
// literals, and are checked against the function's parameter and result types (ScriptMethodRecord.h).
#define DROVMARK_SCRIPT_METHOD(Method, Arguments, Result)                                                              \
    DROVMARK_NAMED_SCRIPT_METHOD(#Method, Method, Arguments, Result)

#define DROVMARK_NAMED_SCRIPT_METHOD(Name, Method, Arguments, Result)                                                  \
    static_assert(ScriptArgumentsFit<decltype(&ThisClass::Method)>(Arguments),                                         \
                  "the argument signature \"" Arguments "\" does not fit the parameters of " #Method);                 \
    static_assert(ScriptResultFits<decltype(&ThisClass::Method)>(Result),                                              \
                  "the result signature \"" Result "\" does not fit the result of " #Method);                          \
    descriptor.AddScriptMethod(&InvokeScriptMethod<ThisClass, &ThisClass::Method>, Name, Arguments, Result)

// For this message, objects of the related class are served before objects of this class.
#define DROVMARK_RELATION(Message, Related)                                                                            \
    descriptor.RegisterRelation(&Message::StaticClassDescriptor, &Related::StaticClassDescriptor)

// For this message, objects of this class are served before objects of the other class.
#define DROVMARK_RELATION_BEFORE(Message, Other)                                                                       \
    CoreClassDescriptor::RegisterRelationImpl(&descriptor, &Message::StaticClassDescriptor,                            \
                                              &Other::StaticClassDescriptor)

// The steps every registration begins with: the create function and type record, the name and size, the parent at
// the offset of its part. Message classes (plain descriptors) register in the middle of other classes' registration
// and so leave the attribute category alone; every class restores the category of the class whose registration
// reached it.
template <typename Name, typename Parent>
void RunClassRegistration(ClassDescriptor::CreateFunction create)
{
    static_assert(std::is_same_v<typename Name::ThisClass, Name>, "the class body lacks DROVMARK_DECLARE_CLASS");
    auto& descriptor = Name::StaticClassDescriptor;
    const char* outerCategory = ClassDescriptor::GetCurrentCategory();
    if constexpr (std::is_same_v<typename Name::ClassDescriptorType, ClassDescriptor>)
    {
        descriptor.SetCreateFunction(create, &Name::StaticRttiNode);
    }
    else
    {
        descriptor.BeginClass(create, &Name::StaticRttiNode);
    }
    descriptor.SetClassName(Name::StaticRttiNode.GetName(), static_cast<int32_t>(sizeof(Name)));
    if constexpr (!std::is_void_v<Parent>)
    {
        static_assert(std::is_base_of_v<Parent, Name>, "the parent is not a base of the class");
        descriptor.SetParent(&Parent::StaticClassDescriptor, BaseOffset<Name, Parent>());
    }
    Name::RegisterClassMembers(descriptor);
    ClassDescriptor::SetCurrentCategory(outerCategory);
}

template <typename C, typename Base>
void AddClassBase(ClassDescriptor& descriptor)
{
    // A base that is a registered class itself gets its bases from its registration, which runs first.
    if constexpr (requires { Base::EnsureClassRegistered(); })
    {
        Base::EnsureClassRegistered();
    }
    descriptor.AddBase(&Base::StaticRttiNode, BaseOffset<C, Base>());
}

template <typename C, typename M, auto Method>
void InvokeMessageHandler(CoreObject* receiver, MsgBase& message)
{
    static_assert(std::is_invocable_v<decltype(Method), C&, M&>, "a message handler takes the message by reference");
    (static_cast<C*>(receiver)->*Method)(static_cast<M&>(message));
}
