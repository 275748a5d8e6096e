/*
 * Turns timed rotation, translation, scale or float keys into a byte record, trading size against
 * error. For a channel with keys it builds candidate encodings, decodes them again with the
 * reader's arithmetic to measure their largest error, and lets Choose take the smallest one within
 * tolerance. WriteTransformTrack and WriteFloatTrack check the times first, then pick the channel
 * encodings, then write the times, and fill in the header last, since it needs the codes of all
 * those choices. The value functions come in pairs, one giving the stored code and one the value
 * read back; change both together or the measured errors stop matching the record.
 */
#include "tools/animpack/KeyTrackWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace keytrack
{

namespace
{

// The format's constants, as the engine reads them.
constexpr float kPi = 3.1415927f;
constexpr float kQuantisedStep = 3.0518513e-5f; // one unit in the last place above 1/32767
constexpr float kAngleStep = 9.5875264e-5f;     // 2 pi / 65535
// This is 1/511, so code 511 reads back as about 0 and code 1022 as about 1.
constexpr float kPackedQuaternionStep = 0.0019569471f;
constexpr float kFrameStep = 0.041666668f; // 1/24 s
constexpr float kSpanStep = 1.5259022e-5f; // 1/65535
constexpr float kRangeStep = 1.0f / 32767.0f;
constexpr float kAxisYStep = 6.1038882e-5f; // 1/16383
constexpr float kFractionStep = 0.003921569f;
constexpr float kCompactStep = 1.0f / 4096.0f;
constexpr float kWordStep = 1.0f / 1024.0f;

// The stream header stores a component's bit count in four bits, so 15 is the largest it can name.
// Three components then take at most 45 bits a key, which fits the 64-bit field that
// RotationStream builds.
constexpr int kMaxRotationStreamBits = 15;
// A float holds integers of up to 24 bits exactly, so a code of 23 bits divided by a power of two
// loses nothing in StreamFraction.
constexpr int kMaxVectorStreamBits = 23;
constexpr int kMaxVectorStreamKeyBits = 64;
// Frame times are stored in one byte, so the last one that fits is 255/24 = 10.625 seconds.
constexpr int kMaxFrameTime = 255;
// WriteTimes picks these by index and pairs index 0 with kTimeUniform24 and index 1 with
// kTimeUniform12, so the order matters.
constexpr float kUniformRates[] = {24.0f, 12.0f};
// How far a time may lie from a grid point and still count as on it.
constexpr float kGridSlack = 1e-4f;
constexpr int kLengthCountBit = 0x80;

// Little-endian (and the few big-endian) fields of a record.
class Bytes
{
public:
    // Masks to the low byte, so the wider writers below can pass shifted values without clearing
    // the upper bits first.
    void U8(uint32_t v) { mText.push_back(static_cast<char>(v & 0xff)); }
    // Used for the 16-bit angles, the rotation stream's bounds, the compact constant and the
    // 16-bit key times, while the other multi-byte fields go low byte first. Swapping the two
    // orders changes the record without any error here.
    void U16BE(uint32_t v)
    {
        U8(v >> 8);
        U8(v);
    }
    void U16LE(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32LE(uint32_t v)
    {
        U16LE(v);
        U16LE(v >> 16);
    }
    void U64LE(uint64_t v)
    {
        U32LE(static_cast<uint32_t>(v));
        U32LE(static_cast<uint32_t>(v >> 32));
    }
    void Append(const std::string& more) { mText += more; }
    // Hands out the text itself rather than a copy: the track writers use it to overwrite the
    // header bytes after the times are written.
    std::string& Text() { return mText; }

private:
    std::string mText;
};

// A bit stream of fixed-width fields, most significant bit first over little-endian 64-bit words.
class BitWriter
{
public:
    // Rounds the total up to whole 64-bit words and starts them at zero: 100 fields of 39 bits are
    // 3900 bits, so 61 words. A width of zero gives no words, and the stream then adds no bytes.
    BitWriter(int width, int count) : mWidth(width), mWords((static_cast<size_t>(width) * count + 63) / 64, 0) {}
    // Sets bits but does not clear them, so an index must be written once. Fields may cross words:
    // with width 3, index 21 starts at bit 63, so its first bit is the lowest of word 0 and the
    // other two are the highest of word 1.
    void Put(int index, uint64_t field)
    {
        uint64_t first = static_cast<uint64_t>(index) * mWidth;
        for (int bit = 0; bit < mWidth; ++bit)
        {
            if ((field >> (mWidth - 1 - bit)) & 1u)
            {
                uint64_t at = first + bit;
                mWords[at / 64] |= uint64_t(1) << (63 - at % 64);
            }
        }
    }
    // Writes whole words, so a stream's length is a multiple of 8 bytes and the unused bits at its
    // end are zero.
    void WriteTo(Bytes& out) const
    {
        for (uint64_t word : mWords)
        {
            out.U64LE(word);
        }
    }
    size_t GetBytes() const { return mWords.size() * 8; }

private:
    int mWidth;
    std::vector<uint64_t> mWords;
};

template <typename T>
T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Rounds halves upwards (2.5 to 3, -2.5 to -2). The clamp works on the double, before the
// conversion to int, because converting a value outside int's range is undefined. A NaN fails the
// comparison with itself and gives lo.
int RoundClamp(double v, int lo, int hi)
{
    if (!(v == v))
    {
        return lo;
    }
    return static_cast<int>(Clamp<double>(std::floor(v + 0.5), lo, hi));
}

// Sums the squares in double so that small components keep their precision. A zero quaternion has
// no direction to scale, and the division would give NaN, so it becomes the default Quat.
Quat Normalised(const Quat& q)
{
    double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (n == 0.0)
    {
        return Quat{};
    }
    return Quat{float(q.x / n), float(q.y / n), float(q.z / n), float(q.w / n)};
}

// The same rotation with w >= 0.
Quat Canonical(const Quat& q)
{
    Quat n = Normalised(q);
    // The packed and stream forms leave out w and the reader takes the positive root for it. A key
    // with negative w would come back as another rotation, so the sign of the whole quaternion is
    // flipped first; q and -q are the same rotation.
    if (n.w < 0.0f)
    {
        return Quat{-n.x, -n.y, -n.z, -n.w};
    }
    return n;
}

float Component(const Quat& q, int i)
{
    return i == 0 ? q.x : (i == 1 ? q.y : q.z);
}

float Component(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

void SetComponent(Vec3& v, int i, float value)
{
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}

// Takes the largest difference on one axis, not the straight-line distance. The stream chooses its
// bits axis by axis against the same tolerance, so the two measures agree.
float VectorError(const Vec3& a, const Vec3& b)
{
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

// --- Value forms: the stored integer of a value and the value the engine reads back from it.

uint32_t QuantisedCode(float c)
{
    // Maps -1, 0 and 1 to codes 0, 32767 and 65534. The step is the reader's constant and not
    // exactly 1/32767, so the code is found by dividing by it.
    return static_cast<uint32_t>(RoundClamp((double(c) + 1.0) / kQuantisedStep, 0, 65535));
}

float QuantisedValue(uint32_t code)
{
    return static_cast<float>(code) * kQuantisedStep - 1.0f;
}

// Stores x, y and z in ten bits each and leaves the top two bits zero. For example 0.5 gives 1.5 *
// 511 = 766.5, rounded to code 767, which reads back as about 0.501. The keys are made canonical
// here because w is not stored.
uint32_t PackedQuaternionCode(const Quat& q)
{
    Quat c = Canonical(q);
    uint32_t x = RoundClamp((double(c.x) + 1.0) * 511.0, 0, 1023);
    uint32_t y = RoundClamp((double(c.y) + 1.0) * 511.0, 0, 1023);
    uint32_t z = RoundClamp((double(c.z) + 1.0) * 511.0, 0, 1023);
    return x | y << 10 | z << 20;
}

Quat PackedQuaternionValue(uint32_t word)
{
    float x = static_cast<float>(word & 1023u) * kPackedQuaternionStep - 1.0f;
    float y = static_cast<float>((word >> 10) & 1023u) * kPackedQuaternionStep - 1.0f;
    float z = static_cast<float>((word >> 20) & 1023u) * kPackedQuaternionStep - 1.0f;
    float s = x * x + y * y + z * z;
    // Rounding can push the three components to unit length or beyond, where w would be the root
    // of a negative number. They are then scaled back to unit length and w is zero, a half turn.
    if (s >= 1.0f)
    {
        float k = 1.0f / std::sqrt(s);
        return Quat{x * k, y * k, z * k, 0.0f};
    }
    return Quat{x, y, z, std::sqrt(1.0f - s)};
}

// Covers [-pi, pi] with 65536 codes, so both ends are exact to rounding but 0 falls halfway
// between codes 32767 and 32768. A zero angle therefore comes back about 0.00005 radians off.
uint32_t AngleCode(float a)
{
    return static_cast<uint32_t>(RoundClamp((double(a) + kPi) / kAngleStep, 0, 65535));
}

float AngleValue(uint32_t code)
{
    return static_cast<float>(code) * kAngleStep - kPi;
}

// A float kept to its top `keep` bits (sign, exponent and mantissa), rounded to nearest.
uint32_t RoundBits(float v, int keep)
{
    // Adds half of the dropped part and then cuts. With 21 bits kept, 0.1 is 0x3dcccccd; adding
    // 0x400 and clearing the low 11 bits gives 0x3dccd000, about 0.1000061.
    uint32_t bits = std::bit_cast<uint32_t>(v);
    int drop = 32 - keep;
    uint32_t half = uint32_t(1) << (drop - 1);
    uint32_t mask = ~((uint32_t(1) << drop) - 1);
    // Rounding the magnitude up may carry into the exponent, which is the next representable value; never past the
    // largest finite one.
    uint32_t magnitude = bits & 0x7fffffffu;
    // Magnitudes from 2^127 up are cut without the added half, so a large finite value cannot
    // carry into infinity.
    if (magnitude < 0x7f000000u)
    {
        magnitude += half;
    }
    return ((bits & 0x80000000u) | magnitude) & mask;
}

// The same, rounded towards minus infinity (down) or plus infinity (up): the bound of a range that must hold v.
uint32_t RoundBitsDirected(float v, int keep, bool up)
{
    int drop = 32 - keep;
    uint32_t mask = ~((uint32_t(1) << drop) - 1);
    uint32_t bits = std::bit_cast<uint32_t>(v) & mask; // towards zero
    float truncated = std::bit_cast<float>(bits);
    // Cutting moves a value towards zero, which is the wrong way for half of the cases. For -0.1
    // with 21 bits the cut gives about -0.0999908: good as an upper bound, but as a lower bound it
    // lies above the value, so one step more makes it -0.1000061.
    if ((up && truncated < v) || (!up && truncated > v))
    {
        // One step away from zero.
        bits += uint32_t(1) << drop;
    }
    return bits;
}

constexpr int kPackedXYBits = 21;
constexpr int kPackedZBits = 22;

uint64_t PackVectorBits(uint32_t x, uint32_t y, uint32_t z)
{
    // Packs 21 + 21 + 22 = 64 bits, x highest and z lowest. The shifts right drop exactly the low
    // bits that the rounding has already cleared, 11 for x and y and 10 for z, so they must follow
    // kPackedXYBits and kPackedZBits.
    return uint64_t(x >> 11) << 43 | uint64_t(y >> 11) << 22 | uint64_t(z >> 10);
}

uint64_t PackedVectorCode(const Vec3& v)
{
    return PackVectorBits(RoundBits(v.x, kPackedXYBits), RoundBits(v.y, kPackedXYBits), RoundBits(v.z, kPackedZBits));
}

uint64_t PackedVectorBound(const Vec3& v, bool up)
{
    return PackVectorBits(RoundBitsDirected(v.x, kPackedXYBits, up), RoundBitsDirected(v.y, kPackedXYBits, up),
                          RoundBitsDirected(v.z, kPackedZBits, up));
}

Vec3 PackedVectorValue(uint64_t v)
{
    // Puts the kept bits back at the top of a 32-bit float with zeros below, which reverses
    // PackVectorBits exactly. What error remains comes from the rounding before packing.
    uint32_t x = static_cast<uint32_t>(v >> 43) << 11;
    uint32_t y = static_cast<uint32_t>((v >> 22) & 0x1fffffu) << 11;
    uint32_t z = static_cast<uint32_t>(v & 0x3fffffu) << 10;
    return Vec3{std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z)};
}

// Stores each component in steps of 1/1024 from -0.5. The top code is 1023, so 0.5 gives 1024, is
// clamped, and reads back as 511/1024, about 0.499. TranslationCandidates checks the range before
// it offers this form.
uint32_t WordCode(const Vec3& v)
{
    uint32_t x = RoundClamp(double(v.x) * 1024.0 + 512.0, 0, 1023);
    uint32_t y = RoundClamp(double(v.y) * 1024.0 + 512.0, 0, 1023);
    uint32_t z = RoundClamp(double(v.z) * 1024.0 + 512.0, 0, 1023);
    return x | y << 10 | z << 20;
}

Vec3 WordValue(uint32_t w)
{
    return Vec3{(static_cast<float>(w & 1023u) - 512.0f) * kWordStep,
                (static_cast<float>((w >> 10) & 1023u) - 512.0f) * kWordStep,
                (static_cast<float>((w >> 20) & 1023u) - 512.0f) * kWordStep};
}

// The exact fraction v / 2^b the engine forms for stream fields.
float StreamFraction(uint32_t v, int bits)
{
    // The divisor is 2^b, not 2^b - 1, so the fraction stays below 1 and a range's maximum is not
    // reached: with 3 bits the top code gives 7/8. A width of zero stands for the minimum alone.
    if (bits == 0)
    {
        return 0.0f;
    }
    return static_cast<float>(v) / static_cast<float>(uint32_t(1) << bits);
}

// --- Candidates: one encoding of one channel, with its bytes and its largest error.

struct Candidate
{
    // A default candidate is invalid and has infinite error, so Choose skips it. For a channel
    // without keys, WriteTransformTrack sets just the form and a zero error and leaves mBytes
    // empty, which adds nothing to the record. mBytes holds the channel's own bytes, without
    // header or times.
    int mForm = -1;
    std::string mBytes;
    float mError = std::numeric_limits<float>::infinity();
    bool mValid = false;
};

Candidate Make(int form, Bytes& bytes, float error)
{
    Candidate c;
    c.mForm = form;
    c.mBytes = bytes.Text();
    c.mError = error;
    c.mValid = true;
    return c;
}

// The encodings that hold one value for every key.
constexpr int kSingleRotationForms[] = {kRotationNone, kRotationQuantised, kRotationPacked};
// The lengths of these lists are passed by hand as 3 and 2 in WriteTransformTrack and
// WriteFloatTrack, so a form added here needs those calls changed too.
constexpr int kSingleTranslationForms[] = {kTranslationNone, kTranslationPacked, kTranslationWord};
constexpr int kSingleScaleForms[] = {kScaleNone, kScalePacked, kScaleUnit};
constexpr int kSingleFloatForms[] = {kFloatValue, kFloatZero};

bool IsSingleForm(int form, const int* singles, int count)
{
    return std::find(singles, singles + count, form) != singles + count;
}

// The smallest candidate within tolerance, else the most precise. A forced form is taken as it is, except a
// single-value form for keys that move.
bool Choose(const std::vector<Candidate>& candidates, float tolerance, int forced, const int* singles, int singleCount,
            Candidate& chosen, std::string& error, const char* channel)
{
    // best is the smallest candidate within tolerance; closest is the most precise one, kept for
    // the case where none is good enough. The caller learns of that case from mOverTolerance, not
    // from a failure.
    const Candidate* best = nullptr;
    const Candidate* closest = nullptr;
    for (const Candidate& c : candidates)
    {
        if (!c.mValid)
        {
            continue;
        }
        if (forced >= 0)
        {
            // The first candidate with the forced code wins, whatever its size. The two
            // translation streams share a code and the compact one is added first, so a forced
            // stream is compact when the keys allow it.
            if (c.mForm == forced)
            {
                // A form that holds a value per key is accepted even over tolerance, but a
                // single-value form would drop the movement altogether, so that is an error.
                if (IsSingleForm(forced, singles, singleCount) && c.mError > tolerance)
                {
                    error = std::string("the ") + channel + " keys move: encoding " + std::to_string(forced) +
                            " holds one value";
                    return false;
                }
                chosen = c;
                return true;
            }
            continue;
        }
        // The comparison is strict, so of two candidates of equal size the one added earlier
        // stays. The order in which the candidate functions add them therefore settles ties.
        if (c.mError <= tolerance && (best == nullptr || c.mBytes.size() < best->mBytes.size()))
        {
            best = &c;
        }
        if (closest == nullptr || c.mError < closest->mError)
        {
            closest = &c;
        }
    }
    // Reached when the forced form was not offered: for example a word translation with keys
    // beyond 0.5, an axis and angle for keys that turn about different axes, or a form with a
    // value per key when the track has one key.
    if (forced >= 0)
    {
        error = std::string("the ") + channel + " keys cannot take encoding " + std::to_string(forced);
        return false;
    }
    if (best == nullptr)
    {
        best = closest;
    }
    if (best == nullptr)
    {
        error = std::string("no encoding holds the ") + channel + " keys";
        return false;
    }
    chosen = *best;
    return true;
}

// --- Rotations.

// The largest distance between a key and its decoded value.
template <typename T>
float MaxError(const std::vector<T>& keys, const std::function<T(size_t)>& decoded,
               float (*distance)(const T&, const T&))
{
    float worst = 0.0f;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        worst = std::max(worst, distance(keys[i], decoded(i)));
    }
    return worst;
}

float MaxRotationError(const std::vector<Quat>& keys, const std::function<Quat(size_t)>& decoded)
{
    return MaxError<Quat>(keys, decoded, RotationDistance);
}

// The axis shared by every key, or false when the keys turn about different axes.
bool FindCommonAxis(const std::vector<Quat>& keys, float tolerance, Vec3& axis)
{
    // Takes the axis from the key with the longest vector part, since the direction of a short one
    // is mostly rounding error. When no key turns at all, the z axis stands in, so that there is a
    // unit vector to store.
    double best = -1.0;
    for (const Quat& k : keys)
    {
        Quat c = Canonical(k);
        double s = double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z;
        if (s > best)
        {
            best = s;
            double n = std::sqrt(s);
            axis = n > 0.0 ? Vec3{float(c.x / n), float(c.y / n), float(c.z / n)} : Vec3{0.0f, 0.0f, 1.0f};
        }
    }
    for (const Quat& k : keys)
    {
        Quat c = Canonical(k);
        // The part of the vector across the axis measures how far the key turns about another axis.
        double along = double(c.x) * axis.x + double(c.y) * axis.y + double(c.z) * axis.z;
        double cx = c.x - along * axis.x;
        double cy = c.y - along * axis.y;
        double cz = c.z - along * axis.z;
        // The vector part is the sine of half the angle, so for small turns twice its length is
        // the angle. An off-axis part of 0.001 thus counts as 0.002 radians and can be compared
        // with the rotation tolerance.
        if (2.0 * std::sqrt(cx * cx + cy * cy + cz * cz) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// Stores x in 16 bits, y in 15 and the sign of z in the top bit. The size of z is found again from
// unit length, so the axis must be a unit vector. The z axis itself gives 32767 and 16383, and a
// clear top bit.
uint32_t AxisWord(const Vec3& axis)
{
    uint32_t x = RoundClamp((double(axis.x) + 1.0) * 32767.0, 0, 65535);
    uint32_t y = RoundClamp((double(axis.y) + 1.0) * 16383.0, 0, 32767);
    return x | y << 16 | (axis.z < 0.0f ? 0x80000000u : 0u);
}

Vec3 AxisValue(uint32_t word)
{
    float x = static_cast<float>(word & 0xffffu) * kRangeStep - 1.0f;
    float y = static_cast<float>((word >> 16) & 0x7fffu) * kAxisYStep - 1.0f;
    // Rounding of x and y can make this slightly negative when z is near zero; z is then taken as
    // 0 instead of the root of a negative number.
    float s = 1.0f - x * x - y * y;
    float z = s > 0.0f ? std::sqrt(s) : 0.0f;
    if ((word & 0x80000000u) != 0)
    {
        z = -z;
    }
    return Vec3{x, y, z};
}

Quat FromAxisAngle(const Vec3& axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)};
}

// Gives the signed turn about the axis and ignores what lies across it, which FindCommonAxis has
// already held within tolerance. The canonical w is not negative, so the result falls in the range
// that AngleCode can store.
float AngleAbout(const Quat& q, const Vec3& axis)
{
    Quat c = Canonical(q);
    double along = double(c.x) * axis.x + double(c.y) * axis.y + double(c.z) * axis.z;
    double a = 2.0 * std::atan2(along, double(c.w));
    // Within [-pi, pi]: a rotation by more than pi is the rotation the other way round.
    if (a > kPi)
    {
        a -= 2.0 * kPi;
    }
    if (a < -kPi)
    {
        a += 2.0 * kPi;
    }
    return static_cast<float>(a);
}

// Serves both rotations about one axis and float tracks. errorOf takes a key's index and its
// decoded angle, so each caller measures in its own terms. The prefixes are what goes before the
// angles: the axis word for rotations, nothing for floats.
void AddAngleCandidates(const std::vector<float>& angles, const std::function<float(size_t, float)>& errorOf,
                        int sixteenForm, int eightForm, const Bytes& prefix8, const Bytes& prefix16,
                        std::vector<Candidate>& out)
{
    // 16-bit angles.
    {
        Bytes b = prefix16;
        float worst = 0.0f;
        for (size_t i = 0; i < angles.size(); ++i)
        {
            uint32_t code = AngleCode(angles[i]);
            b.U16BE(code);
            worst = std::max(worst, errorOf(i, AngleValue(code)));
        }
        out.push_back(Make(sixteenForm, b, worst));
    }
    // A base and a range, and one byte per key.
    {
        float lo = *std::min_element(angles.begin(), angles.end());
        float hi = *std::max_element(angles.begin(), angles.end());
        // The range is stored with the angle code, whose largest value is pi, so a wider spread of
        // angles cannot use this form.
        if (hi - lo <= kPi)
        {
            uint32_t baseCode = AngleCode(lo);
            float base = AngleValue(baseCode);
            // The range is measured from the base as it reads back, not from lo, so that rounding
            // the base does not move the upper end.
            uint32_t rangeCode = AngleCode(hi - base);
            float range = AngleValue(rangeCode);
            Bytes b = prefix8;
            b.U32LE(baseCode << 16 | rangeCode);
            float worst = 0.0f;
            for (size_t i = 0; i < angles.size(); ++i)
            {
                // Places the angle in 255 steps of the range: with base 0 and range 1, an angle of
                // 0.5 gives 127.5, code 128, and reads back as about 0.502. The clamp catches a
                // lowest angle that lies just under the rounded base.
                uint32_t f = range != 0.0f ? RoundClamp((double(angles[i]) - base) / range * 255.0, 0, 255) : 0;
                b.U8(f);
                worst = std::max(worst, errorOf(i, base + range * (static_cast<float>(f) * kFractionStep)));
            }
            out.push_back(Make(eightForm, b, worst));
        }
    }
}

// One rotation stream at the given bit counts (per component; the ranges are the keys').
Candidate RotationStream(const std::vector<Quat>& canonical, const std::vector<Quat>& keys, const int bits[3])
{
    int minCode[3];
    int maxCode[3];
    bool present[3];
    for (int c = 0; c < 3; ++c)
    {
        float lo = Component(canonical[0], c);
        float hi = lo;
        for (const Quat& q : canonical)
        {
            lo = std::min(lo, Component(q, c));
            hi = std::max(hi, Component(q, c));
        }
        // The minimum is rounded down and the maximum up, so the stored range holds the keys and
        // the codes below are not clamped by a range that is too narrow.
        minCode[c] = Clamp(static_cast<int>(std::floor(double(lo) * 32767.0)), -32767, 32767);
        maxCode[c] = Clamp(static_cast<int>(std::ceil(double(hi) * 32767.0)), -32767, 32767);
        if (bits[c] == 0)
        {
            // Only the minimum is stored: the nearest code to the constant.
            minCode[c] = RoundClamp(double(lo + hi) * 0.5 * 32767.0, -32767, 32767);
            maxCode[c] = minCode[c];
        }
        // A component with no bits and a minimum code of zero is left out entirely: it takes no
        // bytes for bounds, its flag stays clear, and it reads back as 0.
        present[c] = bits[c] > 0 || minCode[c] != 0;
    }
    int width = bits[0] + bits[1] + bits[2];
    Bytes b;
    // The first byte has the presence flags in bits 1 to 3 and z's bit count in the high half; the
    // second has y's count low and x's high. With all present and counts 10, 9 and 12 for x, y and
    // z, the bytes are 0xce and 0xa9.
    b.U8((present[0] ? 2u : 0u) | (present[1] ? 4u : 0u) | (present[2] ? 8u : 0u) | uint32_t(bits[2]) << 4);
    b.U8(uint32_t(bits[1]) | uint32_t(bits[0]) << 4);
    float minimum[3];
    float maximum[3];
    for (int c = 0; c < 3; ++c)
    {
        // Rebuilds the bounds from their codes, so that the keys are coded against the range the
        // reader will have and not the original one.
        minimum[c] = present[c] ? static_cast<float>(minCode[c]) * kRangeStep : 0.0f;
        maximum[c] = present[c] && bits[c] > 0 ? static_cast<float>(maxCode[c]) * kRangeStep : minimum[c];
        if (present[c])
        {
            // The cast keeps a negative code in two's complement: -16384 is written as 0xc000.
            b.U16BE(static_cast<uint16_t>(minCode[c]));
            if (bits[c] > 0)
            {
                b.U16BE(static_cast<uint16_t>(maxCode[c]));
            }
        }
    }
    BitWriter stream(width, static_cast<int>(canonical.size()));
    std::vector<Quat> decoded(canonical.size());
    for (size_t i = 0; i < canonical.size(); ++i)
    {
        uint64_t field = 0;
        float value[3];
        for (int c = 0; c < 3; ++c)
        {
            float span = maximum[c] - minimum[c];
            uint32_t v = 0;
            if (bits[c] > 0 && span > 0.0f)
            {
                // The place in the range is taken on a scale of 65535 and its top bits are kept.
                // With 4 bits, 30000 / 4096 = 7.3 gives code 7, which is read as 7 * 4096 = 28672,
                // about 0.4375 of the range.
                double scaled = (double(Component(canonical[i], c)) - minimum[c]) / span * 65535.0;
                v = RoundClamp(scaled / double(1u << (16 - bits[c])), 0, (1 << bits[c]) - 1);
            }
            field = field << bits[c] | v;
            uint32_t u = (v << (16 - bits[c])) & 0xffffu;
            value[c] = minimum[c] + static_cast<float>(u) * span * (1.0f / 65535.0f);
        }
        stream.Put(static_cast<int>(i), field);
        // Rebuilds w as its positive root, which is right because the keys were made canonical.
        // The max keeps rounding errors from giving the root of a negative number.
        float s = 1.0f - value[0] * value[0] - value[1] * value[1] - value[2] * value[2];
        decoded[i] = Quat{value[0], value[1], value[2], std::sqrt(std::max(0.0f, s))};
    }
    stream.WriteTo(b);
    return Make(kRotationStream, b, MaxRotationError(keys, [&](size_t i) { return decoded[i]; }));
}

// The smallest bit counts whose stream holds every component within the given error, or all 15.
void StreamBitsFor(const std::vector<Quat>& canonical, float componentError, int bits[3])
{
    for (int c = 0; c < 3; ++c)
    {
        float lo = Component(canonical[0], c);
        float hi = lo;
        for (const Quat& q : canonical)
        {
            lo = std::min(lo, Component(q, c));
            hi = std::max(hi, Component(q, c));
        }
        // A range quantised outwards to 1/32767, and the top code one step below the maximum.
        float span = hi - lo + 2.0f * kRangeStep;
        bits[c] = 0;
        // With no bits the worst error is half the spread plus a grid step; with b bits it is one
        // step of the range. For a spread of 0.1 and an allowed error of 0.001, 6 bits give
        // 0.00156 and 7 give 0.00078, so 7 are taken.
        while (bits[c] < kMaxRotationStreamBits &&
               (bits[c] == 0 ? (hi - lo) * 0.5f + kRangeStep : span / float(1 << bits[c])) > componentError)
        {
            ++bits[c];
        }
    }
}

bool RotationCandidates(const std::vector<Quat>& keys, const Tolerance& tolerance, const Forms& forms, bool single,
                        std::vector<Candidate>& out)
{
    size_t n = keys.size();
    std::vector<Quat> canonical(n);
    for (size_t i = 0; i < n; ++i)
    {
        canonical[i] = Canonical(keys[i]);
    }
    // Single values: identity (nothing stored), the packed and the quantised form of the first key.
    {
        Bytes b;
        // Takes no bytes, so it wins whenever the keys stay within tolerance of no turn at all.
        out.push_back(Make(kRotationNone, b, MaxRotationError(keys, [](size_t) { return Quat{}; })));
    }
    {
        Bytes b;
        // Stores the first key, but the error is measured over the whole track. Keys that move
        // past the tolerance therefore rule this candidate out without a separate test for
        // constant tracks.
        uint32_t code = PackedQuaternionCode(canonical[0]);
        b.U32LE(code);
        Quat value = PackedQuaternionValue(code);
        out.push_back(Make(kRotationPacked, b, MaxRotationError(keys, [&](size_t) { return value; })));
    }
    {
        Bytes b;
        Quat value;
        for (int c = 0; c < 4; ++c)
        {
            float comp =
                c == 0 ? canonical[0].x : (c == 1 ? canonical[0].y : (c == 2 ? canonical[0].z : canonical[0].w));
            uint32_t code = QuantisedCode(comp);
            b.U16LE(code);
            (c == 0 ? value.x : (c == 1 ? value.y : (c == 2 ? value.z : value.w))) = QuantisedValue(code);
        }
        // All four components are stored and used as read, without scaling to unit length.
        // RotationDistance takes the ratio of two parts that both grow with that length, so it
        // does not disturb the measured error.
        out.push_back(Make(kRotationQuantised, b, MaxRotationError(keys, [&](size_t) { return value; })));
    }
    // One key needs no form with a value per key, so the search ends with the single values.
    if (single)
    {
        return true;
    }
    // One value per key.
    {
        Bytes b;
        std::vector<Quat> decoded(n);
        for (size_t i = 0; i < n; ++i)
        {
            const Quat& q = canonical[i];
            float comps[4] = {q.x, q.y, q.z, q.w};
            float values[4];
            for (int c = 0; c < 4; ++c)
            {
                uint32_t code = QuantisedCode(comps[c]);
                b.U16LE(code);
                values[c] = QuantisedValue(code);
            }
            decoded[i] = Quat{values[0], values[1], values[2], values[3]};
        }
        out.push_back(Make(kRotationQuantisedKeys, b, MaxRotationError(keys, [&](size_t i) { return decoded[i]; })));
    }
    {
        Bytes b;
        std::vector<Quat> decoded(n);
        for (size_t i = 0; i < n; ++i)
        {
            uint32_t code = PackedQuaternionCode(canonical[i]);
            b.U32LE(code);
            decoded[i] = PackedQuaternionValue(code);
        }
        out.push_back(Make(kRotationPackedKeys, b, MaxRotationError(keys, [&](size_t i) { return decoded[i]; })));
    }
    // Turns about one axis: an axis and an angle per key.
    Vec3 axis;
    if (FindCommonAxis(keys, tolerance.mRotation, axis))
    {
        uint32_t word = AxisWord(axis);
        // The errors below are measured with the axis as it reads back, so they include its
        // rounding as well as that of the angles.
        Vec3 stored = AxisValue(word);
        std::vector<float> angles(n);
        for (size_t i = 0; i < n; ++i)
        {
            angles[i] = AngleAbout(keys[i], axis);
        }
        Bytes prefix;
        prefix.U32LE(word);
        AddAngleCandidates(
            angles, [&](size_t i, float angle) { return RotationDistance(keys[i], FromAxisAngle(stored, angle)); },
            kRotationAxisAngle16, kRotationAxisAngle8, prefix, prefix, out);
    }
    // The stream, at the bit counts asked for or at the fewest that reach the tolerance.
    if (forms.mStreamBits[0] >= 0 || forms.mStreamBits[1] >= 0 || forms.mStreamBits[2] >= 0)
    {
        // Once one component's count is given, no search is made: a component left negative gets
        // the full 15 bits, and the result is offered whatever its error.
        int bits[3];
        for (int c = 0; c < 3; ++c)
        {
            bits[c] = Clamp(forms.mStreamBits[c] < 0 ? kMaxRotationStreamBits : forms.mStreamBits[c], 0,
                            kMaxRotationStreamBits);
        }
        out.push_back(RotationStream(canonical, keys, bits));
    }
    else
    {
        // An error in one component makes a larger error in the angle: the vector part is the sine
        // of half the angle, and w is rebuilt from x, y and z, which magnifies errors near a half
        // turn. The search starts at a quarter of the tolerance and halves from there; a tolerance
        // of 0.001 tries 0.00025, then 0.000125.
        float componentError = tolerance.mRotation * 0.25f;
        for (int attempt = 0; attempt < 8; ++attempt, componentError *= 0.5f)
        {
            int bits[3];
            StreamBitsFor(canonical, componentError, bits);
            Candidate c = RotationStream(canonical, keys, bits);
            bool last = bits[0] == kMaxRotationStreamBits && bits[1] == kMaxRotationStreamBits &&
                        bits[2] == kMaxRotationStreamBits;
            // Stops at the first stream that is good enough, at full width, or at the eighth try.
            // One stream is offered in each case, so a forced stream or the most precise fallback
            // has something to take.
            if (c.mError <= tolerance.mRotation || last || attempt == 7)
            {
                out.push_back(c);
                break;
            }
        }
    }
    return true;
}

// --- Vectors (translations and scales).

float MaxVectorError(const std::vector<Vec3>& keys, const std::function<Vec3(size_t)>& decoded)
{
    return MaxError<Vec3>(keys, decoded, VectorError);
}

// Starts from the first key, so the list must not be empty; the track writers skip a channel
// without keys.
void Bounds(const std::vector<Vec3>& keys, Vec3& lo, Vec3& hi)
{
    lo = hi = keys[0];
    for (const Vec3& k : keys)
    {
        lo = Vec3{std::min(lo.x, k.x), std::min(lo.y, k.y), std::min(lo.z, k.z)};
        hi = Vec3{std::max(hi.x, k.x), std::max(hi.y, k.y), std::max(hi.z, k.z)};
    }
}

// One axis of a vector stream: its minimum, maximum and bit count, and (compact form) its mode and record.
struct StreamAxis
{
    float mMinimum = 0.0f;
    float mMaximum = 0.0f;
    int mBits = 0;
    // The mode settles what mRecord holds: 0 is a constant zero with no bytes, 3 a constant in two
    // bytes, 1 a range within [-1, 1) in four bytes, and 2 a range within [-8, 8) in five.
    int mMode = 0;
    Bytes mRecord;
};

// Runs the same coding and decoding as WriteStreamKeys for one axis, without writing. The two must
// stay alike, or the bit counts chosen here will not give the error that the stream has.
float AxisError(const std::vector<Vec3>& keys, int c, const StreamAxis& axis)
{
    float span = axis.mMaximum - axis.mMinimum;
    float worst = 0.0f;
    for (const Vec3& k : keys)
    {
        float value = Component(k, c);
        uint32_t v = 0;
        if (axis.mBits > 0 && span > 0.0f)
        {
            // For a range from -1 to 1 and 3 bits, 0.5 gives 0.75 * 8 = 6 and reads back exactly.
            // The maximum, 1, gives 8, is clamped to 7, and reads back as 0.75.
            v = RoundClamp((double(value) - axis.mMinimum) / span * double(1u << axis.mBits), 0, (1 << axis.mBits) - 1);
        }
        worst = std::max(worst, std::fabs(value - (axis.mMinimum + StreamFraction(v, axis.mBits) * span)));
    }
    return worst;
}

// The fewest bits (up to 23) for which the axis holds the keys within the tolerance, or the most.
void ChooseAxisBits(const std::vector<Vec3>& keys, int c, float tolerance, int forced, StreamAxis& axis)
{
    if (forced >= 0)
    {
        axis.mBits = std::min(forced, kMaxVectorStreamBits);
        return;
    }
    // Tries the counts from zero up, where zero keeps just the minimum. If none is good enough,
    // the loop ends with mBits at 23.
    for (axis.mBits = 0; axis.mBits < kMaxVectorStreamBits; ++axis.mBits)
    {
        if (AxisError(keys, c, axis) <= tolerance)
        {
            return;
        }
    }
}

// The compact record of one axis: the smallest mode that holds it, or false when the keys leave [-8, 8).
bool CompactAxis(const std::vector<Vec3>& keys, int c, float tolerance, int forcedBits, StreamAxis& axis)
{
    Vec3 lo;
    Vec3 hi;
    Bounds(keys, lo, hi);
    float a = Component(lo, c);
    float b = Component(hi, c);
    // A negative count leaves the choice free, zero asks for a constant, and a positive count goes
    // straight to the ranges below.
    if (forcedBits <= 0)
    {
        // Constant zero, then a constant on the 1/4096 grid.
        axis = StreamAxis{};
        // With a default axis this tests whether zero alone is within tolerance. It is taken when
        // the choice is free; a forced count of zero goes on to store the constant.
        if (AxisError(keys, c, axis) <= tolerance && forcedBits < 0)
        {
            return true;
        }
        if (a >= -8.0f && b < 8.0f)
        {
            // Stores the middle of the keys' range, which halves the worst error. A constant 0.3
            // gives 8.3 * 4096 = 33996.8, code 33997, and reads back as about 0.30005.
            uint32_t code = RoundClamp((double(a + b) * 0.5 + 8.0) * 4096.0, 0, 65535);
            StreamAxis constant;
            constant.mMode = 3;
            constant.mMinimum = constant.mMaximum = static_cast<float>(code) * kCompactStep - 8.0f;
            constant.mRecord.U16BE(code);
            if (AxisError(keys, c, constant) <= tolerance || forcedBits == 0)
            {
                axis = constant;
                return true;
            }
        }
    }
    // A range on the 1/4096 grid around an offset: mode 1 in [-1, 1) with 13-bit codes, mode 2 in [-8, 8) with 16-bit
    // ones; the bounds taken outwards, so the keys lie within them.
    for (int mode : {1, 2})
    {
        float offset = mode == 1 ? 1.0f : 8.0f;
        int maxCode = mode == 1 ? 8191 : 65535;
        // The largest code stands one grid step below the offset, so a key above that point could
        // not lie under the stored maximum. Such an axis goes on to the wider mode, or fails.
        if (a < -offset || b >= offset - kCompactStep)
        {
            continue;
        }
        StreamAxis ranged;
        ranged.mMode = mode;
        // Keys from 0.1 to 0.35 in mode 1 give 4505.6 and 5529.6, so the codes are 4505 and 5530
        // and the range reads back as about 0.09985 to 0.35010, just outside the keys.
        uint32_t loCode = Clamp<int>(static_cast<int>(std::floor((double(a) + offset) * 4096.0)), 0, maxCode);
        uint32_t hiCode = Clamp<int>(static_cast<int>(std::ceil((double(b) + offset) * 4096.0)), 0, maxCode);
        ranged.mMinimum = static_cast<float>(loCode) * kCompactStep - offset;
        ranged.mMaximum = static_cast<float>(hiCode) * kCompactStep - offset;
        ChooseAxisBits(keys, c, tolerance, forcedBits, ranged);
        if (mode == 1)
        {
            // Fills 32 bits: 6 for the bit count, 13 for the minimum and 13 for the maximum. Mode
            // 2 needs 16 for each bound, so its bit count takes a byte of its own.
            ranged.mRecord.U32LE(uint32_t(ranged.mBits) | loCode << 6 | hiCode << 19);
        }
        else
        {
            ranged.mRecord.U32LE(loCode | hiCode << 16);
            ranged.mRecord.U8(uint32_t(ranged.mBits));
        }
        axis = ranged;
        return true;
    }
    return false;
}

void WriteStreamKeys(const std::vector<Vec3>& keys, const StreamAxis axes[3], Bytes& b, std::vector<Vec3>& decoded)
{
    int width = axes[0].mBits + axes[1].mBits + axes[2].mBits;
    BitWriter stream(width, static_cast<int>(keys.size()));
    decoded.assign(keys.size(), Vec3{});
    for (size_t i = 0; i < keys.size(); ++i)
    {
        uint64_t field = 0;
        for (int c = 0; c < 3; ++c)
        {
            const StreamAxis& axis = axes[c];
            float span = axis.mMaximum - axis.mMinimum;
            uint32_t v = 0;
            if (axis.mBits > 0 && span > 0.0f)
            {
                v = RoundClamp((double(Component(keys[i], c)) - axis.mMinimum) / span * double(1u << axis.mBits), 0,
                               (1 << axis.mBits) - 1);
            }
            // Shifts x in first and z last, so x ends up in the highest bits of the key and comes
            // first in the stream. An axis without bits leaves the field as it was.
            field = (axis.mBits > 0 ? field << axis.mBits : field) | v;
            SetComponent(decoded[i], c, axis.mMinimum + StreamFraction(v, axis.mBits) * span);
        }
        stream.Put(static_cast<int>(i), field);
    }
    stream.WriteTo(b);
}

void AddVectorStreamCandidates(const std::vector<Vec3>& keys, float tolerance, const Forms& forms,
                               std::vector<Candidate>& out)
{
    // Compact form, when every axis lies in [-8, 8).
    StreamAxis compact[3];
    bool fits = !forms.mFullVectorStream;
    for (int c = 0; c < 3 && fits; ++c)
    {
        fits = CompactAxis(keys, c, tolerance, forms.mStreamBits[c], compact[c]);
    }
    // Three axes of 23 bits would take 69 bits, more than the 64-bit integer in which a key is
    // gathered, so a compact stream that wide is not offered.
    if (fits && compact[0].mBits + compact[1].mBits + compact[2].mBits <= kMaxVectorStreamKeyBits)
    {
        Bytes b;
        // Puts the modes in bits 1 to 6, two for each axis, and leaves bit 0 clear; the full form
        // writes 1 here, which tells the two apart. Modes 1, 1 and 0 give 0x0a. The axes' records
        // follow in the order x, y, z, and then the keys.
        b.U8(uint32_t(compact[0].mMode) << 1 | uint32_t(compact[1].mMode) << 3 | uint32_t(compact[2].mMode) << 5);
        for (StreamAxis& axis : compact)
        {
            b.Append(axis.mRecord.Text());
        }
        std::vector<Vec3> decoded;
        WriteStreamKeys(keys, compact, b, decoded);
        out.push_back(Make(kTranslationStream, b, MaxVectorError(keys, [&](size_t i) { return decoded[i]; })));
    }
    // Full form: packed bounds.
    {
        Vec3 lo;
        Vec3 hi;
        Bounds(keys, lo, hi);
        // The bounds are rounded outwards, the lower one down and the upper one up, so that they
        // still hold the keys after losing mantissa bits.
        uint64_t loCode = PackedVectorBound(lo, false);
        uint64_t hiCode = PackedVectorBound(hi, true);
        Vec3 minimum = PackedVectorValue(loCode);
        Vec3 maximum = PackedVectorValue(hiCode);
        StreamAxis full[3];
        for (int c = 0; c < 3; ++c)
        {
            full[c].mMinimum = Component(minimum, c);
            full[c].mMaximum = Component(maximum, c);
            ChooseAxisBits(keys, c, tolerance, forms.mStreamBits[c], full[c]);
        }
        Bytes b;
        b.U8(1);
        b.U64LE(loCode);
        b.U64LE(hiCode);
        // The full form spends 20 bytes before the keys: the flag byte, two bounds of 8 bytes and
        // these three counts. The compact form spends at most 16, but cannot reach beyond 8.
        for (StreamAxis& axis : full)
        {
            b.U8(uint32_t(axis.mBits));
        }
        std::vector<Vec3> decoded;
        WriteStreamKeys(keys, full, b, decoded);
        out.push_back(Make(kTranslationStream, b, MaxVectorError(keys, [&](size_t i) { return decoded[i]; })));
    }
}

// Translations and scales share this coding and differ in their form codes, which the caller
// passes in. A key takes 8 bytes.
void AddPackedVectorCandidates(const std::vector<Vec3>& keys, int singleForm, int keysForm, bool single,
                               std::vector<Candidate>& out)
{
    {
        Bytes b;
        uint64_t code = PackedVectorCode(keys[0]);
        b.U64LE(code);
        Vec3 value = PackedVectorValue(code);
        out.push_back(Make(singleForm, b, MaxVectorError(keys, [&](size_t) { return value; })));
    }
    if (single)
    {
        return;
    }
    Bytes b;
    std::vector<Vec3> decoded(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        uint64_t code = PackedVectorCode(keys[i]);
        b.U64LE(code);
        decoded[i] = PackedVectorValue(code);
    }
    out.push_back(Make(keysForm, b, MaxVectorError(keys, [&](size_t i) { return decoded[i]; })));
}

void TranslationCandidates(const std::vector<Vec3>& keys, const Tolerance& tolerance, const Forms& forms, bool single,
                           std::vector<Candidate>& out)
{
    {
        Bytes b;
        out.push_back(Make(kTranslationNone, b, MaxVectorError(keys, [](size_t) { return Vec3{}; })));
    }
    AddPackedVectorCandidates(keys, kTranslationPacked, kTranslationPackedKeys, single, out);
    Vec3 lo;
    Vec3 hi;
    Bounds(keys, lo, hi);
    // Outside this range the ten-bit codes would be clamped and the value lost, so the word forms
    // are not offered. Within it they take 4 bytes a key, half of the packed form.
    bool wordRange = std::min({lo.x, lo.y, lo.z}) >= -0.5f && std::max({hi.x, hi.y, hi.z}) <= 0.5f;
    if (wordRange)
    {
        {
            Bytes b;
            uint32_t code = WordCode(keys[0]);
            b.U32LE(code);
            Vec3 value = WordValue(code);
            out.push_back(Make(kTranslationWord, b, MaxVectorError(keys, [&](size_t) { return value; })));
        }
        if (!single)
        {
            Bytes b;
            std::vector<Vec3> decoded(keys.size());
            for (size_t i = 0; i < keys.size(); ++i)
            {
                uint32_t code = WordCode(keys[i]);
                b.U32LE(code);
                decoded[i] = WordValue(code);
            }
            out.push_back(Make(kTranslationWordKeys, b, MaxVectorError(keys, [&](size_t i) { return decoded[i]; })));
        }
    }
    if (!single)
    {
        AddVectorStreamCandidates(keys, tolerance.mTranslation, forms, out);
    }
}

// Scales have no stream, just the unit scale, one packed value or one for each key. kScaleNone is
// not offered here: WriteTransformTrack uses it for a track without scale keys.
void ScaleCandidates(const std::vector<Vec3>& keys, bool single, std::vector<Candidate>& out)
{
    {
        Bytes b;
        out.push_back(Make(kScaleUnit, b, MaxVectorError(keys, [](size_t) { return Vec3{1.0f, 1.0f, 1.0f}; })));
    }
    AddPackedVectorCandidates(keys, kScalePacked, kScalePackedKeys, single, out);
}

void FloatCandidates(const std::vector<float>& values, bool single, std::vector<Candidate>& out)
{
    auto worst = [&](const std::function<float(size_t)>& decoded)
    {
        float w = 0.0f;
        for (size_t i = 0; i < values.size(); ++i)
        {
            w = std::max(w, std::fabs(values[i] - decoded(i)));
        }
        return w;
    };
    {
        Bytes b;
        out.push_back(Make(kFloatZero, b, worst([](size_t) { return 0.0f; })));
    }
    {
        Bytes b;
        // Keeps the bits of the first value unchanged, so a constant float has no error at all.
        b.U32LE(std::bit_cast<uint32_t>(values[0]));
        out.push_back(Make(kFloatValue, b, worst([&](size_t) { return values[0]; })));
    }
    if (single)
    {
        return;
    }
    // Angle codes cover [-pi, pi], so these two forms are offered when the whole track lies there.
    // For other values the candidates are the two single-value forms above.
    bool angles = std::all_of(values.begin(), values.end(), [](float v) { return v >= -kPi && v <= kPi; });
    if (angles)
    {
        Bytes none;
        AddAngleCandidates(
            values, [&](size_t i, float angle) { return std::fabs(values[i] - angle); }, kFloatAngles16, kFloatAngles8,
            none, none, out);
    }
}

// --- Times.

bool OnGrid(const std::vector<float>& times, float rate, bool consecutive)
{
    for (size_t i = 0; i < times.size(); ++i)
    {
        float frames = times[i] * rate;
        // A uniform track stores no times, so key i must stand at i divided by the rate, counted
        // from zero. Otherwise it is enough that a time lies on some whole frame, and gaps are
        // allowed.
        float expected = consecutive ? static_cast<float>(i) : std::round(frames);
        // The slack is in seconds and is turned into frames here: at 24 a second it is 0.0024 of a
        // frame.
        if (std::fabs(frames - expected) > kGridSlack * rate)
        {
            return false;
        }
    }
    return true;
}

bool WriteTimes(const std::vector<float>& times, int forced, Bytes& out, int& form, float& timeError,
                std::string& error)
{
    size_t n = times.size();
    timeError = 0.0f;
    bool frames = OnGrid(times, 24.0f, false) && times.back() * 24.0f <= kMaxFrameTime + kGridSlack;
    form = forced;
    if (form < 0)
    {
        // Goes from the smallest to the largest: the uniform forms store no times, frames take a
        // byte a key, and the span form takes two bytes a key and four for the span. A forced form
        // skips this but is checked against the times below.
        form = OnGrid(times, kUniformRates[0], true)   ? kTimeUniform24
               : OnGrid(times, kUniformRates[1], true) ? kTimeUniform12
               : frames                                ? kTimeFrames8
                                                       : kTimeSpan16;
    }
    // The count is left out for a single key in the single-key form, whose code already tells that
    // there is one.
    if (n > 1 || form != kTimeSingle)
    {
        if (n < 128)
        {
            out.U8(static_cast<uint32_t>(n));
        }
        else
        {
            // Counts from 128 take two bytes: the low seven bits with the top bit set, then the
            // rest. 300 keys give 0xac and 0x02. This reaches up to 32767 keys.
            out.U8(kLengthCountBit | (n & 127));
            out.U8(static_cast<uint32_t>(n >> 7));
        }
    }
    switch (form)
    {
        case kTimeSingle:
            if (n != 1)
            {
                error = "a single-key record cannot hold " + std::to_string(n) + " keys";
                return false;
            }
            return true;
        case kTimeUniform24:
        case kTimeUniform12:
            if (!OnGrid(times, form == kTimeUniform24 ? 24.0f : 12.0f, true))
            {
                error = "the key times are not uniform at the rate of encoding " + std::to_string(form);
                return false;
            }
            return true;
        case kTimeFrames8:
        {
            if (!frames)
            {
                error = "the key times are not whole 24ths of a second below 10.625 s";
                return false;
            }
            int previous = -1;
            for (float t : times)
            {
                int q = RoundClamp(double(t) * 24.0, 0, kMaxFrameTime);
                // CheckTimes lets equal times pass, and two close ones can round to the same
                // frame, so the stored times are checked again here. Starting from -1 allows a
                // first key at frame 0.
                if (q <= previous)
                {
                    error = "two keys share a frame time";
                    return false;
                }
                previous = q;
                out.U8(static_cast<uint32_t>(q));
                timeError = std::max(timeError, std::fabs(static_cast<float>(q) * kFrameStep - t));
            }
            return true;
        }
        case kTimeSpan16:
        {
            // The span is the last time rounded up to whole seconds, and at least 1 so that a
            // track with its keys at time 0 does not divide by zero. A last time of 12.3 gives 13,
            // and one step is then about 0.0002 seconds.
            uint32_t span = std::max<uint32_t>(1, static_cast<uint32_t>(std::ceil(double(times.back()))));
            out.U32LE(span);
            int previous = -1;
            for (float t : times)
            {
                int q = RoundClamp(double(t) * 65535.0 / span, 0, 65535);
                if (q <= previous)
                {
                    error = "two keys lie closer than the 16-bit key times can tell apart";
                    return false;
                }
                previous = q;
                out.U16BE(static_cast<uint32_t>(q));
                float decoded = static_cast<float>(span) * kSpanStep * static_cast<float>(q);
                timeError = std::max(timeError, std::fabs(decoded - t));
            }
            return true;
        }
        default:
            error = "no time encoding " + std::to_string(form);
            return false;
    }
}

bool CheckTimes(const std::vector<float>& times, size_t channelLength, std::string& error)
{
    if (times.empty())
    {
        error = "a track needs at least one key";
        return false;
    }
    if (times.size() > static_cast<size_t>(kMaxKeys))
    {
        error = "a track holds at most " + std::to_string(kMaxKeys) + " keys";
        return false;
    }
    for (size_t i = 0; i < times.size(); ++i)
    {
        // Written as a negated comparison so that NaN fails too. Equal times pass here; the frame
        // and span forms in WriteTimes refuse them when they would share a code.
        if (!(times[i] >= 0.0f) || !std::isfinite(times[i]) || (i > 0 && times[i] < times[i - 1]))
        {
            error = "key times must be finite, not negative and not decreasing";
            return false;
        }
    }
    // A length of zero means that the track does not have this channel, so it is not an error.
    if (channelLength != 0 && channelLength != times.size())
    {
        error = "a channel has another number of keys than the track has times";
        return false;
    }
    return true;
}

} // namespace

float RotationDistance(const Quat& a, const Quat& b)
{
    // The angle of the rotation from a to b, from the relative quaternion conj(a) b: atan2 keeps small angles exact,
    // where an arc cosine of the dot product loses them to rounding.
    double ax = a.x, ay = a.y, az = a.z, aw = a.w;
    double bx = b.x, by = b.y, bz = b.z, bw = b.w;
    double rx = aw * bx - ax * bw - ay * bz + az * by;
    double ry = aw * by + ax * bz - ay * bw - az * bx;
    double rz = aw * bz - ax * by + ay * bx - az * bw;
    double rw = aw * bw + ax * bx + ay * by + az * bz;
    // The absolute value makes q and -q count as the same rotation, so the result lies between 0
    // and pi. For two rotations a quarter turn apart both arguments are about 0.7071, which gives
    // 1.5708.
    return static_cast<float>(2.0 * std::atan2(std::sqrt(rx * rx + ry * ry + rz * rz), std::fabs(rw)));
}

// Settles the three channels on their own, then the times, then joins the parts. It can succeed
// with a channel over its tolerance, so a caller that cares must look at mOverTolerance as well as
// the return value.
bool WriteTransformTrack(const TransformKeys& keys, const Tolerance& tolerance, const Forms& forms, Result& result,
                         std::string& error)
{
    result = Result{};
    if (!CheckTimes(keys.mTimes, keys.mRotations.size(), error) ||
        !CheckTimes(keys.mTimes, keys.mTranslations.size(), error) ||
        !CheckTimes(keys.mTimes, keys.mScales.size(), error))
    {
        return false;
    }
    bool singleOnly = keys.mTimes.size() == 1;
    Candidate rotation;
    Candidate translation;
    Candidate scale;
    if (keys.mRotations.empty())
    {
        rotation.mForm = kRotationNone;
        rotation.mError = 0.0f;
    }
    else
    {
        std::vector<Candidate> candidates;
        RotationCandidates(keys.mRotations, tolerance, forms, singleOnly, candidates);
        if (!Choose(candidates, tolerance.mRotation, forms.mRotation, kSingleRotationForms, 3, rotation, error,
                    "rotation"))
        {
            return false;
        }
    }
    if (keys.mTranslations.empty())
    {
        translation.mForm = kTranslationNone;
        translation.mError = 0.0f;
    }
    else
    {
        std::vector<Candidate> candidates;
        TranslationCandidates(keys.mTranslations, tolerance, forms, singleOnly, candidates);
        if (!Choose(candidates, tolerance.mTranslation, forms.mTranslation, kSingleTranslationForms, 3, translation,
                    error, "translation"))
        {
            return false;
        }
    }
    if (keys.mScales.empty())
    {
        scale.mForm = kScaleNone;
        scale.mError = 0.0f;
    }
    else
    {
        std::vector<Candidate> candidates;
        ScaleCandidates(keys.mScales, singleOnly, candidates);
        if (!Choose(candidates, tolerance.mScale, forms.mScale, kSingleScaleForms, 3, scale, error, "scale"))
        {
            return false;
        }
    }

    // A record whose channels are all single values needs one key and no times.
    bool constant = IsSingleForm(rotation.mForm, kSingleRotationForms, 3) &&
                    IsSingleForm(translation.mForm, kSingleTranslationForms, 3) &&
                    IsSingleForm(scale.mForm, kSingleScaleForms, 3);
    std::vector<float> times = keys.mTimes;
    int timeForm = forms.mTime;
    // A forced time form other than the single-key one is respected: the constant record then
    // keeps its full list of times.
    if (constant && (timeForm < 0 || timeForm == kTimeSingle))
    {
        // Keeps the first time for the count alone: the single-key form writes neither a count nor
        // a time.
        times.resize(1);
        timeForm = kTimeSingle;
    }
    else if (timeForm < 0 && times.size() == 1)
    {
        timeForm = kTimeSingle;
    }

    Bytes out;
    // Reserves the two bytes now because WriteTimes appends straight after them, and the time form
    // is known when it returns.
    out.U8(0); // header A and B, set below
    out.U8(0);
    if (!WriteTimes(times, timeForm, out, result.mTime, result.mTimeError, error))
    {
        return false;
    }
    // Packs the time form in bits 0 to 2, the rotation form in 3 to 5 and the scale form in 6 and
    // 7: forms 1, 5 and 2 give 0xa9. Time and rotation codes must stay below 8 and scale codes
    // below 4, or they spill into their neighbours.
    out.Text()[0] = static_cast<char>(result.mTime | rotation.mForm << 3 | scale.mForm << 6);
    out.Text()[1] = static_cast<char>(translation.mForm | kKindTransform << 3);
    // The channels follow the times in this fixed order, with no lengths or marks between them, so
    // changing it changes the format.
    out.Append(rotation.mBytes);
    out.Append(translation.mBytes);
    out.Append(scale.mBytes);

    result.mBytes = out.Text();
    result.mRotation = rotation.mForm;
    result.mTranslation = translation.mForm;
    result.mScale = scale.mForm;
    // Counts the keys written, which is 1 for a constant track whatever number came in, unless a
    // time form was forced.
    result.mKeys = static_cast<int>(times.size());
    result.mRotationError = rotation.mError;
    result.mTranslationError = translation.mError;
    result.mScaleError = scale.mError;
    result.mOverTolerance = rotation.mError > tolerance.mRotation || translation.mError > tolerance.mTranslation ||
                            scale.mError > tolerance.mScale;
    return true;
}

bool WriteFloatTrack(const FloatKeys& keys, const Tolerance& tolerance, const Forms& forms, Result& result,
                     std::string& error)
{
    result = Result{};
    if (!CheckTimes(keys.mTimes, keys.mValues.size(), error))
    {
        return false;
    }
    // CheckTimes takes an empty channel as absent, which a transform track allows, but a float
    // track has nothing else to store.
    if (keys.mValues.empty())
    {
        error = "a float track needs its values";
        return false;
    }
    std::vector<Candidate> candidates;
    FloatCandidates(keys.mValues, keys.mTimes.size() == 1, candidates);
    Candidate value;
    if (!Choose(candidates, tolerance.mFloat, forms.mFloat, kSingleFloatForms, 2, value, error, "float"))
    {
        return false;
    }
    std::vector<float> times = keys.mTimes;
    int timeForm = forms.mTime;
    // As with transforms, a value that does not change is cut down to one key unless another time
    // form was forced.
    if (IsSingleForm(value.mForm, kSingleFloatForms, 2) && (timeForm < 0 || timeForm == kTimeSingle))
    {
        times.resize(1);
        timeForm = kTimeSingle;
    }
    else if (timeForm < 0 && times.size() == 1)
    {
        timeForm = kTimeSingle;
    }
    Bytes out;
    out.U8(0);
    out.U8(kKindFloat << 3);
    if (!WriteTimes(times, timeForm, out, result.mTime, result.mTimeError, error))
    {
        return false;
    }
    // The value form takes the bits that hold the rotation form in a transform record; the kind in
    // the second byte tells the two records apart.
    out.Text()[0] = static_cast<char>(result.mTime | value.mForm << 3);
    out.Append(value.mBytes);
    result.mBytes = out.Text();
    // The float's form is reported in mRotation, matching its place in the header.
    result.mRotation = value.mForm;
    result.mKeys = static_cast<int>(times.size());
    result.mFloatError = value.mError;
    result.mOverTolerance = value.mError > tolerance.mFloat;
    return true;
}

} // namespace keytrack
