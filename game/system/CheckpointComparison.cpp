/*
 * Compares two saved checkpoints byte by byte and explains each difference in words. Take copies a
 * stream's bytes, strings, sections and record spans, and adds names, classes and decoded actor
 * values while the objects still live. CompareCheckpoints then walks the common bytes, finds the
 * innermost record at a difference, asks FindCheckpointField for a named field there, and marks
 * the difference allowed if the field table says a load resets it. The offsets in the table and in
 * DecodeActor mirror what the classes write, so a change to a record's layout must be repeated
 * here.
 */
#include "game/system/CheckpointComparison.h"

#include "core/object/ClassDescriptor.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "core/object/LiveObjectSet.h"
#include "entity/actor/Actor.h"
#include "entity/core/Entity.h"
#include "entity/core/ObjectMover.h"
#include "entity/movers/ActorMover.h"
#include "entity/movers/HumanoidActorMover.h"
#include "entity/vehicles/TurretActor.h"

#include <cmath>
#include <cstring>

namespace
{

// An entity's own part of its record: alive and visible (1 byte each), the transform (48), the velocity (12), the
// flags (4) and its mover's class name (a string index); the mover's record follows it.
constexpr int32_t kEntityPartSize = 2 + CheckpointStream::kMatrixSize + 12 + 4 + 4;
// The entity's part is 2 + 48 + 12 + 4 + 4 = 70 bytes and the class name's index is its last word,
// so this is 66.
constexpr int32_t kMoverClassOffset = kEntityPartSize - 4;
// The animated entity's part after the mover's: seven values of 4 bytes or more (44 bytes) and the count of its
// animation actions' names.
constexpr int32_t kAnimatedPartSize = 4 + 4 + 4 + 12 + 12 + 4;

// A record whose class writes something before the entity's part: the bytes that come first.
struct LeadingPart
{
    // Derived classes match too, since the test is IsKindOf.
    const ClassDescriptor* mKind;
    int32_t mSize;
};

// The entity's part of the record starts after the identifier and what its class writes first.
int32_t EntityPartStart(const CheckpointSnapshot::Record& record)
{
    // The turret's hit timer goes before its actor's part.
    const LeadingPart leading[] = {{&TurretActor::StaticClassDescriptor, 4}};
    // Null for a record whose object was gone when the snapshot was taken; only the identifier is
    // skipped then. A turret's record starting at byte 100 has its entity part at 108, any other
    // at 104.
    const ClassDescriptor* kind = record.mKind;
    for (const LeadingPart& part : leading)
    {
        if (kind != nullptr && kind->IsKindOf(part.mKind))
        {
            return record.mStart + 4 + part.mSize;
        }
    }
    return record.mStart + 4;
}

// A negative tolerance accepts any difference, however large; WithinTolerance returns before it
// looks at the values.
constexpr float kAny = -1.0f;
// These reasons are printed after an allowed difference, so they are worded to follow "a load
// resets it: ".
constexpr char kCleared[] = "the final teleport of a load clears the motion";
constexpr char kPlaced[] = "the final teleport of a load puts the mover where its entity stands";
constexpr char kFoundAgain[] = "the final teleport of a load marks the mover moved and finds its waypoint again";

// The class a table entry belongs to. An entity field is tested against the record's own class, a
// mover field against the class of the mover that the record names.
constexpr const ClassDescriptor* kEntity = &Entity::StaticClassDescriptor;
constexpr const ClassDescriptor* kObjectMover = &ObjectMover::StaticClassDescriptor;
constexpr const ClassDescriptor* kActorMover = &ActorMover::StaticClassDescriptor;
constexpr const ClassDescriptor* kHumanoidMover = &HumanoidActorMover::StaticClassDescriptor;
using F = CheckpointField;
// Static, not on the engine's heap: the list lives as long as the program.
const CheckpointField kFields[] = {
    {"alive", F::kEntityPart, kEntity, 0, 1, false, false, 0.0f, nullptr},
    {"visible", F::kEntityPart, kEntity, 1, 1, false, false, 0.0f, nullptr},
    {"rotation rows", F::kEntityPart, kEntity, 2, 36, true, false, 0.0f, nullptr},
    {"translation", F::kEntityPart, kEntity, 38, 12, true, false, 0.0f, nullptr},
    {"velocity", F::kEntityPart, kEntity, 50, 12, true, true, kAny, kCleared},
    {"flags", F::kEntityPart, kEntity, 62, 4, false, false, 0.0f, nullptr},
    {"mover class", F::kEntityPart, kEntity, kMoverClassOffset, 4, false, false, 0.0f, nullptr},
    // An actor mover's teleport marks it moved and finds its waypoint again (the first field found is taken: the
    // derived class's go before the base's).
    {"mover's moved flag", F::kMoverPart, kActorMover, 0, 1, false, true, kAny, kFoundAgain},
    {"mover's waypoint", F::kMoverPart, kActorMover, 1, 2, false, true, kAny, kFoundAgain},
    {"mover's moved flag", F::kMoverPart, kObjectMover, 0, 1, false, false, 0.0f, nullptr},
    {"mover's waypoint", F::kMoverPart, kObjectMover, 1, 2, false, false, 0.0f, nullptr},
    {"mover's gravity", F::kMoverPart, kActorMover, 3, 1, false, false, 0.0f, nullptr},
    {"mover's maximum slope", F::kMoverPart, kActorMover, 4, 4, true, false, 0.0f, nullptr},
    {"mover's move mode", F::kMoverPart, kActorMover, 8, 4, false, false, 0.0f, nullptr},
    {"mover's position", F::kMoverPart, kActorMover, 12, 12, true, true, kAny, kPlaced},
    {"mover's rotation", F::kMoverPart, kActorMover, 24, 16, true, true, kAny, kPlaced},
    {"mover's yaw", F::kMoverPart, kActorMover, 40, 4, true, true, kAny, kPlaced},
    {"mover's velocity", F::kMoverPart, kActorMover, 44, 12, true, true, kAny, kCleared},
    {"mover's yaw rate", F::kMoverPart, kActorMover, 56, 4, true, true, kAny, kCleared},
    {"mover's vertical speed", F::kMoverPart, kActorMover, 60, 4, true, true, kAny,
     "the final teleport of a load clears the mover's motion and starts its fall at -0.1"},
    {"mover's fall distance", F::kMoverPart, kActorMover, 64, 4, true, true, kAny, kCleared},
    {"mover's speed scale", F::kMoverPart, kHumanoidMover, 68, 4, true, false, 0.0f, nullptr},
    {"mover's surface factor", F::kMoverPart, kHumanoidMover, 72, 4, true, false, 0.0f, nullptr},
    {"mover's idle value", F::kMoverPart, kHumanoidMover, 76, 4, true, false, 0.0f, nullptr},
    {"mover's step distance", F::kMoverPart, kHumanoidMover, 80, 4, true, false, 0.0f, nullptr},
};

// Copied with memcpy because words in a checkpoint follow single bytes and need not be aligned.
// The bound is the whole snapshot, not the record, so callers that must stay inside a record check
// its end themselves.
bool ReadWord(const CheckpointSnapshot& snapshot, int32_t at, uint32_t& word)
{
    if (at < 0 || at + 4 > snapshot.mBytes.GetCount())
    {
        return false;
    }
    std::memcpy(&word, &snapshot.mBytes[at], 4);
    return true;
}

// The string a string index at the byte names; false for an index outside the table.
bool ReadString(const CheckpointSnapshot& snapshot, int32_t at, String& text)
{
    uint32_t index = 0;
    if (!ReadWord(snapshot, at, index) || index >= uint32_t(snapshot.mStrings.GetCount()))
    {
        return false;
    }
    text = snapshot.mStrings[int(index)];
    return true;
}

// The class of the mover an entity's record names; null for none or an unknown one.
const ClassDescriptor* FindMoverClass(const CheckpointSnapshot& snapshot, const CheckpointSnapshot::Record& record)
{
    String name;
    if (!ReadString(snapshot, EntityPartStart(record) + kMoverClassOffset, name) || name.GetLength() == 0)
    {
        return nullptr;
    }
    return ClassRegistry::FindClass(name);
}

// Without a class there is no telling what the bytes are, so a record of a vanished object counts
// as no entity and gets no field names.
bool IsEntityRecord(const CheckpointSnapshot::Record& record)
{
    return record.mKind != nullptr && record.mKind->IsKindOf(&Entity::StaticClassDescriptor);
}

// Reads the actor's part of an actor's record (after the entity's, the mover's and the animated entity's parts; the
// mover's record is as long as the live actor's mover writes, the mover being of the class the record names).
bool DecodeActor(const CheckpointSnapshot& snapshot, const CheckpointSnapshot::Record& record, Actor& actor,
                 CheckpointSnapshot::ActorValues& values, String& why)
{
    // The caller must have checked that the record holds the whole entity part, because the
    // position is copied below without a test. On failure the values may be partly filled; the
    // result and the reason tell the reader not to rely on them.
    const int32_t entityStart = EntityPartStart(record);
    int32_t at = entityStart + kEntityPartSize;
    std::memcpy(&values.mPosition, &snapshot.mBytes[entityStart + 38], 12);
    String moverClass;
    if (!ReadString(snapshot, entityStart + kMoverClassOffset, moverClass))
    {
        why = "its mover's class name is no string of the checkpoint";
        return false;
    }
    if (moverClass.GetLength() != 0)
    {
        ObjectMover* mover = actor.GetMover();
        if (mover == nullptr || mover->GetClassDescriptor()->GetName() != moverClass)
        {
            why.Format("its mover's class \"%s\" is not the live actor's", moverClass.GetText());
            return false;
        }
        CheckpointStream moverRecord;
        // The record does not say how long its mover's part is. Saving the live mover to a scratch
        // stream measures it, which holds only while both are of the same class, hence the name
        // test before.
        mover->SaveState(moverRecord);
        at += moverRecord.GetSize();
    }
    uint32_t word = 0;
    // The count is checked by division, so a huge damaged value cannot overflow a product. With
    // 100 bytes left, 40 go to the fixed values and 4 to the count, so at most 56 / 4 = 14 names
    // fit.
    if (record.mEnd - at < kAnimatedPartSize + 4 || !ReadWord(snapshot, at + kAnimatedPartSize, word) ||
        word > uint32_t(record.mEnd - at - kAnimatedPartSize - 4) / 4)
    {
        why = "its animation actions' count does not fit the record";
        return false;
    }
    at += kAnimatedPartSize + 4 + int32_t(word) * 4;
    uint32_t weapons = 0;
    uint32_t names = 0;
    // Both counts must agree, as weapons and names are matched by index. Each weapon takes at
    // least 8 bytes, 4 for its name and 4 for its ammunition count, which is why the room left is
    // divided by 8; the name loop below then stays inside the record.
    if (record.mEnd - at < 8 || !ReadWord(snapshot, at, weapons) || !ReadWord(snapshot, at + 4, names) ||
        weapons != names || weapons > uint32_t(record.mEnd - at - 8) / 8)
    {
        why = "its weapon counts do not fit the record";
        return false;
    }
    at += 8;
    Array<String> weaponNames;
    // All names come before the first ammunition list, so they are collected here and used by
    // index afterwards.
    for (uint32_t i = 0; i < names; ++i, at += 4)
    {
        String name;
        if (!ReadString(snapshot, at, name))
        {
            why.Format("its weapon name %u is no string of the checkpoint", i);
            return false;
        }
        weaponNames.Add(name);
    }
    for (uint32_t i = 0; i < weapons; ++i)
    {
        uint32_t numbers = 0;
        // The lists vary in length, so the room is tested again for each weapon, with the same
        // division as above.
        if (record.mEnd - at < 4 || !ReadWord(snapshot, at, numbers) || numbers > uint32_t(record.mEnd - at - 4) / 4)
        {
            why.Format("the ammunition count of its weapon %u does not fit the record", i);
            return false;
        }
        at += 4;
        values.mAmmunition.AppendFormat("%s%s", i == 0 ? "" : ", ", weaponNames[int(i)].GetText());
        for (uint32_t j = 0; j < numbers; ++j, at += 4)
        {
            int32_t number = 0;
            std::memcpy(&number, &snapshot.mBytes[at], 4);
            // Numbers are shown in pairs: 30, 90, 2, 4 for a weapon named Rifle reads "Rifle 30/90
            // 2/4", and a comma parts it from the next weapon.
            values.mAmmunition.AppendFormat("%c%d", j == 0 ? ' ' : (j % 2 == 0 ? ' ' : '/'), number);
        }
    }
    // The current weapon, then the static and dynamic health, each before its maximum.
    float health[4] = {};
    // One word for the weapon index and four floats for the health, 20 bytes in all.
    if (at + 4 + 16 > record.mEnd)
    {
        why = "its health lies past the record's end";
        return false;
    }
    std::memcpy(&values.mCurrentWeapon, &snapshot.mBytes[at], 4);
    std::memcpy(health, &snapshot.mBytes[at + 4], 16);
    // The two current values are added and the maximums left out: 80 of 100 and 20 of 50 give 100.
    values.mHealth = health[0] + health[2];
    // An index outside the list, such as -1, is kept as a number but gets no name.
    if (values.mCurrentWeapon >= 0 && values.mCurrentWeapon < weaponNames.GetCount())
    {
        values.mCurrentWeaponName = weaponNames[values.mCurrentWeapon];
    }
    return true;
}

void DescribeRecord(const CheckpointSnapshot::Record& record, String& text)
{
    // Take fills the class name only for an object that was still alive, so an empty one marks a
    // vanished object.
    if (record.mClassName.GetLength() == 0)
    {
        text.AppendFormat("the record of the object 0x%08x (gone from the level)", record.mId);
        return;
    }
    text.AppendFormat("the record of \"%s\" (%s, 0x%08x)", record.mName.GetText(), record.mClassName.GetText(),
                      record.mId);
}

void DescribeBytes(const CheckpointSnapshot& snapshot, int32_t start, int32_t end, String& text)
{
    for (int32_t i = start; i < end && i < snapshot.mBytes.GetCount(); ++i)
    {
        text.AppendFormat("%02x", snapshot.mBytes[i]);
    }
}

// The field's values in both, as floats for a field of whole floats, else as bytes.
void DescribeValues(const CheckpointSnapshot& a, const CheckpointSnapshot& b, int32_t start, int32_t end, bool floats,
                    String& text)
{
    const CheckpointSnapshot* both[2] = {&a, &b};
    for (int side = 0; side < 2; ++side)
    {
        const CheckpointSnapshot& snapshot = *both[side];
        // A field cut off at the record's end may not hold whole floats, or may run past one
        // snapshot; it is then shown as hexadecimal bytes.
        if (floats && (end - start) % 4 == 0 && end <= snapshot.mBytes.GetCount())
        {
            for (int32_t at = start; at < end; at += 4)
            {
                float value = 0.0f;
                std::memcpy(&value, &snapshot.mBytes[at], 4);
                // Nine significant digits are enough to tell any two different floats apart, so
                // values that differ in their last bit do not print alike.
                text.AppendFormat("%s%.9g", at == start ? "" : " ", double(value));
            }
        }
        else
        {
            DescribeBytes(snapshot, start, end, text);
        }
        text += side == 0 ? " in A, " : " in B";
    }
}

bool WithinTolerance(const CheckpointSnapshot& a, const CheckpointSnapshot& b, int32_t start, int32_t end,
                     float tolerance)
{
    if (tolerance < 0.0f)
    {
        return true;
    }
    for (int32_t at = start; at + 4 <= end; at += 4)
    {
        float x = 0.0f;
        float y = 0.0f;
        std::memcpy(&x, &a.mBytes[at], 4);
        std::memcpy(&y, &b.mBytes[at], 4);
        // The negated test makes a value that is not a number fail, as each comparison with it is
        // false. The caller must keep the range within both snapshots.
        if (!(std::fabs(x - y) <= tolerance))
        {
            return false;
        }
    }
    return true;
}

} // namespace

CheckpointSnapshot CheckpointSnapshot::Take(const CheckpointStream& stream)
{
    // The bytes and strings must be copied before the records are visited, because DecodeActor
    // reads them from this snapshot.
    CheckpointSnapshot snapshot;
    snapshot.mBytes.Resize(stream.GetSize());
    if (stream.GetSize() > 0)
    {
        std::memcpy(snapshot.mBytes.GetData(), stream.GetBytes(), size_t(stream.GetSize()));
    }
    for (const String& text : stream.GetStrings())
    {
        snapshot.mStrings.Add(text);
    }
    snapshot.mSections = stream.GetSections();
    for (const CheckpointStream::RecordSpan& span : stream.GetRecords())
    {
        Record record;
        // The pointer serves to find the record again in FindRecordOf. The object may die later,
        // so name and class are copied now and the pointer is not followed afterwards.
        record.mObject = span.mObject;
        record.mId = span.mId;
        record.mStart = span.mStart;
        record.mEnd = span.mEnd;
        CoreObject* object = span.mObject;
        // An object may have been destroyed since the stream was written, so it is looked up among
        // the living before anything is read through its pointer.
        if (object != nullptr && LiveObjectSet::Contains(object))
        {
            record.mName = object->GetName();
            record.mKind = object->GetClassDescriptor();
            record.mClassName = record.mKind->GetName();
            // Shorter records are left undecoded: this is the length DecodeActor relies on.
            if (auto* actor = RttiCast<Actor>(object);
                actor != nullptr && record.mEnd - EntityPartStart(record) >= kEntityPartSize)
            {
                record.mIsActor = true;
                record.mHasActorValues =
                    DecodeActor(snapshot, record, *actor, record.mActorValues, record.mActorValuesError);
            }
        }
        snapshot.mRecords.Add(record);
    }
    return snapshot;
}

const CheckpointSnapshot::Record* CheckpointSnapshot::FindRecord(int32_t offset) const
{
    // Records nest, and an inner one comes after its holder: the last that holds the byte is the innermost.
    const Record* found = nullptr;
    for (const Record& record : mRecords)
    {
        // The end is exclusive, so a byte at mEnd belongs to the holder or to the next record.
        if (offset >= record.mStart && offset < record.mEnd)
        {
            found = &record;
        }
    }
    return found;
}

const CheckpointSnapshot::Record* CheckpointSnapshot::FindRecordOf(const CoreObject* object) const
{
    for (const Record& record : mRecords)
    {
        if (record.mObject == object)
        {
            return &record;
        }
    }
    return nullptr;
}

const char* CheckpointSnapshot::FindSection(int32_t offset) const
{
    const char* name = "";
    for (const CheckpointStream::SectionMark& mark : mSections)
    {
        // The last mark at or before the byte wins, which needs the marks in ascending order. A
        // byte before the first mark gives an empty name.
        if (mark.mStart <= offset)
        {
            name = mark.mName;
        }
    }
    return name;
}

std::span<const CheckpointField> GetCheckpointFields()
{
    // The span views the static table, so it stays valid for the whole run of the program.
    return kFields;
}

const CheckpointField* FindCheckpointField(const CheckpointSnapshot& snapshot, const CheckpointSnapshot::Record& record,
                                           int32_t offset)
{
    // Negative for the identifier and for what a class writes ahead of the entity's part; those
    // bytes have no named field.
    const int32_t inEntity = offset - EntityPartStart(record);
    if (inEntity < 0 || !IsEntityRecord(record))
    {
        return nullptr;
    }
    const ClassDescriptor* kind = record.mKind;
    // The mover's class is looked up only for bytes after the entity's part, as no mover field can
    // match before it.
    const ClassDescriptor* mover = inEntity >= kEntityPartSize ? FindMoverClass(snapshot, record) : nullptr;
    for (const CheckpointField& field : GetCheckpointFields())
    {
        const bool entityPart = field.mPart == CheckpointField::kEntityPart;
        const ClassDescriptor* part = entityPart ? kind : mover;
        // Offsets count from the start of the field's own part. In a plain entity's record
        // starting at 1000, byte 1118 lies 114 into the entity part and 44 into the mover's, which
        // is the velocity of an actor mover. A byte inside the entity part gives a negative mover
        // offset and matches no mover field.
        const int32_t at = entityPart ? inEntity : inEntity - kEntityPartSize;
        if (part != nullptr && part->IsKindOf(field.mKind) && at >= field.mOffset && at < field.mOffset + field.mSize)
        {
            return &field;
        }
    }
    return nullptr;
}

void CompareCheckpoints(const CheckpointSnapshot& a, const CheckpointSnapshot& b, Array<CheckpointDifference>& found)
{
    // Only the length both share is walked; a longer tail shows up as the size difference at the
    // end.
    const int32_t size = a.mBytes.GetCount() < b.mBytes.GetCount() ? a.mBytes.GetCount() : b.mBytes.GetCount();
    int32_t at = 0;
    while (at < size)
    {
        if (a.mBytes[at] == b.mBytes[at])
        {
            ++at;
            continue;
        }
        // The run of the difference: the whole named field, else the differing bytes within one record.
        const CheckpointSnapshot::Record* record = b.FindRecord(at);
        // Records and fields are looked up in B alone, so B's layout names the bytes of both
        // sides.
        const CheckpointField* field = record != nullptr ? FindCheckpointField(b, *record, at) : nullptr;
        CheckpointDifference difference;
        if (field != nullptr)
        {
            const int32_t partStart =
                EntityPartStart(*record) + (field->mPart == CheckpointField::kMoverPart ? kEntityPartSize : 0);
            // The start may lie before the differing byte: a change in byte 40 of the entity part
            // reports the whole translation, 38 to 50, as one difference.
            difference.mStart = partStart + field->mOffset;
            // A field of the list never reaches past its record (a mover's record may be shorter than its class's).
            difference.mEnd = partStart + field->mOffset + field->mSize;
            const int32_t limit = record->mEnd < size ? record->mEnd : size;
            // The limit is above the current byte, since the record and the common size both
            // contain it, so the trimmed range still ends after that byte and the loop moves on.
            if (difference.mEnd > limit)
            {
                difference.mEnd = limit;
            }
        }
        else
        {
            difference.mStart = at;
            difference.mEnd = at + 1;
            const int32_t limit = record != nullptr && record->mEnd < size ? record->mEnd : size;
            // The run ends at the first equal byte or at the end of the innermost record,
            // whichever comes first.
            while (difference.mEnd < limit && a.mBytes[difference.mEnd] != b.mBytes[difference.mEnd])
            {
                ++difference.mEnd;
            }
        }
        // Both conditions are needed: the table must say that a load resets the field, and the
        // values must lie within its tolerance.
        difference.mAllowed = field != nullptr && field->mLoadResets &&
                              WithinTolerance(a, b, difference.mStart, difference.mEnd, field->mTolerance);
        String& text = difference.mText;
        if (record != nullptr)
        {
            DescribeRecord(*record, text);
            const int32_t first = difference.mStart - record->mStart;
            // The end is exclusive but the text names the last byte itself, hence the 1 taken off.
            const int32_t last = difference.mEnd - 1 - record->mStart;
            if (field != nullptr)
            {
                text.AppendFormat(", field \"%s\" (bytes %d to %d of the record): ", field->mName, first, last);
            }
            else
            {
                text.AppendFormat(", bytes %d to %d of the record (no field named there): ", first, last);
            }
        }
        else
        {
            // Bytes outside every record have no object to name, so the section and the offsets in
            // the checkpoint locate them.
            text.AppendFormat("the section \"%s\", bytes %d to %d of the checkpoint: ", b.FindSection(at),
                              difference.mStart, difference.mEnd - 1);
        }
        DescribeValues(a, b, difference.mStart, difference.mEnd, field != nullptr && field->mFloats, text);
        if (difference.mAllowed)
        {
            text.AppendFormat(" (a load resets it: %s)", field->mWhy);
        }
        found.Add(difference);
        // Continuing after the whole field keeps its other differing bytes from being reported
        // again.
        at = difference.mEnd;
    }
    // Strings are written as indexes: the same index names another string when the tables differ.
    const int32_t strings =
        a.mStrings.GetCount() > b.mStrings.GetCount() ? a.mStrings.GetCount() : b.mStrings.GetCount();
    // The loop runs to the longer table's end, so an entry that one side lacks is reported as
    // "none".
    for (int32_t i = 0; i < strings; ++i)
    {
        const bool inA = i < a.mStrings.GetCount();
        const bool inB = i < b.mStrings.GetCount();
        if (inA && inB && a.mStrings[i] == b.mStrings[i])
        {
            continue;
        }
        CheckpointDifference difference;
        // A string has no place among the compared bytes, so its difference gets an empty range at
        // their end.
        difference.mStart = size;
        difference.mEnd = size;
        difference.mText.Format("the string table's entry %d: %s%s%s in A, %s%s%s in B", i, inA ? "\"" : "",
                                inA ? a.mStrings[i].GetText() : "none", inA ? "\"" : "", inB ? "\"" : "",
                                inB ? b.mStrings[i].GetText() : "none", inB ? "\"" : "");
        found.Add(difference);
    }
    // Reported even when all the shared bytes agree, so a checkpoint that merely continues the
    // other still yields a difference.
    if (a.mBytes.GetCount() != b.mBytes.GetCount())
    {
        CheckpointDifference difference;
        difference.mStart = size;
        difference.mEnd = size;
        difference.mText.Format("the checkpoint's size: %d bytes in A, %d in B", a.mBytes.GetCount(),
                                b.mBytes.GetCount());
        found.Add(difference);
    }
}

bool AreCheckpointsEqual(const CheckpointSnapshot& a, const CheckpointSnapshot& b)
{
    // Stricter than a comparison that skips allowed differences: a field that a load resets still
    // makes the checkpoints unequal. Record names, classes and sections are not looked at.
    return a.mBytes == b.mBytes && a.mStrings == b.mStrings;
}
