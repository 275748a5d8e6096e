#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The pieces the figure generators write glTF 2.0 files with: one binary buffer (a base64 data URI in the file), the
// buffer views and accessors into it, numbers written so that they read back to the same float, and the quaternion
// arithmetic of their key frames (x, y, z, w). Build machine only.
namespace gltfdoc
{

// The buffer and the accessors into it.
class Buffer
{
public:
    // Appends the bytes aligned to 4 and returns the offset.
    size_t Add(const void* data, size_t size)
    {
        while (mBytes.size() % 4 != 0)
        {
            mBytes.push_back(0);
        }
        size_t at = mBytes.size();
        const uint8_t* p = static_cast<const uint8_t*>(data);
        mBytes.insert(mBytes.end(), p, p + size);
        return at;
    }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

struct Document
{
    Buffer mBuffer;
    std::vector<std::string> mViews;
    std::vector<std::string> mAccessors;

    // A buffer view and an accessor over it; min and max are given for the accessors glTF requires them of.
    int Accessor(const void* data, size_t size, int componentType, const char* type, size_t count,
                 const std::string& bounds = std::string(), int target = 0)
    {
        size_t offset = mBuffer.Add(data, size);
        std::string view =
            "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size);
        if (target != 0)
        {
            view += ",\"target\":" + std::to_string(target);
        }
        mViews.push_back(view + "}");
        std::string accessor = "{\"bufferView\":" + std::to_string(mViews.size() - 1) +
                               ",\"componentType\":" + std::to_string(componentType) +
                               ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"" + bounds + "}";
        mAccessors.push_back(accessor);
        return static_cast<int>(mAccessors.size() - 1);
    }
};

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedByte = 5121;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;

// One channel of an animation: the node, the path ("rotation", "translation"), and the accessors of its key times
// and values.
struct AnimationChannel
{
    int mNode;
    const char* mPath;
    int mInput;
    int mOutput;
};

// The boxes of a figure's body, each skinned wholly to one bone: 8 corners and 12 triangles (wound as glTF's front
// faces are), the cloth's texture coordinates wrapped round the box (u half a turn per pair of sides, v twice up each
// metre of height), and the bounds of every corner.
struct SkinnedBoxes
{
    // Corner c takes the maximum's x when bit 0 is set, its z for bit 1 and its y for bit 2.
    void Add(const float minimum[3], const float maximum[3], int bone);

    std::vector<float> mPositions;
    std::vector<float> mUvs;
    std::vector<uint8_t> mJoints;
    std::vector<float> mWeights;
    std::vector<uint16_t> mIndices;
    float mLo[3] = {1e9f, 1e9f, 1e9f};
    float mHi[3] = {-1e9f, -1e9f, -1e9f};
};

// An animation's entry: its linear samplers and its channels, one each.
std::string AnimationJson(const std::string& name, const std::vector<AnimationChannel>& channels);
// The items separated by commas.
std::string JoinJson(const std::vector<std::string>& items);
// Nine significant digits: the float reads back exactly.
std::string Number(float v);
// Numbers separated by commas.
void AppendNumbers(std::string& out, const std::vector<float>& values);
// The ",\"min\":[...],\"max\":[...]" of an accessor.
std::string Bounds(const std::vector<float>& lo, const std::vector<float>& hi);
std::string Base64(const std::vector<uint8_t>& bytes);
// A quaternion (x, y, z, w) turning by angle about a unit axis.
void AxisAngle(float ax, float ay, float az, float angle, float* q);
// The Hamilton product a b, written to out (which may be a or b).
void Multiply(const float* a, const float* b, float* out);

} // namespace gltfdoc
