#pragma once

#include "base/containers/PathString.h"
#include "base/containers/String.h"
#include "base/image/Colour.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/SimplePolygon.h"
#include "base/math/Vector.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CoreStruct.h"
#include "core/object/EnumNameTable.h"
#include "core/object/FloatRange.h"

#include <concepts>
#include <cstdint>
#include <new>
#include <type_traits>

// The attribute types that hold a value: numbers, bytes, text, colours, vectors, ranges, boxes, matrices, polygons,
// enumerations and structures (those with references included), and the bit flag. The reference types are in
// ReferenceAttributes.h.
//
// A value type is a TypedAttribute over traits that give the value type, the type code, the object-file form and the
// text conversion:
//
//     struct SkinPointAttributeTraits
//     {
//         using ValueType = SkinPoint;
//         static constexpr uint32_t kTypeCode = MakeTypeCode("SKpt");
//         static constexpr uint32_t kBinaryForm = kBinaryFormText;
//         static bool Parse(const String& text, SkinPoint& value);   // false leaves the attribute unchanged
//         static bool Print(const SkinPoint& value, String& text);
//     };
//     using SkinPointAttribute = TypedAttribute<SkinPointAttributeTraits>;
//
// Values compare with the value type's ==; a type without one never compares equal.

// Accessors of value types, generated per member function by the registration lines (AttributeRegistration.h). The
// getter writes the value into the caller's place; the setter receives the value and the reason.
template <typename V>
using AttributeGetter = void (*)(SerializableObject* object, V& value);
template <typename V>
using AttributeSetter = void (*)(SerializableObject* object, const V& value, int reason);

bool AttributeValuesEqual(const Box& a, const Box& b);
bool AttributeValuesEqual(const SimplePolygon& a, const SimplePolygon& b);

template <typename V>
bool AttributeValuesEqual(const V& a, const V& b)
{
    if constexpr (requires {
                      {
                          a == b
                          } -> std::convertible_to<bool>;
                  })
    {
        return a == b;
    }
    else
    {
        return false;
    }
}

// The common part of the value types: default, getter and setter, and every operation but the text conversion, the
// type code and the object-file form.
template <typename V>
class ValueAttribute : public AttributeRecord
{
public:
    using ValueType = V;
    using Getter = AttributeGetter<V>;
    using Setter = AttributeSetter<V>;

    // The value is kept in the object's extra block when it has neither a member (location 0) nor a setter.
    ValueAttribute(const char* category, const char* name, int32_t location, const V& defaultValue, Getter getter,
                   Setter setter)
        : AttributeRecord(category, name, location, location == 0 && setter == nullptr), mDefault(defaultValue),
          mGetter(getter), mSetter(setter)
    {
    }

    bool ValuesEqual(SerializableObject* a, SerializableObject* b) override
    {
        V valueA{};
        V valueB{};
        Read(a, valueA);
        Read(b, valueB);
        return AttributeValuesEqual(valueA, valueB);
    }
    bool IsDefaultValue(SerializableObject* object) override
    {
        V value{};
        Read(object, value);
        return AttributeValuesEqual(value, mDefault);
    }
    bool FromText(SerializableObject* object, const String& text, int reason) override
    {
        // Parsers that fill a value piece by piece start from the current one; nothing is written on failure.
        V value{};
        Read(object, value);
        if (!ParseValue(text, value))
        {
            return false;
        }
        Write(object, value, reason);
        return true;
    }
    bool ToText(SerializableObject* object, String& text) override
    {
        if (object == nullptr)
        {
            return PrintValue(mDefault, text);
        }
        V value{};
        Read(object, value);
        return PrintValue(value, text);
    }
    int32_t GetValueSize() const override { return static_cast<int32_t>(sizeof(V)); }
    void SetValue(SerializableObject* object, const void* value, int reason) override
    {
        Write(object, *static_cast<const V*>(value), reason);
    }
    void GetValue(SerializableObject* object, void* value) override { Read(object, *static_cast<V*>(value)); }
    void SetToDefault(SerializableObject* object, int reason) override { Write(object, mDefault, reason); }
    void CopyValue(SerializableObject* source, SerializableObject* target, int reason) override
    {
        V value{};
        Read(source, value);
        Write(target, value, reason);
    }
    void SetDefaultValue(const void* value) override { mDefault = *static_cast<const V*>(value); }
    bool GetDefaultValue(void* value) const override
    {
        *static_cast<V*>(value) = mDefault;
        return true;
    }
    void Reapply(SerializableObject* object) override
    {
        if (mSetter != nullptr)
        {
            V value{};
            Read(object, value);
            mSetter(object, value, kAttributeReasonReapply);
        }
    }
    // Structure values whose code marks them as holding references pass these on to the structure.
    void ReplaceReference(SerializableObject* object, CoreObject* oldObject, CoreObject* newObject) override
    {
        if constexpr (std::is_base_of_v<CoreStruct, V>)
        {
            if ((GetTypeCode() & kTypeCodeStructureBit) != 0)
            {
                V value{};
                Read(object, value);
                value.ReplaceReferences(oldObject, newObject);
                Write(object, value, kAttributeReasonChange);
            }
        }
    }
    void CollectReferences(SerializableObject* object, Array<CoreObject*>& list) override
    {
        if constexpr (std::is_base_of_v<CoreStruct, V>)
        {
            if ((GetTypeCode() & kTypeCodeStructureBit) != 0)
            {
                V value{};
                Read(object, value);
                value.CollectReferences(list);
            }
        }
    }
    int32_t GetBlockSize() const override { return static_cast<int32_t>(sizeof(V)); }
    int32_t GetBlockAlignment() const override { return static_cast<int32_t>(alignof(V)); }
    void ConstructValue(void* address) const override { new (address) V(); }
    void DestroyValue(void* address) const override { static_cast<V*>(address)->~V(); }
    const void* GetValueKey() const override { return AttributeValueKey<V>(); }

    const V& GetDefault() const { return mDefault; }
    Getter GetGetter() const { return mGetter; }
    Setter GetSetter() const { return mSetter; }
    // Replaces the setter; where the value is stored stays as the record was made.
    void SetSetter(Setter setter) { mSetter = setter; }

protected:
    ValueAttribute(const ValueAttribute& other) = default;

    [[nodiscard]] virtual bool ParseValue(const String& text, V& value) const = 0;
    virtual bool PrintValue(const V& value, String& text) const = 0;

    void Read(SerializableObject* object, V& value) const
    {
        if (mGetter != nullptr && object != nullptr)
        {
            mGetter(object, value);
            return;
        }
        const V* stored = static_cast<const V*>(GetMemberAddress(object));
        value = stored != nullptr ? *stored : mDefault;
    }
    void Write(SerializableObject* object, const V& value, int reason) const
    {
        if (mSetter != nullptr && object != nullptr)
        {
            mSetter(object, value, reason);
            return;
        }
        if (V* stored = static_cast<V*>(GetMemberAddress(object)))
        {
            *stored = value;
        }
    }

    V mDefault;
    Getter mGetter;
    Setter mSetter;
};

// A value type given by its traits (see the top of this file).
template <typename Traits>
class TypedAttribute final : public ValueAttribute<typename Traits::ValueType>
{
    using Base = ValueAttribute<typename Traits::ValueType>;

public:
    using typename Base::Getter;
    using typename Base::Setter;
    using typename Base::ValueType;

    TypedAttribute(const char* category, const char* name, int32_t location, const ValueType& defaultValue,
                   Getter getter = nullptr, Setter setter = nullptr)
        : Base(category, name, location, defaultValue, getter, setter)
    {
    }

    AttributeRecord* Clone() const override { return new TypedAttribute(*this); }
    uint32_t GetTypeCode() const override { return Traits::kTypeCode; }
    uint32_t GetBinaryForm() const override { return Traits::kBinaryForm; }

private:
    TypedAttribute(const TypedAttribute& other) = default;

    [[nodiscard]] bool ParseValue(const String& text, ValueType& value) const override
    {
        return Traits::Parse(text, value);
    }
    bool PrintValue(const ValueType& value, String& text) const override { return Traits::Print(value, text); }
};

// Traits of the value types of the base library.

struct FloatAttributeTraits
{
    using ValueType = float;
    static constexpr uint32_t kTypeCode = kTypeCodeFloat;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 4);
    [[nodiscard]] static bool Parse(const String& text, float& value);
    static bool Print(const float& value, String& text);
};

struct IntAttributeTraits
{
    using ValueType = int32_t;
    static constexpr uint32_t kTypeCode = kTypeCodeInt;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 4);
    [[nodiscard]] static bool Parse(const String& text, int32_t& value);
    static bool Print(const int32_t& value, String& text);
};

struct UIntAttributeTraits
{
    using ValueType = uint32_t;
    static constexpr uint32_t kTypeCode = kTypeCodeUInt;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 4);
    [[nodiscard]] static bool Parse(const String& text, uint32_t& value);
    static bool Print(const uint32_t& value, String& text);
};

// The number read is cut to its low 16 (8) bits.
struct UInt16AttributeTraits
{
    using ValueType = uint16_t;
    static constexpr uint32_t kTypeCode = kTypeCodeUInt16;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(2, 2);
    [[nodiscard]] static bool Parse(const String& text, uint16_t& value);
    static bool Print(const uint16_t& value, String& text);
};

struct UInt8AttributeTraits
{
    using ValueType = uint8_t;
    static constexpr uint32_t kTypeCode = kTypeCodeUInt8;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(1, 1);
    [[nodiscard]] static bool Parse(const String& text, uint8_t& value);
    static bool Print(const uint8_t& value, String& text);
};

struct BoolAttributeTraits
{
    using ValueType = bool;
    static constexpr uint32_t kTypeCode = kTypeCodeBool;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(1, 1);
    [[nodiscard]] static bool Parse(const String& text, bool& value);
    static bool Print(const bool& value, String& text);
};

struct CharAttributeTraits
{
    using ValueType = char;
    static constexpr uint32_t kTypeCode = kTypeCodeChar;
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, char& value);
    static bool Print(const char& value, String& text);
};

struct StringAttributeTraits
{
    using ValueType = String;
    static constexpr uint32_t kTypeCode = kTypeCodeString;
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, String& value);
    static bool Print(const String& value, String& text);
};

struct PathAttributeTraits
{
    using ValueType = PathString;
    static constexpr uint32_t kTypeCode = kTypeCodePath;
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, PathString& value);
    static bool Print(const PathString& value, String& text);
};

struct ColourAttributeTraits
{
    using ValueType = Colour;
    static constexpr uint32_t kTypeCode = kTypeCodeColour;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 4);
    [[nodiscard]] static bool Parse(const String& text, Colour& value);
    static bool Print(const Colour& value, String& text);
};

struct Vector2AttributeTraits
{
    using ValueType = Vector2;
    static constexpr uint32_t kTypeCode = kTypeCodeVector2;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 8);
    [[nodiscard]] static bool Parse(const String& text, Vector2& value);
    static bool Print(const Vector2& value, String& text);
};

struct Vector3AttributeTraits
{
    using ValueType = Vector3;
    static constexpr uint32_t kTypeCode = kTypeCodeVector3;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 12);
    [[nodiscard]] static bool Parse(const String& text, Vector3& value);
    static bool Print(const Vector3& value, String& text);
};

struct FloatRangeAttributeTraits
{
    using ValueType = FloatRange;
    static constexpr uint32_t kTypeCode = kTypeCodeFloatRange;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 8);
    [[nodiscard]] static bool Parse(const String& text, FloatRange& value);
    static bool Print(const FloatRange& value, String& text);
};

struct BoxAttributeTraits
{
    using ValueType = Box;
    static constexpr uint32_t kTypeCode = kTypeCodeBox;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 24);
    [[nodiscard]] static bool Parse(const String& text, Box& value);
    static bool Print(const Box& value, String& text);
};

struct MatrixAttributeTraits
{
    using ValueType = Matrix4x4;
    static constexpr uint32_t kTypeCode = kTypeCodeMatrix;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(4, 64);
    [[nodiscard]] static bool Parse(const String& text, Matrix4x4& value);
    static bool Print(const Matrix4x4& value, String& text);
};

struct PolygonAttributeTraits
{
    using ValueType = SimplePolygon;
    static constexpr uint32_t kTypeCode = kTypeCodePolygon;
    static constexpr uint32_t kBinaryForm = kBinaryFormText;
    [[nodiscard]] static bool Parse(const String& text, SimplePolygon& value);
    static bool Print(const SimplePolygon& value, String& text);
};

using FloatAttribute = TypedAttribute<FloatAttributeTraits>;
using IntAttribute = TypedAttribute<IntAttributeTraits>;
using UIntAttribute = TypedAttribute<UIntAttributeTraits>;
using UInt16Attribute = TypedAttribute<UInt16AttributeTraits>;
using UInt8Attribute = TypedAttribute<UInt8AttributeTraits>;
using BoolAttribute = TypedAttribute<BoolAttributeTraits>;
using CharAttribute = TypedAttribute<CharAttributeTraits>;
using StringAttribute = TypedAttribute<StringAttributeTraits>;
using PathAttribute = TypedAttribute<PathAttributeTraits>;
using ColourAttribute = TypedAttribute<ColourAttributeTraits>;
using Vector2Attribute = TypedAttribute<Vector2AttributeTraits>;
using Vector3Attribute = TypedAttribute<Vector3AttributeTraits>;
using FloatRangeAttribute = TypedAttribute<FloatRangeAttributeTraits>;
using BoxAttribute = TypedAttribute<BoxAttributeTraits>;
using MatrixAttribute = TypedAttribute<MatrixAttributeTraits>;
using PolygonAttribute = TypedAttribute<PolygonAttributeTraits>;

// Structure values that hold object references (code "CORE" with bit 0x80 on the E): a CoreStruct whose
// ReplaceReferences and CollectReferences the attribute calls. FileWidth is the structure's width in object files.
// The text form is the structure's own.
template <typename V, uint32_t FileWidth>
struct StructureAttributeTraits
{
    static_assert(std::is_base_of_v<CoreStruct, V>, "a structure value is a CoreStruct");
    using ValueType = V;
    static constexpr uint32_t kTypeCode = kTypeCodeStructure;
    static constexpr uint32_t kBinaryForm = MakeBinaryForm(1, FileWidth);
    [[nodiscard]] static bool Parse(const String& text, V& value) { return value.FromText(text); }
    static bool Print(const V& value, String& text)
    {
        text.Clear();
        return value.ToText(text);
    }
};

template <typename V, uint32_t FileWidth>
using StructureAttribute = TypedAttribute<StructureAttributeTraits<V, FileWidth>>;

// An enumeration: a 32-bit value whose text is one of the names of a list owned by the class that declares the
// enumeration, converted through the list's name table (EnumNameTable.h) or by that class's pair of functions. The
// value lives in an int32_t member (or behind accessors). Object files store the enumerations as four bytes, except
// LAYO, EWPT and EAMT, stored as their names. Two enumerations may share a type code and still have tables of their
// own.
class EnumerationAttribute final : public ValueAttribute<int32_t>
{
public:
    // Parse: false leaves the attribute unchanged. Print: false when the value has no name.
    using ParseFunction = bool (*)(const String& text, int32_t& value);
    using PrintFunction = bool (*)(int32_t value, String& text);

    EnumerationAttribute(const char* category, const char* name, int32_t location, uint32_t typeCode,
                         int32_t defaultValue, ParseFunction parse, PrintFunction print, Getter getter = nullptr,
                         Setter setter = nullptr);
    // The table outlives every record of it (tables are static).
    EnumerationAttribute(const char* category, const char* name, int32_t location, uint32_t typeCode,
                         int32_t defaultValue, const EnumNameTable& table, Getter getter = nullptr,
                         Setter setter = nullptr);

    const EnumNameTable* GetNameTable() const { return mTable; }

    AttributeRecord* Clone() const override;
    uint32_t GetTypeCode() const override { return mTypeCode; }
    uint32_t GetBinaryForm() const override;

private:
    EnumerationAttribute(const EnumerationAttribute& other) = default;

    [[nodiscard]] bool ParseValue(const String& text, int32_t& value) const override;
    bool PrintValue(const int32_t& value, String& text) const override;

    uint32_t mTypeCode;
    ParseFunction mParse;
    PrintFunction mPrint;
    const EnumNameTable* mTable = nullptr;
};

// A bit flag: the second BOOL type. The value seen from outside is whether the bits of a mask are set in a 32-bit
// word of the object; GetValue and SetValue take the word masked (mask or 0 for a one-bit mask), and a setter
// receives the masked word. The getter yields the whole word. The text is the bool text of the masked bits, or what
// the optional pair of functions makes of the masked word.
class BitFlagAttribute final : public AttributeRecord
{
public:
    using Getter = AttributeGetter<uint32_t>;
    using Setter = AttributeSetter<uint32_t>;
    using ParseFunction = bool (*)(const String& text, uint32_t& word);
    using PrintFunction = bool (*)(uint32_t word, String& text);

    BitFlagAttribute(const char* category, const char* name, int32_t location, uint32_t mask, uint32_t defaultWord,
                     ParseFunction parse, PrintFunction print, Getter getter, Setter setter);

    AttributeRecord* Clone() const override;
    bool ValuesEqual(SerializableObject* a, SerializableObject* b) override;
    bool IsDefaultValue(SerializableObject* object) override;
    bool FromText(SerializableObject* object, const String& text, int reason) override;
    bool ToText(SerializableObject* object, String& text) override;
    int32_t GetValueSize() const override { return 4; }
    void SetValue(SerializableObject* object, const void* value, int reason) override;
    void GetValue(SerializableObject* object, void* value) override;
    void SetToDefault(SerializableObject* object, int reason) override;
    void CopyValue(SerializableObject* source, SerializableObject* target, int reason) override;
    uint32_t GetTypeCode() const override { return kTypeCodeBool; }
    // The default is a 32-bit word.
    void SetDefaultValue(const void* value) override;
    bool GetDefaultValue(void* value) const override;
    uint32_t GetBinaryForm() const override { return MakeBinaryForm(4, 4); }
    void Reapply(SerializableObject* object) override;
    int32_t GetBlockSize() const override { return 4; }
    int32_t GetBlockAlignment() const override { return 4; }
    void ConstructValue(void* address) const override;
    void DestroyValue(void* address) const override;
    const void* GetValueKey() const override { return AttributeValueKey<uint32_t>(); }

    uint32_t GetMask() const { return mMask; }
    uint32_t GetDefaultWord() const { return mDefaultWord; }
    void SetSetter(Setter setter) { mSetter = setter; }

private:
    BitFlagAttribute(const BitFlagAttribute& other) = default;

    uint32_t ReadMasked(SerializableObject* object) const;
    void WriteMasked(SerializableObject* object, uint32_t maskedWord, int reason) const;

    uint32_t mMask;
    uint32_t mDefaultWord;
    Getter mGetter;
    Setter mSetter;
    ParseFunction mParse;
    PrintFunction mPrint;
};
