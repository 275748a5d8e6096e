#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"
#include "base/math/Vector.h"
#include "core/object/CheckpointStream.h"

#include <cstdint>
#include <span>

class ClassDescriptor;
class CoreObject;

// Two checkpoints of one running level compared record by record, for the round trip of a restore (a checkpoint
// restored and taken again at once must hold what it held, apart from the fields a load resets) and its tests. The
// comparison names each difference by the object whose record holds it, and by the field where the field is one of
// the named ones below; it never reads the live objects, so a checkpoint kept after its objects left still compares
// (only the snapshot, made at once after the checkpoint, reads the actors' movers to find where their parts lie).
// Main thread only.

// A checkpoint kept after its stream is gone: its bytes, its string table and where its records and sections lie,
// each record's object named as it was when the snapshot was made, and the values of each actor's record.
struct CheckpointSnapshot
{
    // What an actor's record holds that a round trip must give back: decoded from the record's bytes.
    struct ActorValues
    {
        Vector3 mPosition;
        float mHealth = 0.0f;
        int32_t mCurrentWeapon = -1;
        String mCurrentWeaponName;
        // Each weapon's name and its ammunition numbers (spare, then clip, per fire mode), as text.
        String mAmmunition;
    };
    struct Record
    {
        const CoreObject* mObject = nullptr; // for identity only: never followed
        uint32_t mId = CheckpointStream::kNoObject;
        int32_t mStart = 0;
        int32_t mEnd = 0;
        String mName;
        String mClassName;
        // The object's class; null for an object gone when the snapshot was made.
        const ClassDescriptor* mKind = nullptr;
        bool mIsActor = false;
        // False, with the reason, when the record is an actor's that could not be decoded.
        bool mHasActorValues = false;
        String mActorValuesError;
        ActorValues mActorValues;
    };

    // The stream's objects must still be the ones its records were written for (made at once after the checkpoint);
    // an object that has left the level since is named by its identifier alone.
    static CheckpointSnapshot Take(const CheckpointStream& stream);

    // The innermost record holding the byte; null for a byte outside every record.
    const Record* FindRecord(int32_t offset) const;
    // The record of the object; null when the checkpoint holds none.
    const Record* FindRecordOf(const CoreObject* object) const;
    // The name of the section holding the byte; "" before the first.
    const char* FindSection(int32_t offset) const;

    Array<uint8_t> mBytes;
    Array<String> mStrings;
    Array<Record> mRecords;
    Array<CheckpointStream::SectionMark> mSections;
};

// A field of a record, named: where it lies in its part of the record and what a restore may do to it. The parts are
// the entity's own (from the first byte after the identifier and what the class writes before it: the turret its hit
// timer) and its mover's (after the entity's own part, for a mover of the class or one derived from it). The fields
// a load resets are those the final teleport of Entity::LoadState sets afresh: the motion, and the actor mover's copy
// of the entity's placement.
struct CheckpointField
{
    enum Part
    {
        kEntityPart,
        kMoverPart,
    };
    const char* mName;
    Part mPart;
    // The class of the part's object: the entity, or the mover, must be of it.
    const ClassDescriptor* mKind;
    int32_t mOffset;
    int32_t mSize;
    // Whole floats: shown as numbers.
    bool mFloats;
    // A load resets it: the checkpoint taken at once after a restore may hold another value there. Each float of it
    // may then move by at most mTolerance; a negative tolerance lets it hold anything.
    bool mLoadResets;
    float mTolerance;
    // Why a load resets it.
    const char* mWhy;
};
std::span<const CheckpointField> GetCheckpointFields();
// The field of the list the byte of the record belongs to; null when none is named there.
const CheckpointField* FindCheckpointField(const CheckpointSnapshot& snapshot, const CheckpointSnapshot::Record& record,
                                           int32_t offset);

// One run of differing bytes, within one field (or one record, or one section).
struct CheckpointDifference
{
    int32_t mStart = 0;
    int32_t mEnd = 0;
    // Allowed: the field is one a load resets and the change lies within its tolerance.
    bool mAllowed = false;
    // "the record of \"Soldier1\" (GameTestEntity, 0x80000002), field \"flags\" (bytes 66 to 69 of the record):
    // 0x00000811 in A, 0x00000911 in B".
    String mText;
};
// The differences of b from a, in byte order, then each entry of the string tables that differs (the same index then
// names another string) and the sizes when they differ.
void CompareCheckpoints(const CheckpointSnapshot& a, const CheckpointSnapshot& b, Array<CheckpointDifference>& found);
// True when the two are the same checkpoint: the same bytes and the same string table.
bool AreCheckpointsEqual(const CheckpointSnapshot& a, const CheckpointSnapshot& b);
