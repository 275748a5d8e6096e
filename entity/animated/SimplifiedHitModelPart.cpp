/*
 * Converts a hit model part between its members, object-file words and text, and compares two
 * parts. ReadBinary fills the members in file order, with the shape reference arriving later from
 * the loader. FromText parses the fields that ToText joins, working on a copy so that bad text
 * leaves the part as it was. The last two methods let outside code swap or gather the shape
 * reference.
 */
#include "entity/animated/SimplifiedHitModelPart.h"

#include "base/containers/TextUtilities.h"
#include "collision/world/CollisionResource.h"
#include "core/objectfile/CoreStreamReader.h"
#include "entity/animated/RecordFields.h"

#include <cstring>

DROVMARK_DEFINE_TYPE_RECORD(SimplifiedHitModelPart, false)
{
    DROVMARK_TYPE_RECORD_BASE(CoreStruct);
}

SimplifiedHitModelPart::SimplifiedHitModelPart(const SimplifiedHitModelPart& other) = default;
SimplifiedHitModelPart& SimplifiedHitModelPart::operator=(const SimplifiedHitModelPart& other) = default;
SimplifiedHitModelPart::~SimplifiedHitModelPart() = default;

bool SimplifiedHitModelPart::operator==(const SimplifiedHitModelPart& other) const
{
    // The placement compares as bytes, so 0.0 and -0.0 differ, while a NaN equals one with the
    // same bits.
    return mZone == other.mZone && mShape.Get() == other.mShape.Get() &&
           std::memcmp(mPlacement, other.mPlacement, sizeof(mPlacement)) == 0;
}

void SimplifiedHitModelPart::ReadBinary(CoreStreamReader& reader)
{
    uint32_t zone = 0;
    if (!reader.ReadAlignedWord(zone))
    {
        return;
    }
    mZone = static_cast<int32_t>(zone);
    // The loader stores the reference (and counts it) once the whole file is read; a Counted handle is one pointer,
    // so the reference it writes becomes the handle's.
    mShape.Reset();
    // The raw write skips the handle's own assignment, so a shape still held here would never be
    // released; hence the Reset before it. The part must stay at this address until the loader has
    // stored the reference.
    reader.ReadObjectReference(reinterpret_cast<void**>(&mShape), &CollisionResource::StaticClassDescriptor, nullptr,
                               true);
    reader.ReadArray(mPlacement, kPlacementWords, 4);
}

bool SimplifiedHitModelPart::FromText(const String& text)
{
    String fields[3];
    if (!SplitRecordFields(text, fields, 3))
    {
        return false;
    }
    SimplifiedHitModelPart parsed(*this);
    int zone = 0;
    if (!ParseInt(fields[0], zone) || !ResolveRecordReference(fields[1], parsed.mShape))
    {
        return false;
    }
    Array<String> numbers;
    Split(fields[2], numbers, " \t", false, false, true);
    // Eleven or thirteen numbers fail the text, since the loop below reads exactly twelve.
    if (numbers.GetCount() != kPlacementWords)
    {
        return false;
    }
    for (int i = 0; i < kPlacementWords; ++i)
    {
        if (!ParseFloat(numbers[i], parsed.mPlacement[i]))
        {
            return false;
        }
    }
    parsed.mZone = zone;
    *this = parsed;
    return true;
}

bool SimplifiedHitModelPart::ToText(String& text) const
{
    String number;
    IntToText(mZone, number);
    text = number;
    text += kRecordFieldSeparator;
    AppendRecordReference(mShape.Get(), text);
    text += kRecordFieldSeparator;
    for (int i = 0; i < kPlacementWords; ++i)
    {
        FloatToText(mPlacement[i], number);
        if (i > 0)
        {
            text += ' ';
        }
        text += number;
    }
    return true;
}

void SimplifiedHitModelPart::ReplaceReferences(CoreObject* oldObject, CoreObject* newObject)
{
    ReplaceRecordReference(mShape, oldObject, newObject);
}

void SimplifiedHitModelPart::CollectReferences(Array<CoreObject*>& list)
{
    // A part without a shape adds a null entry.
    list.Add(mShape.Get());
}
