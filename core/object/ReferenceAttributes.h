#pragma once

#include "base/containers/Array.h"
#include "base/containers/RttiNode.h"
#include "base/containers/String.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassDescriptor.h"
#include "core/object/ListAttributes.h"

#include <new>
#include <type_traits>

// The attribute types whose values refer to objects: a single object reference (uncounted), a single resource
// reference (counted: the holder keeps a reference on the object), and lists of either.
//
// T is the referenced class: the member is a T* (a counted single reference's may be its Counted<T>, whose pointer
// the record writes in place) or an Array<T*>, and only objects of class T are stored; an object of
// another class offered by a caller, an object file or a text is refused and reported, and the value stays as it was.
// GetValue and SetValue take a single reference as a CoreObject*, and a list as the address of the object's list (an
// Array<T*>*): a list's getter yields the address of the object's list, its setter receives a list.
class ReferenceAttribute : public AttributeRecord
{
public:
    ClassDescriptor* GetReferencedClass() const override { return mReferencedClass; }
    uint32_t GetBinaryForm() const override { return MakeBinaryForm(4, 4); }
    ReferenceAttribute* GetReferenceAttribute() override { return this; }

    // The references of the value, one by one, and the whole value replaced: what walks over object graphs use
    // without knowing T. A single reference has one entry (null or not).
    virtual int GetReferenceCount(SerializableObject* object) = 0;
    virtual CoreObject* GetReferenceAt(SerializableObject* object, int index) = 0;
    virtual void SetReferences(SerializableObject* object, const Array<CoreObject*>& references, int reason) = 0;

protected:
    ReferenceAttribute(const char* category, const char* name, int32_t location, bool inBlock,
                       ClassDescriptor* referencedClass)
        : AttributeRecord(category, name, location, inBlock), mReferencedClass(referencedClass)
    {
    }
    ReferenceAttribute(const ReferenceAttribute& other) = default;

    // The object named by a reference text, of the referenced class (or any class); false and null when the text is
    // empty or names nothing.
    [[nodiscard]] bool ResolveText(const String& text, CoreObject*& object, bool anyClass) const;
    // The name of the object as references write it (empty for null).
    static void AppendPathName(CoreObject* object, String& text);
    static void AddReferenceTo(CoreObject* object);
    static void ReleaseReferenceTo(CoreObject* object);
    // Reports an object of another class than the referenced one.
    void ReportWrongClass(SerializableObject* owner, CoreObject* object) const;

    ClassDescriptor* mReferencedClass;
};

template <typename T, bool Counted>
class SingleReferenceAttribute final : public ReferenceAttribute
{
public:
    using Getter = AttributeGetter<T*>;
    using Setter = AttributeSetter<T*>;

    SingleReferenceAttribute(const char* category, const char* name, int32_t location, Getter getter, Setter setter)
        : ReferenceAttribute(category, name, location, location == 0 && setter == nullptr, &T::StaticClassDescriptor),
          mGetter(getter), mSetter(setter)
    {
    }

    AttributeRecord* Clone() const override { return new SingleReferenceAttribute(*this); }
    bool ValuesEqual(SerializableObject* a, SerializableObject* b) override { return Read(a) == Read(b); }
    // Resolves the text as a reference to an object of the referenced class and writes the result, null when nothing
    // was found; true when an object was found.
    bool FromText(SerializableObject* object, const String& text, int reason) override
    {
        CoreObject* found = nullptr;
        bool resolved = ResolveText(text, found, false);
        T* typed = resolved ? RttiCast<T>(found) : nullptr;
        if (resolved && typed == nullptr)
        {
            ReportWrongClass(object, found);
            resolved = false;
        }
        Write(object, typed, reason);
        return resolved;
    }
    bool ToText(SerializableObject* object, String& text) override
    {
        text.Clear();
        AppendPathName(object != nullptr ? Read(object) : nullptr, text);
        return true;
    }
    int32_t GetValueSize() const override { return static_cast<int32_t>(sizeof(CoreObject*)); }
    void SetValue(SerializableObject* object, const void* value, int reason) override
    {
        WriteObject(object, *static_cast<CoreObject* const*>(value), reason);
    }
    void GetValue(SerializableObject* object, void* value) override
    {
        *static_cast<CoreObject**>(value) = Read(object);
    }
    void SetToDefault(SerializableObject* object, int reason) override { Write(object, nullptr, reason); }
    void CopyValue(SerializableObject* source, SerializableObject* target, int reason) override
    {
        Write(target, ReadTyped(source), reason);
    }
    uint32_t GetTypeCode() const override { return Counted ? kTypeCodeResourceReference : kTypeCodeObjectReference; }
    void StoreReference(SerializableObject* object, CoreObject* reference, int, int) override
    {
        WriteObject(object, reference, kAttributeReasonDefault);
    }
    void Reapply(SerializableObject* object) override
    {
        if (mSetter != nullptr)
        {
            T* value = ReadTyped(object);
            mSetter(object, value, kAttributeReasonReapply);
        }
    }
    void ReplaceReference(SerializableObject* object, CoreObject* oldObject, CoreObject* newObject) override
    {
        if (Read(object) == oldObject)
        {
            WriteObject(object, newObject, kAttributeReasonChange);
        }
    }
    void CollectReferences(SerializableObject* object, Array<CoreObject*>& list) override
    {
        if (CoreObject* value = Read(object))
        {
            list.Add(value);
        }
    }
    int32_t GetBlockSize() const override { return static_cast<int32_t>(sizeof(T*)); }
    int32_t GetBlockAlignment() const override { return static_cast<int32_t>(alignof(T*)); }
    // The block's counted reference is given back with the block.
    void DestroyInBlock(SerializableObject* object) override
    {
        if (T** stored = static_cast<T**>(GetMemberAddress(object)))
        {
            T* old = *stored;
            *stored = nullptr;
            if constexpr (Counted)
            {
                ReleaseReferenceTo(old);
            }
        }
    }
    void ConstructValue(void* address) const override { new (address) CoreObject*(nullptr); }
    void DestroyValue(void*) const override {}
    const void* GetValueKey() const override { return AttributeValueKey<CoreObject*>(); }

    int GetReferenceCount(SerializableObject*) override { return 1; }
    CoreObject* GetReferenceAt(SerializableObject* object, int index) override
    {
        return index == 0 ? Read(object) : nullptr;
    }
    void SetReferences(SerializableObject* object, const Array<CoreObject*>& references, int reason) override
    {
        WriteObject(object, references.IsEmpty() ? nullptr : references[0], reason);
    }

    Getter GetGetter() const { return mGetter; }
    Setter GetSetter() const { return mSetter; }
    void SetSetter(Setter setter) { mSetter = setter; }

private:
    SingleReferenceAttribute(const SingleReferenceAttribute& other) = default;

    T* ReadTyped(SerializableObject* object) const
    {
        T* value = nullptr;
        if (mGetter != nullptr && object != nullptr)
        {
            mGetter(object, value);
        }
        else if (T* const* stored = static_cast<T* const*>(GetMemberAddress(object)))
        {
            value = *stored;
        }
        return value;
    }
    CoreObject* Read(SerializableObject* object) const { return ReadTyped(object); }
    // Refuses an object that is not a T.
    void WriteObject(SerializableObject* object, CoreObject* value, int reason)
    {
        T* typed = RttiCast<T>(value);
        if (value != nullptr && typed == nullptr)
        {
            ReportWrongClass(object, value);
            return;
        }
        Write(object, typed, reason);
    }
    void Write(SerializableObject* object, T* value, int reason) const
    {
        if (mSetter != nullptr && object != nullptr)
        {
            mSetter(object, value, reason);
            return;
        }
        T** stored = static_cast<T**>(GetMemberAddress(object));
        if (stored == nullptr)
        {
            return;
        }
        if constexpr (Counted)
        {
            T* old = *stored;
            if (old != value)
            {
                AddReferenceTo(value);
                *stored = value;
                ReleaseReferenceTo(old);
            }
        }
        else
        {
            *stored = value;
        }
    }

    Getter mGetter;
    Setter mSetter;
};

template <typename T, bool Counted>
class ReferenceListAttribute final : public ArrayAttribute<ReferenceAttribute, T*>
{
    using Base = ArrayAttribute<ReferenceAttribute, T*>;

public:
    using typename Base::Getter;
    using typename Base::List;
    using typename Base::Setter;

    ReferenceListAttribute(const char* category, const char* name, int32_t location, Getter getter, Setter setter)
        : Base(getter, setter, category, name, location, &T::StaticClassDescriptor)
    {
    }

    AttributeRecord* Clone() const override { return new ReferenceListAttribute(*this); }
    // One reference text per line; every non-empty line is resolved into an entry (null when it names nothing or an
    // object of another class). The new list replaces the old one; true when every line resolved.
    bool FromText(SerializableObject* object, const String& text, int reason) override
    {
        List list;
        bool resolvedAll = true;
        ForEachNonEmptyLine(text,
                            [&](const String& line)
                            {
                                CoreObject* found = nullptr;
                                // Object lists resolve against any class; resource lists against the referenced
                                // class.
                                bool resolved = this->ResolveText(line, found, !Counted);
                                T* typed = resolved ? RttiCast<T>(found) : nullptr;
                                if (resolved && typed == nullptr)
                                {
                                    this->ReportWrongClass(object, found);
                                }
                                list.Add(typed);
                                resolvedAll = resolvedAll && typed != nullptr;
                            });
        this->WriteList(object, list, reason);
        return resolvedAll;
    }
    // Every entry's reference text followed by a line feed.
    bool ToText(SerializableObject* object, String& text) override
    {
        text.Clear();
        const List* list = this->ListOf(object);
        if (list == nullptr)
        {
            return true;
        }
        text.Reserve(10 * list->GetCount());
        for (T* entry : *list)
        {
            ReferenceAttribute::AppendPathName(entry, text);
            text += '\n';
        }
        return true;
    }
    uint32_t GetTypeCode() const override
    {
        return Counted ? kTypeCodeResourceReferenceList : kTypeCodeObjectReferenceList;
    }
    void StoreReference(SerializableObject* object, CoreObject* reference, int index, int count) override
    {
        if (count >= 0)
        {
            this->ResizeList(object, count);
        }
        if (index < 0)
        {
            return;
        }
        List* list = this->ListOf(object);
        if (list == nullptr)
        {
            return;
        }
        if (index >= list->GetCount())
        {
            this->ReportRefusal(object, "a reference beyond the end of the list");
            return;
        }
        T* typed = RttiCast<T>(reference);
        if (reference != nullptr && typed == nullptr)
        {
            this->ReportWrongClass(object, reference);
            return;
        }
        Store((*list)[index], typed);
    }
    // Every entry equal to the old object becomes the new one; the setter then hears of the changed list once.
    void ReplaceReference(SerializableObject* object, CoreObject* oldObject, CoreObject* newObject) override
    {
        List* list = this->ListOf(object);
        if (list == nullptr)
        {
            return;
        }
        T* typed = RttiCast<T>(newObject);
        if (newObject != nullptr && typed == nullptr)
        {
            for (T* entry : *list)
            {
                if (static_cast<CoreObject*>(entry) == oldObject)
                {
                    this->ReportWrongClass(object, newObject);
                    break;
                }
            }
            return;
        }
        bool changed = false;
        for (T*& entry : *list)
        {
            if (static_cast<CoreObject*>(entry) == oldObject && entry != typed)
            {
                Store(entry, typed);
                changed = true;
            }
        }
        if (changed && this->mSetter != nullptr)
        {
            List copy(*list);
            this->mSetter(object, copy, kAttributeReasonReapply);
        }
    }
    void CollectReferences(SerializableObject* object, Array<CoreObject*>& list) override
    {
        if (const List* entries = this->ListOf(object))
        {
            for (T* entry : *entries)
            {
                if (entry != nullptr)
                {
                    list.Add(entry);
                }
            }
        }
    }

    int GetReferenceCount(SerializableObject* object) override
    {
        const List* list = this->ListOf(object);
        return list != nullptr ? list->GetCount() : 0;
    }
    CoreObject* GetReferenceAt(SerializableObject* object, int index) override
    {
        const List* list = this->ListOf(object);
        return list != nullptr && index >= 0 && index < list->GetCount() ? (*list)[index] : nullptr;
    }
    void SetReferences(SerializableObject* object, const Array<CoreObject*>& references, int reason) override
    {
        List list;
        list.Reserve(references.GetCount());
        for (CoreObject* reference : references)
        {
            T* typed = RttiCast<T>(reference);
            if (reference != nullptr && typed == nullptr)
            {
                this->ReportWrongClass(object, reference);
                return;
            }
            list.Add(typed);
        }
        this->WriteList(object, list, reason);
    }

private:
    ReferenceListAttribute(const ReferenceListAttribute& other) = default;

    // Counted entries give their references back when they are dropped (a shorter list, the block's end).
    void ReleaseEntries(List& list, int from) const override
    {
        if constexpr (Counted)
        {
            for (int i = from; i < list.GetCount(); ++i)
            {
                ReferenceAttribute::ReleaseReferenceTo(list[i]);
            }
        }
    }
    static void Store(T*& entry, T* value)
    {
        if constexpr (Counted)
        {
            T* old = entry;
            ReferenceAttribute::AddReferenceTo(value);
            entry = value;
            ReferenceAttribute::ReleaseReferenceTo(old);
        }
        else
        {
            entry = value;
        }
    }
    void StoreList(List& stored, const List& list) const override
    {
        if constexpr (Counted)
        {
            for (T* entry : list)
            {
                ReferenceAttribute::AddReferenceTo(entry);
            }
            List old(std::move(stored));
            stored = list;
            for (T* entry : old)
            {
                ReferenceAttribute::ReleaseReferenceTo(entry);
            }
        }
        else
        {
            stored = list;
        }
    }
};

template <typename T>
using ObjectReferenceAttribute = SingleReferenceAttribute<T, false>;
template <typename T>
using ResourceReferenceAttribute = SingleReferenceAttribute<T, true>;
template <typename T>
using ObjectReferenceListAttribute = ReferenceListAttribute<T, false>;
template <typename T>
using ResourceReferenceListAttribute = ReferenceListAttribute<T, true>;

// The descriptor's reference adders (declared in ClassDescriptor.h).

template <typename T>
void SerializableClassDescriptor::AddObjectReferenceAttribute(int32_t location, const char* name,
                                                              AttributeSetter<T*> setter, AttributeGetter<T*> getter)
{
    AddAttribute(new ObjectReferenceAttribute<T>(GetCurrentCategory(), name, location, getter, setter));
}

template <typename T>
void SerializableClassDescriptor::AddResourceReferenceAttribute(int32_t location, const char* name,
                                                                AttributeSetter<T*> setter, AttributeGetter<T*> getter)
{
    AddAttribute(new ResourceReferenceAttribute<T>(GetCurrentCategory(), name, location, getter, setter));
}

template <typename T>
void SerializableClassDescriptor::AddObjectReferenceListAttribute(int32_t location, const char* name,
                                                                  AttributeSetter<Array<T*>> setter,
                                                                  AttributeGetter<Array<T*>*> getter)
{
    AddAttribute(new ObjectReferenceListAttribute<T>(GetCurrentCategory(), name, location, getter, setter));
}

template <typename T>
void SerializableClassDescriptor::AddResourceReferenceListAttribute(int32_t location, const char* name,
                                                                    AttributeSetter<Array<T*>> setter,
                                                                    AttributeGetter<Array<T*>*> getter)
{
    AddAttribute(new ResourceReferenceListAttribute<T>(GetCurrentCategory(), name, location, getter, setter));
}
