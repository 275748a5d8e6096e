#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "core/object/AttributeRecord.h"
#include "core/object/AttributeTypes.h"
#include "core/object/CoreStruct.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

// The attribute types whose value is a list held by value in an Array<E> of the object: lists of plain values (code
// of the element type with the list bit, the element's object-file form as size word: FloatListAttribute,
// IntListAttribute, UIntListAttribute, UInt8ListAttribute, Vector2ListAttribute, MatrixListAttribute), lists of texts
// (StringListAttribute, kept in files as one text) and lists of records (RecordArrayAttribute: structures that read
// their own fields from object files and may hold object references; code 0xC34F52C5, size word 0x10000000 plus the
// record's width in files).
//
// Values pass as for the reference lists: GetValue gives the address of the object's list (an Array<E>*), SetValue
// takes the address of such an address; a getter yields the address of the object's list, a setter receives a list
// and the reason. A list has no default but the empty list and never equals its default. Written into storage, a list
// makes the stored one an exact copy of it (capacity = count); the stored list offered to itself is left alone, while
// a setter is called with whatever list it is offered. The text of a list is one line per element, each followed by a
// line feed; reading a text skips empty lines and refuses the whole text when one line does not convert.
//
// Lists of records pass ReplaceReferences and CollectReferences on to every element, and tell the setter of a
// replacement; a record converts to and from its line of text through its own FromText and ToText.

// The elements of a list: a value type's traits (AttributeTypes.h), with the list bit on the code and the element's
// object-file form as the size word. Object files hold plain elements as they lie in memory, so a plain value type
// must be exactly its object-file width; structures read themselves, in whatever width they have here.
template <typename ValueTraits>
struct ListTraits
{
    using ElementType = typename ValueTraits::ValueType;
    static constexpr uint32_t kTypeCode = ValueTraits::kTypeCode | kTypeCodeListBit;
    static constexpr uint32_t kBinaryForm = ValueTraits::kBinaryForm;
    static_assert(std::is_base_of_v<CoreStruct, ElementType> ||
                      (kBinaryForm != kBinaryFormText && std::is_trivially_copyable_v<ElementType> &&
                       sizeof(ElementType) == (kBinaryForm & 0x0fffffffu)),
                  "the elements of a plain list are copied from object files as they lie");
    [[nodiscard]] static bool Parse(const String& text, ElementType& element)
    {
        return ValueTraits::Parse(text, element);
    }
    static bool Print(const ElementType& element, String& text) { return ValueTraits::Print(element, text); }
};

// The part common to the attribute types whose value is an Array<E> that the object holds (a member, the extra block,
// or a getter's): how the list is found, passed, compared, re-applied and kept in the block. Base is the record kind
// the type derives from (AttributeRecord, or ReferenceAttribute for the lists of references); the type itself writes
// whole lists and converts them.
template <typename Base, typename E>
class ArrayAttribute : public Base
{
public:
    using Element = E;
    using List = Array<E>;
    // The getter yields the address of the object's list; the setter receives a list.
    using Getter = AttributeGetter<List*>;
    using Setter = AttributeSetter<List>;

    bool ValuesEqual(SerializableObject* a, SerializableObject* b) override
    {
        const List* listA = ListOf(a);
        const List* listB = ListOf(b);
        int countA = listA != nullptr ? listA->GetCount() : 0;
        int countB = listB != nullptr ? listB->GetCount() : 0;
        if (countA != countB)
        {
            return false;
        }
        for (int i = 0; i < countA; ++i)
        {
            if (!AttributeValuesEqual((*listA)[i], (*listB)[i]))
            {
                return false;
            }
        }
        return true;
    }
    int32_t GetValueSize() const override { return static_cast<int32_t>(sizeof(List*)); }
    void SetValue(SerializableObject* object, const void* value, int reason) override
    {
        const List* list = *static_cast<const List* const*>(value);
        WriteList(object, list != nullptr ? *list : List(), reason);
    }
    void GetValue(SerializableObject* object, void* value) override { *static_cast<List**>(value) = ListOf(object); }
    void SetToDefault(SerializableObject* object, int reason) override { WriteList(object, List(), reason); }
    void CopyValue(SerializableObject* source, SerializableObject* target, int reason) override
    {
        const List* list = ListOf(source);
        WriteList(target, list != nullptr ? *list : List(), reason);
    }
    // The setter gets a copy: it may well empty the object's list before filling it.
    void Reapply(SerializableObject* object) override
    {
        if (mSetter != nullptr)
        {
            if (const List* list = ListOf(object))
            {
                List copy(*list);
                mSetter(object, copy, kAttributeReasonReapply);
            }
        }
    }
    // New elements are zero (plain values), null (references) or default-constructed (records); shrinking keeps the
    // buffer.
    void ResizeList(SerializableObject* object, int count) override
    {
        List* list = ListOf(object);
        if (list == nullptr)
        {
            return;
        }
        if (count < 0)
        {
            this->ReportRefusal(object, "a list cannot have a negative length");
            return;
        }
        if (count < list->GetCount())
        {
            ReleaseEntries(*list, count);
        }
        list->Resize(count);
    }
    int32_t GetBlockSize() const override { return static_cast<int32_t>(sizeof(List)); }
    int32_t GetBlockAlignment() const override { return static_cast<int32_t>(alignof(List)); }
    void* ConstructInBlock(SerializableObject* object) override
    {
        void* address = this->GetMemberAddress(object);
        if (address != nullptr)
        {
            new (address) List();
        }
        return address;
    }
    void DestroyInBlock(SerializableObject* object) override
    {
        if (List* list = static_cast<List*>(this->GetMemberAddress(object)))
        {
            ReleaseEntries(*list, 0);
            list->~List();
        }
    }
    void ConstructValue(void* address) const override { new (address) List*(nullptr); }
    void DestroyValue(void*) const override {}
    const void* GetValueKey() const override { return AttributeValueKey<List*>(); }

    Getter GetGetter() const { return mGetter; }
    Setter GetSetter() const { return mSetter; }
    void SetSetter(Setter setter) { mSetter = setter; }

protected:
    // The value is kept in the object's extra block when it has neither a member (location 0) nor a setter.
    template <typename... BaseArguments>
    ArrayAttribute(Getter getter, Setter setter, const char* category, const char* name, int32_t location,
                   BaseArguments... baseArguments)
        : Base(category, name, location, location == 0 && setter == nullptr, baseArguments...), mGetter(getter),
          mSetter(setter)
    {
    }
    ArrayAttribute(const ArrayAttribute& other) = default;

    // The whole list written into the object: through the setter, else into the storage, which the stored list offered
    // to itself leaves alone.
    void WriteList(SerializableObject* object, const List& list, int reason) const
    {
        if (mSetter != nullptr && object != nullptr)
        {
            mSetter(object, list, reason);
            return;
        }
        List* stored = static_cast<List*>(this->GetMemberAddress(object));
        if (stored != nullptr && stored != &list)
        {
            StoreList(*stored, list);
        }
    }
    // The stored list made a copy of another.
    virtual void StoreList(List& stored, const List& list) const = 0;
    // Gives back what the entries from `from` on hold beyond themselves, before they go; nothing for most lists.
    virtual void ReleaseEntries(List&, int) const {}

    // The object's list: the getter's, else the storage's.
    List* ListOf(SerializableObject* object) const
    {
        if (mGetter != nullptr && object != nullptr)
        {
            List* list = nullptr;
            mGetter(object, list);
            return list;
        }
        return static_cast<List*>(this->GetMemberAddress(object));
    }

    Getter mGetter;
    Setter mSetter;
};

template <typename Traits>
class ListAttribute final : public ArrayAttribute<AttributeRecord, typename Traits::ElementType>
{
    using Base = ArrayAttribute<AttributeRecord, typename Traits::ElementType>;

public:
    using typename Base::Element;
    using typename Base::Getter;
    using typename Base::List;
    using typename Base::Setter;

    static constexpr bool kRecords = std::is_base_of_v<CoreStruct, Element>;
    // The growth of SetElement (n + n/8 + 2) must stay an int.
    static constexpr int kMaxCount = (0x7fffffff - 2) / 9 * 8;

    ListAttribute(const char* category, const char* name, int32_t location, Getter getter, Setter setter)
        : Base(getter, setter, category, name, location)
    {
    }

    AttributeRecord* Clone() const override { return new ListAttribute(*this); }
    bool FromText(SerializableObject* object, const String& text, int reason) override
    {
        List list;
        list.Reserve(text.GetLength() / kTextPerElement + 1);
        bool convertedAll = true;
        ForEachNonEmptyLine(text,
                            [&](const String& line)
                            {
                                list.Add(Element());
                                convertedAll = Traits::Parse(line, list.GetLast()) && convertedAll;
                            });
        if (!convertedAll)
        {
            return false;
        }
        this->WriteList(object, list, reason);
        return true;
    }
    // Without an object there is no value to write: the text stays as it was.
    bool ToText(SerializableObject* object, String& text) override
    {
        if (object == nullptr)
        {
            return false;
        }
        text.Clear();
        const List* list = this->ListOf(object);
        if (list == nullptr)
        {
            return true;
        }
        text.Reserve(kTextPerElement * list->GetCount());
        bool printedAll = true;
        String line;
        for (const Element& element : *list)
        {
            line.Clear();
            printedAll = Traits::Print(element, line) && printedAll;
            text += line;
            text += '\n';
        }
        return printedAll;
    }
    uint32_t GetTypeCode() const override { return Traits::kTypeCode; }
    uint32_t GetBinaryForm() const override { return Traits::kBinaryForm; }
    void* GetElementAddress(SerializableObject* object, int index) override
    {
        List* list = this->ListOf(object);
        return list != nullptr && index >= 0 && index < list->GetCount() ? &(*list)[index] : nullptr;
    }
    void* SetElement(SerializableObject* object, int index, const void* element) override
    {
        // The element may lie in the list itself, which growing moves.
        Element copy(*static_cast<const Element*>(element));
        Element* slot = GrowTo(object, index);
        if (slot != nullptr)
        {
            *slot = copy;
        }
        return slot;
    }
    // The element changes only when the text converts.
    bool SetElementFromText(SerializableObject* object, int index, const String& text) override
    {
        Element* slot = GrowTo(object, index);
        if (slot == nullptr)
        {
            return false;
        }
        Element element(*slot);
        if (!Traits::Parse(text, element))
        {
            return false;
        }
        *slot = element;
        return true;
    }
    void ReplaceReference(SerializableObject* object, CoreObject* oldObject, CoreObject* newObject) override
    {
        if constexpr (kRecords)
        {
            List* list = this->ListOf(object);
            if (list == nullptr)
            {
                return;
            }
            for (Element& element : *list)
            {
                element.ReplaceReferences(oldObject, newObject);
            }
            if (this->mSetter != nullptr)
            {
                List copy(*list);
                this->mSetter(object, copy, kAttributeReasonChange);
            }
        }
    }
    void CollectReferences(SerializableObject* object, Array<CoreObject*>& references) override
    {
        if constexpr (kRecords)
        {
            if (List* list = this->ListOf(object))
            {
                for (Element& element : *list)
                {
                    element.CollectReferences(references);
                }
            }
        }
    }

private:
    // Characters of text per element: what writing a list reserves, and what reading one expects.
    static constexpr int kTextPerElement = 2 * static_cast<int>(sizeof(Element));

    ListAttribute(const ListAttribute& other) = default;

    // The element at the index, the list grown to hold it: the capacity by the Array rule, new elements zero or
    // default-constructed. Null for an index outside what a list can hold, and for an object without the list.
    Element* GrowTo(SerializableObject* object, int index)
    {
        List* list = this->ListOf(object);
        if (list == nullptr)
        {
            return nullptr;
        }
        if (index < 0 || index >= kMaxCount)
        {
            this->ReportRefusal(object, "an element index outside what a list can hold");
            return nullptr;
        }
        int needed = index + 1;
        if (needed > list->GetCount())
        {
            if (list->GetCapacity() < needed)
            {
                list->SetCapacity(needed + needed / 8 + 2);
            }
            list->Resize(needed);
        }
        return &(*list)[index];
    }
    void StoreList(List& stored, const List& list) const override
    {
        if (list.IsEmpty())
        {
            stored.Clear(false);
            return;
        }
        // The copy is made before the old elements go: they may hold the only references to what the new ones name.
        List copy;
        copy.SetCapacity(list.GetCount());
        for (const Element& element : list)
        {
            copy.Add(element);
        }
        stored = std::move(copy);
    }
};

using FloatListAttribute = ListAttribute<ListTraits<FloatAttributeTraits>>;
using IntListAttribute = ListAttribute<ListTraits<IntAttributeTraits>>;
using Vector2ListAttribute = ListAttribute<ListTraits<Vector2AttributeTraits>>;
using MatrixListAttribute = ListAttribute<ListTraits<MatrixAttributeTraits>>;
using UIntListAttribute = ListAttribute<ListTraits<UIntAttributeTraits>>;
using UInt8ListAttribute = ListAttribute<ListTraits<UInt8AttributeTraits>>;

// Lists of texts have no plain element form: object files keep such a list as one text, its text form (an element
// per line), so an empty element does not survive a load.
struct StringListTraits
{
    using ElementType = String;
    static constexpr uint32_t kTypeCode = kTypeCodeString | kTypeCodeListBit;
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, String& element)
    {
        element = text;
        return true;
    }
    static bool Print(const String& element, String& text)
    {
        text = element;
        return true;
    }
};
using StringListAttribute = ListAttribute<StringListTraits>;
// FileWidth is the record's width in object files, which need not be its size here.
template <typename Record, uint32_t FileWidth>
using RecordArrayAttribute = ListAttribute<ListTraits<StructureAttributeTraits<Record, FileWidth>>>;
