#pragma once

#include "base/containers/Counted.h"
#include "base/containers/RttiNode.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ListAttributes.h"
#include "core/object/ReferenceAttributes.h"

#include <cstdint>
#include <type_traits>

class SerializableObject;

// What the attribute lines of a registration body (ClassRegistration.h) expand to: where a value is stored, the
// accessor thunks generated from member functions, and the helpers that make and add the records.

// The location of a data member (of the class or of a base part) in an attribute record: its byte offset from the
// object's SerializableObject part, plus 1.
template <typename C, typename T, typename Owner>
int32_t AttributeLocation(T Owner::*member)
{
    static_assert(std::is_base_of_v<SerializableObject, C>, "attributes belong to SerializableObject classes");
    return MemberOffset<C>(member) - BaseOffset<C, SerializableObject>() + 1;
}

template <typename M>
struct MemberPointerParts;
template <typename T, typename Owner>
struct MemberPointerParts<T Owner::*>
{
    using Value = T;
};

// A getter of class C that yields a value of type V: `V Get() const`, `void Get(V& value) const` or
// `void Get(V* value) const`; for a list (V = Array<T*>*) also `Array<T*>& Get()`.
template <typename C, typename V, auto Getter>
void InvokeAttributeGetter(SerializableObject* object, V& value)
{
    using G = decltype(Getter);
    C* self = static_cast<C*>(object);
    if constexpr (std::is_invocable_v<G, C*, V&>)
    {
        (self->*Getter)(value);
    }
    else if constexpr (std::is_invocable_v<G, C*, V*>)
    {
        (self->*Getter)(&value);
    }
    else if constexpr (std::is_pointer_v<V> && std::is_invocable_r_v<std::remove_pointer_t<V>&, G, C*>)
    {
        value = &(self->*Getter)();
    }
    else
    {
        static_assert(std::is_invocable_r_v<V, G, C*>, "the getter does not yield a value of the attribute's type");
        value = (self->*Getter)();
    }
}

// A setter of class C that takes a value of type V and the reason: `Set(const V& value, int reason)`,
// `Set(V value, int reason)`, `Set(const V* value, int reason)`, or without the reason.
template <typename C, typename V, auto Setter>
void InvokeAttributeSetter(SerializableObject* object, const V& value, int reason)
{
    using S = decltype(Setter);
    C* self = static_cast<C*>(object);
    if constexpr (std::is_invocable_v<S, C*, const V&, int>)
    {
        (self->*Setter)(value, reason);
    }
    else if constexpr (std::is_invocable_v<S, C*, const V*, int>)
    {
        (self->*Setter)(&value, reason);
    }
    else
    {
        static_assert(std::is_invocable_v<S, C*, const V&>, "the setter does not take a value of the attribute's type");
        (self->*Setter)(value);
    }
}

// Where a value is stored, as the registration lines name it (DROVMARK_MEMBER, DROVMARK_ACCESSORS, ...). For an
// attribute of class C whose accessors see values of type V (StorageV for the member: the word of a bit flag, the list
// of a list reference), each gives the record's location, getter and setter.
template <auto Member, auto Getter, auto Setter>
struct AttributeStorage
{
    // HeldV is a second member type that stores the same value (the handle of a counted reference).
    template <typename C, typename StorageV, typename HeldV = StorageV>
    static int32_t Location()
    {
        if constexpr (std::is_same_v<decltype(Member), std::nullptr_t>)
        {
            return 0;
        }
        else
        {
            using Value = typename MemberPointerParts<decltype(Member)>::Value;
            static_assert(std::is_same_v<Value, StorageV> || std::is_same_v<Value, HeldV>,
                          "the member is not of the attribute's value type");
            return AttributeLocation<C>(Member);
        }
    }
    template <typename C, typename V>
    static AttributeGetter<V> GetGetter()
    {
        if constexpr (std::is_same_v<decltype(Getter), std::nullptr_t>)
        {
            return nullptr;
        }
        else
        {
            return &InvokeAttributeGetter<C, V, Getter>;
        }
    }
    template <typename C, typename V>
    static AttributeSetter<V> GetSetter()
    {
        if constexpr (std::is_same_v<decltype(Setter), std::nullptr_t>)
        {
            return nullptr;
        }
        else
        {
            return &InvokeAttributeSetter<C, V, Setter>;
        }
    }
};

// A value type (TypedAttribute, a structure value) with its default.
template <typename C, typename Attribute, typename Storage>
void AddValueAttribute(SerializableClassDescriptor& descriptor, const char* name, Storage,
                       const typename Attribute::ValueType& defaultValue)
{
    using V = typename Attribute::ValueType;
    descriptor.AddAttribute(new Attribute(ClassDescriptor::GetCurrentCategory(), name,
                                          Storage::template Location<C, V>(), defaultValue,
                                          Storage::template GetGetter<C, V>(), Storage::template GetSetter<C, V>()));
}

template <typename C, typename Storage>
void AddEnumerationAttribute(SerializableClassDescriptor& descriptor, const char* name, Storage, uint32_t typeCode,
                             int32_t defaultValue, EnumerationAttribute::ParseFunction parse,
                             EnumerationAttribute::PrintFunction print)
{
    descriptor.AddAttribute(new EnumerationAttribute(
        ClassDescriptor::GetCurrentCategory(), name, Storage::template Location<C, int32_t>(), typeCode, defaultValue,
        parse, print, Storage::template GetGetter<C, int32_t>(), Storage::template GetSetter<C, int32_t>()));
}

template <typename C, typename Storage>
void AddEnumerationAttribute(SerializableClassDescriptor& descriptor, const char* name, Storage, uint32_t typeCode,
                             int32_t defaultValue, const EnumNameTable& table)
{
    descriptor.AddAttribute(new EnumerationAttribute(
        ClassDescriptor::GetCurrentCategory(), name, Storage::template Location<C, int32_t>(), typeCode, defaultValue,
        table, Storage::template GetGetter<C, int32_t>(), Storage::template GetSetter<C, int32_t>()));
}

template <typename C, typename Storage>
void AddBitFlagAttribute(SerializableClassDescriptor& descriptor, const char* name, Storage, uint32_t mask,
                         uint32_t defaultWord, BitFlagAttribute::ParseFunction parse,
                         BitFlagAttribute::PrintFunction print)
{
    descriptor.AddBitFlagAttribute(Storage::template Location<C, uint32_t>(), mask, defaultWord, name, parse, print,
                                   Storage::template GetSetter<C, uint32_t>(),
                                   Storage::template GetGetter<C, uint32_t>());
}

enum class ReferenceKind
{
    Object,
    Resource,
    ObjectList,
    ResourceList,
};

template <typename C, typename T, ReferenceKind Kind, typename Storage>
void AddReferenceAttribute(SerializableClassDescriptor& descriptor, const char* name, Storage)
{
    static_assert(std::is_base_of_v<CoreObject, T>, "references refer to CoreObject classes");
    if constexpr (Kind == ReferenceKind::Object || Kind == ReferenceKind::Resource)
    {
        // A counted reference's member may be its handle: the record writes the handle's one pointer in place (a
        // standard-layout class shares its address with its first member), adding the new object's reference and
        // giving back the old one's exactly as the handle would, and the handle gives the last one back with the
        // object. An uncounted reference never is one, as the record would not count what the handle releases.
        static_assert(std::is_standard_layout_v<Counted<T>> && sizeof(Counted<T>) == sizeof(T*));
        using HeldV = std::conditional_t<Kind == ReferenceKind::Resource, Counted<T>, T*>;
        int32_t location = Storage::template Location<C, T*, HeldV>();
        AttributeSetter<T*> setter = Storage::template GetSetter<C, T*>();
        AttributeGetter<T*> getter = Storage::template GetGetter<C, T*>();
        if constexpr (Kind == ReferenceKind::Object)
        {
            descriptor.AddObjectReferenceAttribute<T>(location, name, setter, getter);
        }
        else
        {
            descriptor.AddResourceReferenceAttribute<T>(location, name, setter, getter);
        }
    }
    else
    {
        int32_t location = Storage::template Location<C, Array<T*>>();
        AttributeSetter<Array<T*>> setter = Storage::template GetSetter<C, Array<T*>>();
        AttributeGetter<Array<T*>*> getter = Storage::template GetGetter<C, Array<T*>*>();
        if constexpr (Kind == ReferenceKind::ObjectList)
        {
            descriptor.AddObjectReferenceListAttribute<T>(location, name, setter, getter);
        }
        else
        {
            descriptor.AddResourceReferenceListAttribute<T>(location, name, setter, getter);
        }
    }
}

// A list held by value (ListAttributes.h): the member is the Array of its elements.
template <typename C, typename Attribute, typename Storage>
void AddListAttribute(SerializableClassDescriptor& descriptor, const char* name, Storage)
{
    using List = typename Attribute::List;
    descriptor.AddAttribute(
        new Attribute(ClassDescriptor::GetCurrentCategory(), name, Storage::template Location<C, List>(),
                      Storage::template GetGetter<C, List*>(), Storage::template GetSetter<C, List>()));
}
