/*
 * Converts attribute values to and from text, compares boxes and polygons, and implements the
 * enumeration and bit flag records. The small parse and print functions hand the work to the text
 * helpers or to the value type itself and pass on whether it succeeded. An enumeration converts
 * through a name table or a pair of functions, whichever its constructor received. A bit flag
 * shares its 32-bit word with other bits, so its reads of an object go through ReadMasked and its
 * writes through WriteMasked, except that Reapply calls the setter itself.
 */
#include "core/object/AttributeTypes.h"

#include "base/containers/TextUtilities.h"
#include "core/object/SerializableObject.h"

bool AttributeValuesEqual(const Box& a, const Box& b)
{
    return a.mMin == b.mMin && a.mMax == b.mMax;
}

// Points are compared by position, so the same outline started at another corner counts as
// different: A, B, C does not equal B, C, A. Two empty polygons are equal.
bool AttributeValuesEqual(const SimplePolygon& a, const SimplePolygon& b)
{
    // Equal counts must be established first, because the loop indexes both arrays with the bound
    // of one.
    if (a.mPoints.GetCount() != b.mPoints.GetCount())
    {
        return false;
    }
    for (int i = 0; i < a.mPoints.GetCount(); ++i)
    {
        if (a.mPoints[i] != b.mPoints[i])
        {
            return false;
        }
    }
    return true;
}

bool FloatAttributeTraits::Parse(const String& text, float& value)
{
    return ParseFloat(text, value);
}

bool FloatAttributeTraits::Print(const float& value, String& text)
{
    return FloatToText(value, text);
}

bool IntAttributeTraits::Parse(const String& text, int32_t& value)
{
    // Parsing goes into a local so that a refused text leaves the caller's value as it was.
    int parsed = 0;
    if (!ParseInt(text, parsed))
    {
        return false;
    }
    value = parsed;
    return true;
}

bool IntAttributeTraits::Print(const int32_t& value, String& text)
{
    return IntToText(value, text);
}

bool UIntAttributeTraits::Parse(const String& text, uint32_t& value)
{
    unsigned int parsed = 0;
    if (!ParseUInt(text, parsed))
    {
        return false;
    }
    value = parsed;
    return true;
}

bool UIntAttributeTraits::Print(const uint32_t& value, String& text)
{
    return UIntToText(value, text);
}

bool UInt16AttributeTraits::Parse(const String& text, uint16_t& value)
{
    unsigned int parsed = 0;
    if (!ParseUInt(text, parsed))
    {
        return false;
    }
    value = static_cast<uint16_t>(parsed);
    return true;
}

bool UInt16AttributeTraits::Print(const uint16_t& value, String& text)
{
    return UIntToText(value, text);
}

bool UInt8AttributeTraits::Parse(const String& text, uint8_t& value)
{
    unsigned int parsed = 0;
    if (!ParseUInt(text, parsed))
    {
        return false;
    }
    value = static_cast<uint8_t>(parsed);
    return true;
}

bool UInt8AttributeTraits::Print(const uint8_t& value, String& text)
{
    return UIntToText(value, text);
}

bool BoolAttributeTraits::Parse(const String& text, bool& value)
{
    return ParseBool(text, value);
}

bool BoolAttributeTraits::Print(const bool& value, String& text)
{
    return BoolToText(value, text);
}

bool CharAttributeTraits::Parse(const String& text, char& value)
{
    return ParseChar(text, value);
}

bool CharAttributeTraits::Print(const char& value, String& text)
{
    return CharToText(value, text);
}

// The text is taken verbatim, with no quoting or trimming, so any text parses, including an empty
// one.
bool StringAttributeTraits::Parse(const String& text, String& value)
{
    value = text;
    return true;
}

bool StringAttributeTraits::Print(const String& value, String& text)
{
    text = value;
    return true;
}

bool PathAttributeTraits::Parse(const String& text, PathString& value)
{
    value = text;
    return true;
}

bool PathAttributeTraits::Print(const PathString& value, String& text)
{
    text = value;
    return true;
}

bool ColourAttributeTraits::Parse(const String& text, Colour& value)
{
    return ParseColour(text, value);
}

bool ColourAttributeTraits::Print(const Colour& value, String& text)
{
    return ColourToText(value, text);
}

bool Vector2AttributeTraits::Parse(const String& text, Vector2& value)
{
    return value.FromString(text);
}

bool Vector2AttributeTraits::Print(const Vector2& value, String& text)
{
    return value.ToString(text);
}

bool Vector3AttributeTraits::Parse(const String& text, Vector3& value)
{
    return value.FromString(text);
}

bool Vector3AttributeTraits::Print(const Vector3& value, String& text)
{
    return value.ToString(text);
}

bool FloatRangeAttributeTraits::Parse(const String& text, FloatRange& value)
{
    return ParseFloatRange(text, value);
}

bool FloatRangeAttributeTraits::Print(const FloatRange& value, String& text)
{
    return FloatRangeToText(value, text);
}

bool BoxAttributeTraits::Parse(const String& text, Box& value)
{
    return value.FromText(text);
}

bool BoxAttributeTraits::Print(const Box& value, String& text)
{
    return value.ToText(text);
}

bool MatrixAttributeTraits::Parse(const String& text, Matrix4x4& value)
{
    return value.FromString(text);
}

bool MatrixAttributeTraits::Print(const Matrix4x4& value, String& text)
{
    return value.ToString(text);
}

bool PolygonAttributeTraits::Parse(const String& text, SimplePolygon& value)
{
    return value.FromText(text);
}

bool PolygonAttributeTraits::Print(const SimplePolygon& value, String& text)
{
    return value.ToText(text);
}

// -------------------------------------------------------------------------------------------------------------------
// EnumerationAttribute

EnumerationAttribute::EnumerationAttribute(const char* category, const char* name, int32_t location, uint32_t typeCode,
                                           int32_t defaultValue, ParseFunction parse, PrintFunction print,
                                           Getter getter, Setter setter)
    : ValueAttribute<int32_t>(category, name, location, defaultValue, getter, setter), mTypeCode(typeCode),
      mParse(parse), mPrint(print)
{
}

// Only the table's address is kept, so the table must outlive this record and its clones. With the
// table set, the two function pointers stay null and are never consulted.
EnumerationAttribute::EnumerationAttribute(const char* category, const char* name, int32_t location, uint32_t typeCode,
                                           int32_t defaultValue, const EnumNameTable& table, Getter getter,
                                           Setter setter)
    : ValueAttribute<int32_t>(category, name, location, defaultValue, getter, setter), mTypeCode(typeCode),
      mParse(nullptr), mPrint(nullptr), mTable(&table)
{
}

// The copy shares the name table and the conversion functions, while the base copy constructor
// starts its holder count at 0.
AttributeRecord* EnumerationAttribute::Clone() const
{
    return new EnumerationAttribute(*this);
}

// The type code alone decides the form, so enumerations sharing a code are stored alike.
uint32_t EnumerationAttribute::GetBinaryForm() const
{
    // The enumerations that object files store by name.
    if (mTypeCode == MakeTypeCode("LAYO") || mTypeCode == MakeTypeCode("EWPT") || mTypeCode == MakeTypeCode("EAMT"))
    {
        return kBinaryFormText;
    }
    // Other enumerations are stored as one int32_t: element size 1 in the top four bits and width
    // 4 below give 0x10000004.
    return MakeBinaryForm(1, 4);
}

// The table takes precedence over the parse function; a record with neither refuses every text.
bool EnumerationAttribute::ParseValue(const String& text, int32_t& value) const
{
    if (mTable != nullptr)
    {
        return mTable->FromText(text, value);
    }
    return mParse != nullptr && mParse(text, value);
}

bool EnumerationAttribute::PrintValue(const int32_t& value, String& text) const
{
    if (mTable != nullptr)
    {
        return mTable->ToText(value, text);
    }
    if (mPrint == nullptr)
    {
        // Without a way to print, the caller gets an empty text along with the failure, not
        // whatever the string held before.
        text.Clear();
        return false;
    }
    return mPrint(value, text);
}

// -------------------------------------------------------------------------------------------------------------------
// BitFlagAttribute

BitFlagAttribute::BitFlagAttribute(const char* category, const char* name, int32_t location, uint32_t mask,
                                   uint32_t defaultWord, ParseFunction parse, PrintFunction print, Getter getter,
                                   Setter setter)
    : AttributeRecord(category, name, location, location == 0 && setter == nullptr), mMask(mask),
      mDefaultWord(defaultWord), mGetter(getter), mSetter(setter), mParse(parse), mPrint(print)
{
}

AttributeRecord* BitFlagAttribute::Clone() const
{
    return new BitFlagAttribute(*this);
}

// Gives only the flag's own bits, still at their places in the word and not shifted down to 0 or
// 1. The getter comes before the storage.
uint32_t BitFlagAttribute::ReadMasked(SerializableObject* object) const
{
    // This starting value stands when there is neither a getter to call nor a stored word, so such
    // an object reads as having the default.
    uint32_t word = mDefaultWord;
    if (mGetter != nullptr && object != nullptr)
    {
        mGetter(object, word);
    }
    else if (const uint32_t* stored = static_cast<const uint32_t*>(GetMemberAddress(object)))
    {
        word = *stored;
    }
    // The mask is applied last because a getter or the storage may deliver the whole word, with
    // the bits of other flags in it.
    return word & mMask;
}

void BitFlagAttribute::WriteMasked(SerializableObject* object, uint32_t maskedWord, int reason) const
{
    // Callers may pass a full word, so foreign bits are dropped here; otherwise the OR below would
    // set other flags. With mask 0x4, an incoming 0x5 becomes 0x4.
    maskedWord &= mMask;
    if (mSetter != nullptr && object != nullptr)
    {
        // The setter receives just the flag's bits with all others zero, so it must merge them
        // into its word itself if that word holds more.
        mSetter(object, maskedWord, reason);
        return;
    }
    // Direct storage keeps its other bits: with mask 0x4, writing 0x4 over 0x3 gives 0x7, and
    // writing 0 over 0x7 gives 0x3. When there is no storage, nothing is written.
    if (uint32_t* stored = static_cast<uint32_t*>(GetMemberAddress(object)))
    {
        *stored = (*stored & ~mMask) | maskedWord;
    }
}

bool BitFlagAttribute::ValuesEqual(SerializableObject* a, SerializableObject* b)
{
    return ReadMasked(a) == ReadMasked(b);
}

bool BitFlagAttribute::IsDefaultValue(SerializableObject* object)
{
    // The default word may carry bits outside the mask, so it is masked too: with mask 0x4 and
    // default 0x5, an object reading 0x4 is at its default.
    return ReadMasked(object) == (mDefaultWord & mMask);
}

// The text is converted completely before anything is written, so a refused text leaves the object
// unchanged. True means that the text converted, even if the object had no place to store the
// value.
bool BitFlagAttribute::FromText(SerializableObject* object, const String& text, int reason)
{
    uint32_t word = 0;
    if (mParse != nullptr)
    {
        if (!mParse(text, word))
        {
            return false;
        }
    }
    else
    {
        bool value = false;
        if (!ParseBool(text, value))
        {
            return false;
        }
        // Without a parse function the flag acts as a bool, and true sets every bit of the mask:
        // mask 0x6 gives 0x6.
        word = value ? mMask : 0u;
    }
    WriteMasked(object, word, reason);
    return true;
}

bool BitFlagAttribute::ToText(SerializableObject* object, String& text)
{
    uint32_t masked = object != nullptr ? ReadMasked(object) : mDefaultWord & mMask;
    if (mPrint != nullptr)
    {
        return mPrint(masked, text);
    }
    // Any set bit counts as true, so with mask 0x6 a value of 0x2 prints the same as 0x6.
    return BoolToText(masked != 0, text);
}

// The value must point to a uint32_t with the bits at their places in the word; a bool or a 0/1
// value fits only a mask of 0x1.
void BitFlagAttribute::SetValue(SerializableObject* object, const void* value, int reason)
{
    WriteMasked(object, *static_cast<const uint32_t*>(value), reason);
}

void BitFlagAttribute::GetValue(SerializableObject* object, void* value)
{
    *static_cast<uint32_t*>(value) = ReadMasked(object);
}

void BitFlagAttribute::SetToDefault(SerializableObject* object, int reason)
{
    WriteMasked(object, mDefaultWord, reason);
}

// Only this flag's bits travel; a source without storage passes on the default of this record.
void BitFlagAttribute::CopyValue(SerializableObject* source, SerializableObject* target, int reason)
{
    WriteMasked(target, ReadMasked(source), reason);
}

void BitFlagAttribute::SetDefaultValue(const void* value)
{
    mDefaultWord = *static_cast<const uint32_t*>(value);
}

// Gives the default word as it was set, including bits outside the mask, whereas GetValue gives
// masked bits only.
bool BitFlagAttribute::GetDefaultValue(void* value) const
{
    *static_cast<uint32_t*>(value) = mDefaultWord;
    return true;
}

void BitFlagAttribute::Reapply(SerializableObject* object)
{
    // Without a setter there is no side effect to repeat, and the stored word already holds the
    // value.
    if (mSetter != nullptr)
    {
        mSetter(object, ReadMasked(object), kAttributeReasonReapply);
    }
}

void BitFlagAttribute::ConstructValue(void* address) const
{
    *static_cast<uint32_t*>(address) = 0;
}

// A plain word owns nothing, so there is nothing to destroy.
void BitFlagAttribute::DestroyValue(void*) const {}
