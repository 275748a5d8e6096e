/*
 * Decodes packed animation records: a header of two to four bytes, an optional time table, then
 * either one float channel or rotation, translation and scale parts in that order. RecordWalk
 * measures the parts and the decoding functions step over them with a cursor; both must agree on
 * the size of every part, or what follows is read from the wrong place. Sampling goes from time to
 * key pair and fraction, then to decoded values, then to interpolation. Bounds are checked only
 * through Measure, so the other functions expect a record that has passed it.
 */
#include "anim/skeletal/KeyTrack.h"

#include "anim/skeletal/DecodedKeyPair.h"

#include "base/math/Plane.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// The quantised quaternion's step: one unit in the last place above 1/32767, as the writer used it.
const float kQuantisedStep = std::bit_cast<float>(0x38000101u);
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// 2 pi / 65535: 0 is -pi and 65535 is +pi.
constexpr float kAngleStep = 9.5875264e-5f;
constexpr float kByteFraction = 0.003921569f; // 1/255
// Codes 0, 511 and 1022 give about -1, 0 and 1; code 1023 lands just above 1, so a single
// component can already exceed unit length.
constexpr float kPackedStep = 0.0019569471f;  // 1/511
// For a 15-bit field: 0, 16383 and 32766 give about -1, 0 and 1.
constexpr float kAxisStepY = 6.1038882e-5f;   // 1/16383
constexpr float kSpanStep = 1.5259022e-5f;    // 1/65535
// Byte times count steps of 1/24, so a stored 12 is time 0.5.
constexpr float kRate8 = 24.0f;
constexpr float kStep8 = 0.041666668f; // 1/24
constexpr float kStreamRangeStep = 1.0f / 32767.0f;
constexpr float kStreamValueStep = 1.0f / 65535.0f;
constexpr float kCompactStep = 1.0f / 4096.0f;
// The bit pattern of 1.0f. Mantissa bits put into it make a number from 1 up to, but not
// including, 2.
constexpr uint32_t kOneBits = 0x3f800000u;
// A sample time whose exponent is at or below this is time zero.
constexpr int kZeroTimeExponent = -80;

// The byte sizes of the fixed forms.
constexpr uint32_t kQuantisedSize = 8;
constexpr uint32_t kPackedVectorSize = 8;
constexpr uint32_t kWordSize = 4;
constexpr uint32_t kAngle16Size = 2;
constexpr uint32_t kSpanSize = 4;
// Two packed vectors of 8 bytes and three bytes of bit counts: 16 + 3.
constexpr uint32_t kVectorFullHeader = 19;

uint16_t U16Le(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Byte order depends on the field: 16-bit key times, angles, rotation ranges and single constants
// are stored high byte first, while quantised quaternions and the 32-bit and 64-bit words are
// stored low byte first.
uint16_t U16Be(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t U32Le(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t U64Le(const uint8_t* p)
{
    return uint64_t(U32Le(p)) | uint64_t(U32Le(p + 4)) << 32;
}

// Key data is padded to whole 64-bit words, because ReadBitField loads eight bytes at a time. Ten
// keys of 17 bits are 170 bits, which take three words or 24 bytes. The product is made in 64 bits
// so that it can't overflow.
uint32_t StreamBytes(int keyBits, int n)
{
    return static_cast<uint32_t>((uint64_t(keyBits) * uint64_t(n) + 63) / 64 * 8);
}

// 0 for times at or below 0 (and for a time that is not a number), the limit above it.
float ClampTime(float t, float limit)
{
    if (!(t > 0.0f))
    {
        return 0.0f;
    }
    return t > limit ? limit : t;
}

// The binary search over quantised times shared by both table widths: the last key not after q, and the one after it.
template <typename TimeAt>
KeyPair SearchKeys(int n, uint32_t q, TimeAt timeAt)
{
    // Needs at least one key, since hi would otherwise be -1. Key 0 is taken as the answer when
    // nothing later fits, so a q before the first time still gives key 0.
    int lo = 0;
    int hi = n - 1;
    do
    {
        // Rounding up keeps mid strictly between lo and hi while they are two or more apart, so
        // each pass narrows the range. With times 0, 12 and 24 and q = 18, mid is 1, lo becomes 1,
        // and the loop ends on keys 1 and 2.
        int mid = lo + (hi - lo + 1) / 2;
        if (timeAt(mid) < q)
        {
            lo = mid;
        }
        else
        {
            hi = mid;
        }
    } while (hi - lo >= 2);
    KeyPair keys;
    // The loop may stop with hi exactly on q, or with q past the last key, so hi is tested once
    // more. On the last key mSecond is held at n - 1, which makes both keys equal and tells
    // callers not to interpolate.
    keys.mFirst = q >= timeAt(hi) ? hi : lo;
    keys.mSecond = keys.mFirst + 1 < n ? keys.mFirst + 1 : n - 1;
    return keys;
}

float KeyFraction(float t, float timeFirst, float timeSecond)
{
    float span = timeSecond - timeFirst;
    // Two keys at one time: the first alone.
    return span != 0.0f ? (t - timeFirst) / span : 0.0f;
}

// The flag bytes and the range values of a rotation stream: a minimum for each axis whose flag is set, and a maximum
// beside it when the axis has bits.
uint32_t RotationStreamHeaderSize(uint8_t a, uint8_t b)
{
    // Must count the same bytes that RotationStream::ReadHeader consumes. With a = 0x42 and b =
    // 0x35 only the first axis has a range, and it has 3 bits, so the size is 2 + 4 = 6; with b =
    // 0x05 it has no bits and the size is 4.
    const int bits[3] = {b >> 4, b & 15, a >> 4};
    uint32_t size = 2;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a & (2 << axis))
        {
            size += bits[axis] > 0 ? 4 : 2;
        }
    }
    return size;
}

// Walks a record's parts, refusing any that runs past the bytes available.
class RecordWalk
{
public:
    RecordWalk(const uint8_t* record, size_t available) : mRecord(record), mAvailable(available) {}

    bool Need(uint64_t bytes)
    {
        // Written as a subtraction so that a huge request can't wrap round. It can't go below
        // zero, because mOffset moves only after Need has agreed to the bytes.
        if (bytes > mAvailable - mOffset)
        {
            Fail("the record runs past the end of its block");
            return false;
        }
        return true;
    }
    bool Skip(uint64_t bytes)
    {
        if (!Need(bytes))
        {
            return false;
        }
        mOffset += bytes;
        return true;
    }
    const uint8_t* Here() const { return mRecord + mOffset; }
    void Fail(const char* reason)
    {
        // The first reason wins, so the report names the place where the walk went wrong.
        if (mReason == nullptr)
        {
            mReason = reason;
        }
    }

    bool Header(KeyTrackHeader& header);
    bool RotationStreamData(int n);
    bool VectorStreamData(int n);
    bool Record(KeyTrackHeader& header);

    uint64_t mOffset = 0;
    const char* mReason = nullptr;

private:
    const uint8_t* mRecord;
    size_t mAvailable;
};

// The first byte holds the time form in bits 0-2, the value form in bits 3-5 and the scale form in
// bits 6-7; the second holds the translation form in bits 0-2 and the kind in bits 3-4. It expects
// to run first on a new walk, as it reads from the record's start and sets the offset outright.
bool RecordWalk::Header(KeyTrackHeader& header)
{
    if (!Need(2))
    {
        return false;
    }
    uint8_t a = mRecord[0];
    uint8_t b = mRecord[1];
    header.mTime = a & 7;
    header.mValue = (a >> 3) & 7;
    header.mScale = a >> 6;
    header.mTranslation = b & 7;
    header.mKind = (b >> 3) & 3;
    header.mKeyCount = 1;
    mOffset = 2;
    // A single-key record stores no count, so its data begins right after the two form bytes.
    if (header.mTime != KeyTrack::kTimeSingleKey)
    {
        if (!Need(1))
        {
            return false;
        }
        // The top bit of the count byte says that a second byte follows with the higher part.
        // Bytes 0x85 and 2 give 2 * 128 + 5 = 261 keys; the largest count is 32767.
        uint8_t c0 = mRecord[mOffset++];
        if (c0 & 0x80)
        {
            if (!Need(1))
            {
                return false;
            }
            uint8_t c1 = mRecord[mOffset++];
            header.mKeyCount = c1 * 128 + (c0 & 127);
        }
        else
        {
            header.mKeyCount = c0;
        }
    }
    header.mDataOffset = static_cast<uint32_t>(mOffset);
    return true;
}

bool RecordWalk::RotationStreamData(int n)
{
    if (!Need(2))
    {
        return false;
    }
    const uint8_t* stream = Here();
    // The range values come before anything that GetSize reads beyond the two flag bytes.
    if (!Need(RotationStreamHeaderSize(stream[0], stream[1])))
    {
        return false;
    }
    // GetSize covers the header bytes already checked as well as the key data, so the skip starts
    // from the stream's first byte.
    return Skip(RotationStream::GetSize(stream, n));
}

// Repeats the layout of VectorStream::ReadHeader to learn the bit counts with each read checked
// first. GetSize reads the header unchecked, so it may be called only after this has passed.
bool RecordWalk::VectorStreamData(int n)
{
    if (!Need(1))
    {
        return false;
    }
    const uint8_t* stream = Here();
    uint8_t form = stream[0];
    int bits[3] = {};
    if (form & 1)
    {
        if (!Need(1 + kVectorFullHeader))
        {
            return false;
        }
        // These are bytes 16 to 18 of the header proper, one further on here because stream still
        // includes the form byte.
        bits[0] = stream[17];
        bits[1] = stream[18];
        bits[2] = stream[19];
    }
    else
    {
        uint64_t at = 1;
        for (int axis = 0; axis < 3; ++axis)
        {
            int mode = (form >> (1 + 2 * axis)) & 3;
            if (mode == 1)
            {
                if (!Need(at + 4))
                {
                    return false;
                }
                bits[axis] = static_cast<int>(U32Le(stream + at) & 63);
                at += 4;
            }
            else if (mode == 2)
            {
                if (!Need(at + 5))
                {
                    return false;
                }
                bits[axis] = stream[at + 4];
                at += 5;
            }
            else if (mode == 3)
            {
                // A constant axis has a value but no bits, so only its two bytes count; the check
                // after the loop covers them.
                at += 2;
            }
        }
        if (!Need(at))
        {
            return false;
        }
    }
    for (int b : bits)
    {
        // VectorStream::DecodeKey shifts a component left by 23 minus its bit count, and this
        // limit has to keep that shift from going negative.
        if (b > VectorStream::kMaxComponentBits)
        {
            Fail("a vector stream component has more bits than a float can take");
            return false;
        }
    }
    // ReadBitField returns a whole key in one 64-bit value, so the three components together must
    // fit in it.
    if (bits[0] + bits[1] + bits[2] > VectorStream::kMaxKeyBits)
    {
        Fail("a vector stream key has more than 64 bits");
        return false;
    }
    return Skip(VectorStream::GetSize(stream, n));
}

// Walks the parts in the order the decoders read them. A form that falls to a default case takes
// no bytes. For example, ten quantised rotation keys with a 16-bit time table and no other
// channels take 3 + 24 + 80 = 107 bytes.
bool RecordWalk::Record(KeyTrackHeader& header)
{
    if (!Header(header))
    {
        return false;
    }
    // Widened before the multiplications below, so that part sizes are worked out in 64 bits.
    uint64_t n = static_cast<uint64_t>(header.mKeyCount);
    bool ok = true;
    if (header.mTime == KeyTrack::kTimeTable16)
    {
        ok = Skip(kSpanSize + kAngle16Size * n);
    }
    else if (header.mTime == KeyTrack::kTimeTable8)
    {
        ok = Skip(n);
    }
    if (!ok)
    {
        return false;
    }
    int keys = header.mKeyCount;
    // A float record ends with its one channel: the translation and scale forms in its header are
    // not looked at.
    if (header.IsFloatChannel())
    {
        switch (header.mValue)
        {
            case KeyTrack::kFloatConstant:
                return Skip(kWordSize);
            case KeyTrack::kFloatAngles16:
                return Skip(kAngle16Size * n);
            case KeyTrack::kFloatAngleRange:
                return Skip(kWordSize + n);
            default:
                return true;
        }
    }
    switch (header.mValue)
    {
        case KeyTrack::kRotationQuantised:
            ok = Skip(kQuantisedSize);
            break;
        case KeyTrack::kRotationQuantisedKeys:
            ok = Skip(kQuantisedSize * n);
            break;
        case KeyTrack::kRotationAxisAngle16:
            ok = Skip(kWordSize + kAngle16Size * n);
            break;
        case KeyTrack::kRotationPackedKeys:
            ok = Skip(kWordSize * n);
            break;
        case KeyTrack::kRotationPacked:
            ok = Skip(kWordSize);
            break;
        case KeyTrack::kRotationAxisAngleRange:
            ok = Skip(2 * kWordSize + n);
            break;
        case KeyTrack::kRotationStream:
            ok = RotationStreamData(keys);
            break;
        default:
            break;
    }
    if (!ok)
    {
        return false;
    }
    switch (header.mTranslation)
    {
        case KeyTrack::kTranslationPacked:
            ok = Skip(kPackedVectorSize);
            break;
        case KeyTrack::kTranslationPackedKeys:
            ok = Skip(kPackedVectorSize * n);
            break;
        case KeyTrack::kTranslation30Keys:
            ok = Skip(kWordSize * n);
            break;
        case KeyTrack::kTranslation30:
            ok = Skip(kWordSize);
            break;
        case KeyTrack::kTranslationStream:
            ok = VectorStreamData(keys);
            break;
        default:
            break;
    }
    if (!ok)
    {
        return false;
    }
    switch (header.mScale)
    {
        case KeyTrack::kScalePacked:
            return Skip(kPackedVectorSize);
        case KeyTrack::kScalePackedKeys:
            return Skip(kPackedVectorSize * n);
        default:
            return true;
    }
}

// Keys of a fixed width decoded by `decode`: the first alone, or both with the arc between them.
template <typename Decode>
void DecodeQuaternionKeys(const uint8_t* keysData, uint32_t width, const KeyPair& keys, Decode decode,
                          KeyPairValues& values)
{
    // With one key there is nothing to interpolate, so the plain value is kept and no arc is
    // built.
    Quaternion a = decode(keysData + width * keys.mFirst);
    if (keys.mFirst == keys.mSecond)
    {
        values.mRotation = a;
        values.mRotationForm = KeyPairValues::kFormValue;
        return;
    }
    values.mArc = QuaternionArc(a, decode(keysData + width * keys.mSecond));
    values.mRotationForm = KeyPairValues::kFormPair;
}

// Rotation about an axis by angles at the two keys: a value when the keys are one.
void DecodeAxisAngles(const Vector3& axis, float a, float b, const KeyPair& keys, KeyPairValues& values)
{
    if (keys.mFirst == keys.mSecond)
    {
        values.mRotation = KeyTrack::AxisAngleRotation(axis, a);
        values.mRotationForm = KeyPairValues::kFormValue;
        return;
    }
    // In this form mRotation is no rotation: it carries the axis in x, y and z. The angles stay
    // apart so that sampling turns about the fixed axis by the interpolated angle instead of
    // blending two quaternions.
    values.mRotation = Quaternion(axis.x, axis.y, axis.z, 0.0f);
    values.mAngles[0] = a;
    values.mAngles[1] = b;
    values.mRotationForm = KeyPairValues::kFormAxisAngle;
}

// Vectors at the two keys: a value when the keys are one.
void DecodeVectors(const Vector3& a, const Vector3& b, const KeyPair& keys, Vector3 (&slots)[2],
                   KeyPairValues::Form& form)
{
    slots[0] = a;
    slots[1] = b;
    form = keys.mFirst == keys.mSecond ? KeyPairValues::kFormValue : KeyPairValues::kFormPair;
}

template <typename Decode>
void DecodeVectorKeys(const uint8_t* keysData, uint32_t width, const KeyPair& keys, Decode decode, Vector3 (&slots)[2],
                      KeyPairValues::Form& form)
{
    // When both keys are the same the first value fills both slots, which saves the second decode.
    Vector3 a = decode(keysData + width * keys.mFirst);
    DecodeVectors(a, keys.mFirst == keys.mSecond ? a : decode(keysData + width * keys.mSecond), keys, slots, form);
}

Vector3 VectorBetweenKeys(const Vector3 (&slots)[2], KeyPairValues::Form form, float fraction)
{
    return form == KeyPairValues::kFormValue ? slots[0] : LerpVector(slots[0], slots[1], fraction);
}

// A key of a stream held by the values of the pair `held` (null: none), which the stream's decoding made; `form` is
// the channel's form as it was then.
bool HeldRotation(const KeyPairValues& values, KeyPairValues::Form form, const KeyPair* held, int key,
                  Quaternion& rotation)
{
    if (held == nullptr)
    {
        return false;
    }
    // A pair keeps its two quaternions inside the arc, so they are read back from its ends. Going
    // from keys 3 and 4 to 4 and 5, key 4 comes from GetTo and only key 5 is decoded.
    if (form == KeyPairValues::kFormPair && (held->mFirst == key || held->mSecond == key))
    {
        rotation = held->mFirst == key ? values.mArc.GetFrom() : values.mArc.GetTo();
        return true;
    }
    if (form == KeyPairValues::kFormValue && held->mFirst == key)
    {
        rotation = values.mRotation;
        return true;
    }
    return false;
}

bool HeldTranslation(const KeyPairValues& values, KeyPairValues::Form form, const KeyPair* held, int key,
                     Vector3& translation)
{
    if (held == nullptr || form == KeyPairValues::kFormNone)
    {
        return false;
    }
    // Slot 0 holds the first key in both the value form and the pair form; slot 1 counts only in
    // the pair form.
    if (held->mFirst == key)
    {
        translation = values.mTranslations[0];
        return true;
    }
    if (form == KeyPairValues::kFormPair && held->mSecond == key)
    {
        translation = values.mTranslations[1];
        return true;
    }
    return false;
}

Quaternion DecodePackedAt(const uint8_t* p)
{
    return UnpackQuaternion32(U32Le(p));
}

Vector3 DecodeTranslation30At(const uint8_t* p)
{
    return KeyTrack::DecodeTranslation30(U32Le(p));
}
} // namespace

// With no real limit given, the walk can't fail here, so the caller must be sure that the header's
// bytes are there.
KeyTrackHeader KeyTrack::ReadHeader(const uint8_t* record)
{
    KeyTrackHeader header;
    RecordWalk walk(record, SIZE_MAX);
    walk.Header(header);
    return header;
}

// Walks the record without knowing where its block ends. Use Measure for bytes that have not been
// checked yet.
uint32_t KeyTrack::GetSize(const uint8_t* record)
{
    KeyTrackHeader header;
    RecordWalk walk(record, SIZE_MAX);
    walk.Record(header);
    return static_cast<uint32_t>(walk.mOffset);
}

// Runs the same walk as GetSize but against the bytes really available. On failure size is 0 and
// reason, when given, points to a string literal, so it stays valid after the walk is gone.
bool KeyTrack::Measure(const uint8_t* record, size_t available, uint32_t& size, const char** reason)
{
    KeyTrackHeader header;
    RecordWalk walk(record, available);
    if (!walk.Record(header))
    {
        if (reason != nullptr)
        {
            *reason = walk.mReason;
        }
        size = 0;
        return false;
    }
    size = static_cast<uint32_t>(walk.mOffset);
    return true;
}

bool KeyTrack::Equals(const uint8_t* a, const uint8_t* b)
{
    // These two bytes choose the form of every part, so a difference here settles the answer
    // before either record is walked.
    if (a[0] != b[0] || a[1] != b[1])
    {
        return false;
    }
    uint32_t size = GetSize(a);
    // The sizes are compared first, so memcmp runs only when both records have that many bytes.
    // The two form bytes are already known to be equal, and every size includes them, so size - 2
    // can't wrap.
    return size == GetSize(b) && std::memcmp(a + 2, b + 2, size - 2) == 0;
}

KeyPair KeyTrack::FindKeys16(const uint8_t* cursor, int n, float t)
{
    // Leaves before the search, which can't run without keys, and before the span is read.
    if (IsNearlyZero(t, kZeroTimeExponent) || n <= 1)
    {
        return KeyPair();
    }
    uint32_t span = U32Le(cursor);
    float d = static_cast<float>(span);
    float clamped = ClampTime(t, d);
    // Key times are stored as fractions of the span, so t is brought to the same 0 to 65535 scale.
    // With a span of 10 and t = 5, q is 32767. A zero span would divide by zero, so it gives q =
    // 0.
    uint32_t q = span != 0 ? static_cast<uint32_t>(clamped * (65535.0f / d)) & 0xffffu : 0;
    const uint8_t* times = cursor + kSpanSize;
    return SearchKeys(n, q, [times](int i) { return uint32_t(U16Be(times + kAngle16Size * i)); });
}

KeyPair KeyTrack::SampleTimes16(const uint8_t*& cursor, int n, float t)
{
    KeyPair keys = FindKeys16(cursor, n, t);
    if (keys.mFirst != keys.mSecond)
    {
        // The search works on quantised times, but the fraction is taken from t itself, so motion
        // between two keys doesn't move in steps of the table. With equal keys no fraction is
        // needed.
        float step = static_cast<float>(U32Le(cursor)) * kSpanStep;
        const uint8_t* times = cursor + kSpanSize;
        keys.mFraction = KeyFraction(t, step * static_cast<float>(U16Be(times + kAngle16Size * keys.mFirst)),
                                     step * static_cast<float>(U16Be(times + kAngle16Size * keys.mSecond)));
    }
    // The whole table is passed whichever keys were chosen, which leaves the cursor at the first
    // channel.
    cursor += kSpanSize + kAngle16Size * static_cast<uint32_t>(n);
    return keys;
}

KeyPair KeyTrack::FindKeys8(const uint8_t* cursor, int n, float t)
{
    if (IsNearlyZero(t, kZeroTimeExponent) || n <= 1)
    {
        return KeyPair();
    }
    // Limiting the time before the conversion keeps a large t from overflowing the integer. A time
    // of 0.76 gives 18.24, cut to 18.
    uint32_t q = static_cast<uint32_t>(ClampTime(t, kLastTime8) * kRate8);
    return SearchKeys(n, q, [cursor](int i) { return uint32_t(cursor[i]); });
}

KeyPair KeyTrack::SampleTimes8(const uint8_t*& cursor, int n, float t)
{
    KeyPair keys = FindKeys8(cursor, n, t);
    if (keys.mFirst != keys.mSecond)
    {
        // With keys at 12 and 24, or times 0.5 and 1.0, t = 0.76 gives a fraction of 0.52; using
        // the truncated 18 would give 0.5.
        keys.mFraction = KeyFraction(t, static_cast<float>(cursor[keys.mFirst]) * kStep8,
                                     static_cast<float>(cursor[keys.mSecond]) * kStep8);
    }
    cursor += n;
    return keys;
}

Quaternion KeyTrack::SampleRotationStream(const uint8_t*& cursor, int first, int second, int n, float fraction)
{
    // The header keeps its own pointer to the key data, so the caller's cursor can move past the
    // stream before any key is decoded.
    RotationStream stream = RotationStream::ReadHeader(cursor);
    cursor += RotationStream::GetSize(cursor, n);
    if (first == second)
    {
        return stream.DecodeKey(first);
    }
    Quaternion a, b;
    stream.DecodeKeyPair(first, second, a, b);
    return Slerp(a, b, fraction);
}

Vector3 KeyTrack::SampleVectorStream(const uint8_t*& cursor, int first, int second, int n, float fraction)
{
    VectorStream stream = VectorStream::ReadHeader(cursor);
    cursor += VectorStream::GetSize(cursor, n);
    if (first == second)
    {
        return stream.DecodeKey(first);
    }
    Vector3 a, b;
    stream.DecodeKeyPair(first, second, a, b);
    return LerpVector(a, b, fraction);
}

Vector3 KeyTrack::SamplePackedVectors(const uint8_t*& cursor, int first, int second, int n, float fraction)
{
    // The start is remembered because the cursor is moved past all n keys before the two wanted
    // ones are read.
    const uint8_t* keys = cursor;
    cursor += kPackedVectorSize * static_cast<uint32_t>(n);
    Vector3 a = UnpackVector64(keys + kPackedVectorSize * first);
    if (first == second)
    {
        return a;
    }
    return LerpVector(a, UnpackVector64(keys + kPackedVectorSize * second), fraction);
}

// Fills values for one key pair, moving the cursor over the rotation and translation parts so that
// the next part is found. held names the pair that values still contains and is used only by the
// two stream forms; null makes every key decode anew. The output for a form without data is
// kFormNone, which sampling leaves alone.
void KeyTrack::DecodeTransformKeys(const KeyTrackHeader& header, const uint8_t* cursor, const KeyPair& keys,
                                   const KeyPair* held, KeyPairValues& values, KeyTrackStreams& streams)
{
    // The forms of the keys held, before they are replaced.
    KeyPairValues::Form heldRotation = values.mRotationForm;
    // Both forms are copied now because the assignments below overwrite them, while HeldRotation
    // and HeldTranslation need to know how the old slots were filled.
    KeyPairValues::Form heldTranslation = values.mTranslationForm;
    uint32_t count = static_cast<uint32_t>(header.mKeyCount);
    // Single-value forms keep this setting; the keyed forms replace it when the two keys differ.
    values.mRotationForm = KeyPairValues::kFormValue;
    switch (header.mValue)
    {
        case kRotationQuantised:
            values.mRotation = DecodeQuantisedQuaternion(cursor);
            cursor += kQuantisedSize;
            break;
        case kRotationQuantisedKeys:
            DecodeQuaternionKeys(cursor, kQuantisedSize, keys, &DecodeQuantisedQuaternion, values);
            cursor += kQuantisedSize * count;
            break;
        case kRotationAxisAngle16:
        {
            // One packed axis serves all keys, followed by a 16-bit angle for each of them.
            const uint8_t* angles = cursor + kWordSize;
            DecodeAxisAngles(DecodeAxis(U32Le(cursor)), DecodeAngle16(U16Be(angles + kAngle16Size * keys.mFirst)),
                             DecodeAngle16(U16Be(angles + kAngle16Size * keys.mSecond)), keys, values);
            cursor += kWordSize + kAngle16Size * count;
            break;
        }
        case kRotationPackedKeys:
            DecodeQuaternionKeys(cursor, kWordSize, keys, &DecodePackedAt, values);
            cursor += kWordSize * count;
            break;
        case kRotationPacked:
            values.mRotation = DecodePackedAt(cursor);
            cursor += kWordSize;
            break;
        case kRotationAxisAngleRange:
        {
            // The first word is the axis and the second holds the base and range of the angles;
            // after them comes one fraction byte per key.
            uint32_t word = U32Le(cursor + kWordSize);
            const uint8_t* fractions = cursor + 2 * kWordSize;
            DecodeAxisAngles(DecodeAxis(U32Le(cursor)), DecodeAngleRange(word, fractions[keys.mFirst]),
                             DecodeAngleRange(word, fractions[keys.mSecond]), keys, values);
            cursor += 2 * kWordSize + count;
            break;
        }
        case kRotationStream:
        {
            // The stream header is the same for all keys of a record, so it is read once and
            // reused until the owner clears mRead for another record.
            if (!streams.mRead)
            {
                streams.mRotation = RotationStream::ReadHeader(cursor);
            }
            const RotationStream& stream = streams.mRotation;
            // Taken from the kept header rather than from the cursor, which may still stand at the
            // stream's start. It must land on the translation part.
            cursor = stream.mStream + StreamBytes(stream.GetKeyBits(), header.mKeyCount);
            Quaternion a, b;
            // Both keys are fetched into locals before mRotation or mArc is written, since the
            // held key lives in those very fields.
            if (!HeldRotation(values, heldRotation, held, keys.mFirst, a))
            {
                a = stream.DecodeKey(keys.mFirst);
            }
            if (keys.mFirst == keys.mSecond)
            {
                values.mRotation = a;
                break;
            }
            if (!HeldRotation(values, heldRotation, held, keys.mSecond, b))
            {
                b = stream.DecodeKey(keys.mSecond);
            }
            values.mArc = QuaternionArc(a, b);
            values.mRotationForm = KeyPairValues::kFormPair;
            break;
        }
        default:
            values.mRotationForm = KeyPairValues::kFormNone;
            break;
    }

    values.mTranslationForm = KeyPairValues::kFormValue;
    switch (header.mTranslation)
    {
        case kTranslationPacked:
            values.mTranslations[0] = UnpackVector64(cursor);
            cursor += kPackedVectorSize;
            break;
        case kTranslationPackedKeys:
            DecodeVectorKeys(cursor, kPackedVectorSize, keys, &UnpackVector64, values.mTranslations,
                             values.mTranslationForm);
            cursor += kPackedVectorSize * count;
            break;
        case kTranslation30Keys:
            DecodeVectorKeys(cursor, kWordSize, keys, &DecodeTranslation30At, values.mTranslations,
                             values.mTranslationForm);
            cursor += kWordSize * count;
            break;
        case kTranslation30:
            values.mTranslations[0] = DecodeTranslation30(U32Le(cursor));
            cursor += kWordSize;
            break;
        case kTranslationStream:
        {
            if (!streams.mRead)
            {
                streams.mTranslation = VectorStream::ReadHeader(cursor);
            }
            const VectorStream& stream = streams.mTranslation;
            // Steps over the padded key data to the scale part, whether the header was read just
            // now or kept from before.
            cursor = stream.mStream + StreamBytes(stream.GetKeyBits(), header.mKeyCount);
            Vector3 a, b;
            // The locals matter when the pair moves forward by one: the old second slot becomes
            // the new first, and writing slots directly could overwrite a key still to be read.
            if (!HeldTranslation(values, heldTranslation, held, keys.mFirst, a))
            {
                a = stream.DecodeKey(keys.mFirst);
            }
            if (keys.mFirst == keys.mSecond)
            {
                values.mTranslations[0] = a;
                break;
            }
            if (!HeldTranslation(values, heldTranslation, held, keys.mSecond, b))
            {
                b = stream.DecodeKey(keys.mSecond);
            }
            DecodeVectors(a, b, keys, values.mTranslations, values.mTranslationForm);
            break;
        }
        default:
            values.mTranslationForm = KeyPairValues::kFormNone;
            break;
    }

    // Scale is the last part of a record, so the cursor is not advanced any more.
    values.mScaleForm = KeyPairValues::kFormValue;
    switch (header.mScale)
    {
        case kScalePacked:
            values.mScales[0] = UnpackVector64(cursor);
            break;
        case kScalePackedKeys:
            DecodeVectorKeys(cursor, kPackedVectorSize, keys, &UnpackVector64, values.mScales, values.mScaleForm);
            break;
        // Unit scale takes no bytes but still counts as a value, so the caller's scale is
        // overwritten with one.
        case kScaleOne:
            values.mScales[0] = Vector3::One;
            break;
        default:
            values.mScaleForm = KeyPairValues::kFormNone;
            break;
    }
    // Set only at the end, because both the rotation and the translation stream test it during the
    // same call.
    streams.mRead = true;
}

// Outputs may be null when the caller doesn't want them. A channel of form kFormNone leaves its
// output unchanged, so a caller must put a default there beforehand.
void KeyTrack::SampleTransformKeys(const KeyPairValues& values, float fraction, Quaternion* rotation,
                                   Vector3* translation, Vector3* scale)
{
    if (rotation != nullptr)
    {
        switch (values.mRotationForm)
        {
            case KeyPairValues::kFormValue:
                *rotation = values.mRotation;
                break;
            case KeyPairValues::kFormPair:
                *rotation = values.mArc.At(fraction);
                break;
            case KeyPairValues::kFormAxisAngle:
            {
                // Here x, y and z are the axis put there by DecodeAxisAngles. The angle takes the
                // short way round through LerpAngle.
                const Quaternion& axis = values.mRotation;
                *rotation = AxisAngleRotation(Vector3(axis.x, axis.y, axis.z),
                                              LerpAngle(values.mAngles[0], values.mAngles[1], fraction));
                break;
            }
            default:
                break;
        }
    }
    if (translation != nullptr && values.mTranslationForm != KeyPairValues::kFormNone)
    {
        *translation = VectorBetweenKeys(values.mTranslations, values.mTranslationForm, fraction);
    }
    if (scale != nullptr && values.mScaleForm != KeyPairValues::kFormNone)
    {
        *scale = VectorBetweenKeys(values.mScales, values.mScaleForm, fraction);
    }
}

// Float values share the mAngles slots with axis-angle rotations, so one KeyPairValues can't hold
// both at once.
void KeyTrack::DecodeFloatKeys(const KeyTrackHeader& header, const uint8_t* cursor, const KeyPair& keys,
                               KeyPairValues& values)
{
    values.mFloatForm = KeyPairValues::kFormValue;
    switch (header.mValue)
    {
        case kFloatConstant:
            // A constant is a raw 32-bit float and, unlike the two angle forms, is not limited to
            // a range.
            values.mAngles[0] = std::bit_cast<float>(U32Le(cursor));
            break;
        case kFloatAngles16:
            values.mAngles[0] = DecodeAngle16(U16Be(cursor + kAngle16Size * keys.mFirst));
            values.mAngles[1] = DecodeAngle16(U16Be(cursor + kAngle16Size * keys.mSecond));
            break;
        case kFloatAngleRange:
        {
            uint32_t word = U32Le(cursor);
            values.mAngles[0] = DecodeAngleRange(word, cursor[kWordSize + keys.mFirst]);
            values.mAngles[1] = DecodeAngleRange(word, cursor[kWordSize + keys.mSecond]);
            break;
        }
        case kFloatZero:
            values.mAngles[0] = 0.0f;
            break;
        default:
            values.mFloatForm = KeyPairValues::kFormNone;
            // An unknown form writes no slot, and SampleFloatKeys then leaves the caller's value
            // as it was.
            return;
    }
    // Only the two keyed forms fill slot 1, so the constant and zero forms must stay single values
    // even when the time table gives two different keys.
    bool between =
        keys.mFirst != keys.mSecond && (header.mValue == kFloatAngles16 || header.mValue == kFloatAngleRange);
    if (between)
    {
        values.mFloatForm = KeyPairValues::kFormPair;
    }
}

void KeyTrack::SampleFloatKeys(const KeyPairValues& values, float fraction, float* value)
{
    if (value == nullptr)
    {
        return;
    }
    if (values.mFloatForm == KeyPairValues::kFormValue)
    {
        *value = values.mAngles[0];
    }
    else if (values.mFloatForm == KeyPairValues::kFormPair)
    {
        *value = LerpAngle(values.mAngles[0], values.mAngles[1], fraction);
    }
}

void KeyTrack::SampleTransform(const uint8_t* record, float t, Quaternion* rotation, Vector3* translation,
                               Vector3* scale)
{
    // The temporary holds no earlier pair, so this decodes from scratch on every call; a caller
    // that samples the same record repeatedly saves work by keeping a DecodedKeyPair.
    DecodedKeyPair keys;
    keys.SampleTransform(record, t, rotation, translation, scale);
}

void KeyTrack::SampleFloat(const uint8_t* record, float t, float* value)
{
    DecodedKeyPair keys;
    keys.SampleFloat(record, t, value);
}

Quaternion KeyTrack::DecodeQuantisedQuaternion(const uint8_t* bytes)
{
    // Components come in the order x, y, z, w. Code 0 gives -1 and 32767 gives nearly 0; the
    // result is not normalised here.
    return Quaternion(float(U16Le(bytes)) * kQuantisedStep - 1.0f, float(U16Le(bytes + 2)) * kQuantisedStep - 1.0f,
                      float(U16Le(bytes + 4)) * kQuantisedStep - 1.0f, float(U16Le(bytes + 6)) * kQuantisedStep - 1.0f);
}

float KeyTrack::DecodeAngle16(uint32_t value)
{
    // Zero has no exact code: 32767 and 32768 give about -0.00005 and +0.00005.
    return static_cast<float>(value & 0xffffu) * kAngleStep - kPi;
}

// The word's high half is the angle at fraction 0 and its low half the signed distance to fraction
// 255. With halves 0 and 65535, fraction 128 gives -pi + pi * 0.502, about -1.565. The sum is not
// wrapped back into -pi to pi.
float KeyTrack::DecodeAngleRange(uint32_t word, uint8_t fraction)
{
    float base = DecodeAngle16(word >> 16);
    float range = DecodeAngle16(word & 0xffffu);
    return base + range * (static_cast<float>(fraction) * kByteFraction);
}

Vector3 KeyTrack::DecodeAxis(uint32_t word)
{
    float x = static_cast<float>(word & 0xffffu) * kStreamRangeStep - 1.0f;
    float y = static_cast<float>((word >> 16) & 0x7fffu) * kAxisStepY - 1.0f;
    // Only x and y are stored; z follows from unit length, and the top bit gives its sign.
    // Rounding can push x * x + y * y past 1, so the root is taken only of a positive rest. A low
    // half of 32767 and a y field of 16383 give an axis of about (0, 0, 1).
    float s = 1.0f - x * x - y * y;
    float z = s > 0.0f ? std::sqrt(s) : 0.0f;
    if (word & 0x80000000u)
    {
        z = -z;
    }
    return Vector3(x, y, z);
}

Quaternion KeyTrack::AxisAngleRotation(const Vector3& axis, float angle)
{
    // A unit quaternion holds the sine and cosine of half the angle, so the axis must have unit
    // length for the result to have it.
    float half = angle * 0.5f;
    float s = std::sin(half);
    return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

Vector3 KeyTrack::DecodeTranslation30(uint32_t word)
{
    // Each 10-bit field covers -0.5 to just under 0.5: 0 gives -0.5, 512 gives 0 and 1023 gives
    // 511/1024. The word's top two bits are ignored.
    auto field = [word](int shift)
    { return static_cast<float>(int((word >> shift) & 1023u) - 512) * (1.0f / 1024.0f); };
    return Vector3(field(0), field(10), field(20));
}

// Bit 0 of the first byte says whether keys carry a sign for w, bits 1 to 3 say which axes have a
// stored range, and the high half is the third axis's bit count. The second byte has the counts of
// the first two axes. An axis without its flag keeps the range that a new RotationStream starts
// with.
RotationStream RotationStream::ReadHeader(const uint8_t* stream)
{
    RotationStream header;
    uint8_t a = stream[0];
    uint8_t b = stream[1];
    header.mSignBits = a & 1;
    header.mBits[0] = b >> 4;
    header.mBits[1] = b & 15;
    header.mBits[2] = a >> 4;
    const uint8_t* p = stream + 2;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a & (2 << axis))
        {
            float minimum = static_cast<float>(static_cast<int16_t>(U16Be(p))) * kStreamRangeStep;
            p += 2;
            // An axis with no bits is constant: only the minimum is stored, and the maximum equals
            // it. Reading a second value here would shift all that follows.
            float maximum = minimum;
            if (header.mBits[axis] > 0)
            {
                maximum = static_cast<float>(static_cast<int16_t>(U16Be(p))) * kStreamRangeStep;
                p += 2;
            }
            header.mMinimum[axis] = minimum;
            header.mMaximum[axis] = maximum;
        }
    }
    header.mStream = p;
    return header;
}

uint32_t RotationStream::GetSize(const uint8_t* stream, int n)
{
    RotationStream header = ReadHeader(stream);
    return static_cast<uint32_t>(header.mStream - stream) + StreamBytes(header.GetKeyBits(), n);
}

Quaternion RotationStream::DecodeKey(int key) const
{
    uint64_t field = ReadBitField(mStream, GetKeyBits(), static_cast<uint64_t>(key));
    float c[3];
    // The last axis sits in the lowest bits, so components are peeled off from the third to the
    // first, leaving the sign bit at the bottom of what remains.
    for (int axis = 2; axis >= 0; --axis)
    {
        int bits = mBits[axis];
        uint32_t v = static_cast<uint32_t>(field & ((uint64_t(1) << bits) - 1));
        field >>= bits;
        // Values are scaled to 16 bits whatever their width. With 4 bits, 8 becomes 32768, about
        // halfway, and the largest value 15 becomes 61440, or 0.9375 of the range, so the maximum
        // itself is not reached.
        uint32_t u = (v << (16 - bits)) & 0xffffu;
        c[axis] = mMinimum[axis] + static_cast<float>(u) * (mMaximum[axis] - mMinimum[axis]) * kStreamValueStep;
    }
    float s = 1.0f - c[0] * c[0] - c[1] * c[1] - c[2] * c[2];
    // w is rebuilt from unit length. Quantised components can add up to slightly more than 1, and
    // without the clamp the root would be not a number.
    float w = std::sqrt(s > 0.0f ? s : 0.0f);
    if (mSignBits != 0 && (field & 1) != 0)
    {
        w = -w;
    }
    return Quaternion(c[0], c[1], c[2], w);
}

void RotationStream::DecodeKeyPair(int first, int second, Quaternion& a, Quaternion& b) const
{
    a = DecodeKey(first);
    b = DecodeKey(second);
}

// The form byte's bit 0 selects a full header for all axes; otherwise each axis has a two-bit mode
// of its own, starting at bit 1. Mode 0 reads nothing and leaves that axis as a new VectorStream
// has it.
VectorStream VectorStream::ReadHeader(const uint8_t* stream)
{
    VectorStream header;
    uint8_t form = stream[0];
    const uint8_t* p = stream + 1;
    if (form & 1)
    {
        header.mMinimum = UnpackVector64(p);
        header.mMaximum = UnpackVector64(p + kPackedVectorSize);
        header.mBits[0] = p[16];
        header.mBits[1] = p[17];
        header.mBits[2] = p[18];
        header.mStream = p + kVectorFullHeader;
        return header;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        int mode = (form >> (1 + 2 * axis)) & 3;
        if (mode == 1)
        {
            // One word packs 6 bits of count, 13 of minimum and 13 of maximum, so both limits lie
            // between -1 and just under 1 in steps of 1/4096. A field of 6144 gives 0.5.
            uint32_t w = U32Le(p);
            header.mBits[axis] = static_cast<int>(w & 63);
            header.mMinimum[axis] = static_cast<float>((w >> 6) & 0x1fffu) * kCompactStep - 1.0f;
            header.mMaximum[axis] = static_cast<float>(w >> 19) * kCompactStep - 1.0f;
            p += 4;
        }
        else if (mode == 2)
        {
            // The wider form has 16 bits for each limit, from -8 to just under 8 in the same
            // steps, and needs a fifth byte for the bit count.
            uint32_t w = U32Le(p);
            header.mMinimum[axis] = static_cast<float>(w & 0xffffu) * kCompactStep - 8.0f;
            header.mMaximum[axis] = static_cast<float>(w >> 16) * kCompactStep - 8.0f;
            header.mBits[axis] = p[4];
            p += 5;
        }
        else if (mode == 3)
        {
            // A constant axis: equal limits make the result this value whatever the keys hold.
            float value = static_cast<float>(U16Be(p)) * kCompactStep - 8.0f;
            header.mMinimum[axis] = value;
            header.mMaximum[axis] = value;
            p += 2;
        }
    }
    header.mStream = p;
    return header;
}

// The header length varies with the axis modes, so it is found by reading the header and measuring
// how far the pointer moved.
uint32_t VectorStream::GetSize(const uint8_t* stream, int n)
{
    VectorStream header = ReadHeader(stream);
    return static_cast<uint32_t>(header.mStream - stream) + StreamBytes(header.GetKeyBits(), n);
}

Vector3 VectorStream::DecodeKey(int key) const
{
    uint64_t field = ReadBitField(mStream, GetKeyBits(), static_cast<uint64_t>(key));
    Vector3 result;
    // Components are stored with the third axis lowest, so they come off in reverse order.
    for (int axis = 2; axis >= 0; --axis)
    {
        int bits = mBits[axis];
        // For example, 3 bits holding 5 give the fraction 0.625, and the largest value 7 gives
        // 0.875: the maximum is approached but not reached.
        uint32_t v = static_cast<uint32_t>(field & ((uint64_t(1) << bits) - 1));
        field >>= bits;
        // v / 2^bits exactly: v as the top mantissa bits of a number in [1, 2), less 1.
        float fraction = bits > 0 ? std::bit_cast<float>(kOneBits | (v << (23 - bits))) - 1.0f : 0.0f;
        result[axis] = mMinimum[axis] + fraction * (mMaximum[axis] - mMinimum[axis]);
    }
    return result;
}

void VectorStream::DecodeKeyPair(int first, int second, Vector3& a, Vector3& b) const
{
    a = DecodeKey(first);
    b = DecodeKey(second);
}

// Fields are packed from the top bit of each 64-bit word downwards and may cross into the next
// word. A width of 0, as when every component is constant, reads no memory; widths above 64 are
// not supported.
uint64_t ReadBitField(const uint8_t* stream, int width, uint64_t index)
{
    if (width <= 0)
    {
        return 0;
    }
    uint64_t start = index * static_cast<uint64_t>(width);
    const uint8_t* word = stream + (start / 64) * 8;
    unsigned offset = static_cast<unsigned>(start % 64);
    // Shifting left drops the earlier fields, so the wanted one starts at the top bit.
    uint64_t bits = U64Le(word) << offset;
    // The next word is loaded only for a field that crosses over, so the last key doesn't read
    // past the padded data. With width 20 and index 3 the field starts at bit 60: 4 bits come from
    // this word and 16 from the next. Crossing implies a nonzero offset, which keeps the right
    // shift below 64.
    if (offset + static_cast<unsigned>(width) > 64)
    {
        bits |= U64Le(word + 8) >> (64 - offset);
    }
    return bits >> (64 - width);
}

// Each component is the upper part of an ordinary float: 21 bits for x and y and 22 for z, which
// has one more mantissa bit. Shifting them back puts sign and exponent in place and leaves the
// lost mantissa bits zero. A stored x of 0x7f000 becomes 0x3f800000, or 1.
Vector3 UnpackVector64(const uint8_t* bytes)
{
    uint64_t v = U64Le(bytes);
    uint32_t x = static_cast<uint32_t>(v >> 43) << 11;
    uint32_t y = static_cast<uint32_t>((v >> 22) & 0x1fffffu) << 11;
    uint32_t z = static_cast<uint32_t>(v & 0x3fffffu) << 10;
    return Vector3(std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z));
}

Quaternion UnpackQuaternion32(uint32_t word)
{
    float x = static_cast<float>(word & 1023u) * kPackedStep - 1.0f;
    float y = static_cast<float>((word >> 10) & 1023u) * kPackedStep - 1.0f;
    float z = static_cast<float>((word >> 20) & 1023u) * kPackedStep - 1.0f;
    float s = x * x + y * y + z * z;
    // Coarse steps can make x, y and z longer than a unit vector, which leaves no room for w; they
    // are then scaled to length 1 with w = 0. Otherwise w is the root that completes unit length,
    // and so never negative.
    if (s >= 1.0f)
    {
        float k = 1.0f / std::sqrt(s);
        return Quaternion(x * k, y * k, z * k, 0.0f);
    }
    return Quaternion(x, y, z, std::sqrt(1.0f - s));
}

Vector3 LerpVector(const Vector3& a, const Vector3& b, float f)
{
    // Weighting both ends gives exactly b at f = 1 for finite values, which a + (b - a) * f need
    // not do after rounding.
    float g = 1.0f - f;
    return Vector3(a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f);
}

// Interpolates the short way round the circle. The single wrap on the result is enough when both
// angles lie within -pi to pi and t within 0 to 1.
float LerpAngle(float a, float b, float t)
{
    float d = b - a;
    if (d > kPi)
    {
        // From -3 to 3 the plain difference is 6, but the short way is 6 - 2 pi, about -0.283. At
        // t = 1 this gives -3.283, which the wrap brings back to 3.
        float r = a + (d - kTwoPi) * t;
        return r < -kPi ? r + kTwoPi : r;
    }
    if (d < -kPi)
    {
        float r = a + (d + kTwoPi) * t;
        return r > kPi ? r - kTwoPi : r;
    }
    return a + d * t;
}
