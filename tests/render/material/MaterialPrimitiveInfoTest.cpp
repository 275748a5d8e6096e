/*
 * Checks how vertex and index arrays are read from their byte forms, and how a
 * MaterialPrimitiveInfo owns those arrays, counts its range and loads from an object file. The
 * stream tests build a form byte by byte with FormBytes, read it through a MemoryBufferStream and
 * compare both the resulting array and the stream position. The file test wraps the same forms
 * into records of a FakeMesh, loads them and checks which pointers and borrowed flags survive.
 * Arrays returned by the readers belong to the caller, so the stream tests delete them.
 */
#include "render/material/MaterialPrimitiveInfo.h"

#include "base/files/MemoryBufferStream.h"
#include "core/object/ListAttributes.h"
#include "render/vertex/IndexArray.h"
#include "render/vertex/VertexArray.h"
#include "tests/render/material/MaterialTestSupport.h"
#include "tests/support/ReportList.h"

#include <cstring>
#include <vector>

// A resource that holds bindings, as meshes do.
class FakeMesh : public Resource
{
    // The class descriptor this declares is what the file fixture registers, so that the loader
    // can create a FakeMesh from its record name.
    DROVMARK_DECLARE_CLASS(FakeMesh)

public:
    uint32_t GetMemorySize() override { return sizeof(*this); }
    // Filled by the loader through the Primitives attribute defined below.
    Array<MaterialPrimitiveInfo> mPrimitives;
};

// The category and the attribute name together form the key General.Primitives that the file test
// writes. The record width given here must match the one in the file's entry.
DROVMARK_DEFINE_CLASS(FakeMesh, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_RECORD_ARRAY_ATTRIBUTE("Primitives", MaterialPrimitiveInfo, MaterialPrimitiveInfo::kFileWidth,
                                    DROVMARK_MEMBER(mPrimitives));
}

namespace
{
using namespace CoreFileType;

// Little-endian bytes of a stream form.
class FormBytes
{
public:
    // Appends the low byte first, so 0x11223344 becomes 44 33 22 11. The builder adds no padding
    // by itself; a form that needs some writes it explicitly.
    FormBytes& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            mBytes.push_back(uint8_t(value >> (8 * i)));
        }
        return *this;
    }
    FormBytes& U16(uint16_t value)
    {
        mBytes.push_back(uint8_t(value));
        mBytes.push_back(uint8_t(value >> 8));
        return *this;
    }
    FormBytes& U8(uint8_t value)
    {
        mBytes.push_back(value);
        return *this;
    }
    FormBytes& F32(float value)
    {
        uint32_t bits;
        // Copies the bit pattern, so the float goes through the same byte order as an integer.
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    FormBytes& Floats(const std::vector<float>& values)
    {
        for (float v : values)
        {
            F32(v);
        }
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

// Despite its name it copies as many floats as asked for, counted over all vertices: 6 for two
// positions. The array must be locked for the duration of the call.
std::vector<float> Stream3(VertexArray* array, int stream, int floats)
{
    const float* data = reinterpret_cast<const float*>(array->GetMappedStream(stream));
    return std::vector<float>(data, data + floats);
}

// Format 0xa1: positions, colours and one two-float set, each block whole before the next.
TEST(VertexArrayStream, FormatA1HoldsPositionsThenColoursThenCoordinates)
{
    FormBytes form;
    // The header is three words: vertex count, format and one more.
    form.U32(2).U32(0xa1).U32(7);
    form.Floats({1, 2, 3, 4, 5, 6});
    form.U32(0x11223344).U32(0x55667788);
    form.Floats({0.25f, 0.5f, 0.75f, 1.0f});
    MemoryBufferStream stream(false, form.mBytes.data(), uint32_t(form.mBytes.size()));
    VertexArray* array = nullptr;
    ASSERT_TRUE(ReadVertexArrayStream(stream, array));
    ASSERT_NE(array, nullptr);
    // The header takes 12 bytes, two positions 24, two colours 8 and two coordinate pairs 16.
    // Ending at 60 shows that the reader took the whole form and no more.
    EXPECT_EQ(stream.GetPos(), uint64_t(12 + 24 + 8 + 16));
    EXPECT_EQ(array->GetVertexCount(), 2);
    EXPECT_EQ(array->GetFormat(), 0xa1u);
    // The mapped streams are read before the matching Unlock.
    array->Lock(kVertexLockRead);
    EXPECT_EQ(Stream3(array, kVertexStreamPosition, 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    uint32_t colours[2];
    std::memcpy(colours, array->GetMappedStream(kVertexStreamDiffuse), 8);
    EXPECT_EQ(colours[1], 0x55667788u);
    EXPECT_EQ(Stream3(array, kVertexStreamTexCoord0, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    array->Unlock(kVertexLockRead);
    delete array;
}

// Several coordinate sets and alpha values of a vertex lie together in the form; each goes to its own stream.
TEST(VertexArrayStream, InterleavedSetsAndAlphaValuesSplitIntoTheirStreams)
{
    // Two sets: set 0 of two floats, set 1 of three (dimension code 2 at bits 18-19); two alpha values; positions.
    const uint32_t format = 0x80000u | (2u << 13) | 0x80u | 2u;
    // The format's low bits give two sets and bits 13 and up give two alpha values. 0x80000 is
    // code 2 at bit 18, which makes set 1 three floats wide, while set 0 has code 0 and stays at
    // two.
    FormBytes form;
    form.U32(2).U32(format).U32(0);
    form.Floats({1, 2, 3, 4, 5, 6});
    // The alpha values come by vertex: 10 and 11 belong to vertex 0, 20 and 21 to vertex 1. Alpha
    // stream 0 therefore receives 10 and 20, and stream 1 receives 11 and 21.
    form.U8(10).U8(11).U8(20).U8(21);
    // Five floats per vertex, two for set 0 and then three for set 1. A reader that took the sets
    // as whole blocks would mix the two.
    form.Floats({0.1f, 0.2f, 1.1f, 1.2f, 1.3f, 0.3f, 0.4f, 2.1f, 2.2f, 2.3f});
    MemoryBufferStream stream(false, form.mBytes.data(), uint32_t(form.mBytes.size()));
    VertexArray* array = nullptr;
    ASSERT_TRUE(ReadVertexArrayStream(stream, array));
    ASSERT_NE(array, nullptr);
    array->Lock(kVertexLockRead);
    EXPECT_EQ(Stream3(array, kVertexStreamTexCoord0, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(Stream3(array, kVertexStreamTexCoord0 + 1, 6), (std::vector<float>{1.1f, 1.2f, 1.3f, 2.1f, 2.2f, 2.3f}));
    EXPECT_EQ(array->GetMappedStream(kVertexStreamAlpha0)[0], 10);
    EXPECT_EQ(array->GetMappedStream(kVertexStreamAlpha0)[1], 20);
    EXPECT_EQ(array->GetMappedStream(kVertexStreamAlpha0 + 1)[1], 21);
    array->Unlock(kVertexLockRead);
    delete array;
}

// A refused form must leave a null pointer, an error on the stream and exactly one report,
// whatever the cause.
TEST(VertexArrayStream, MalformedFormsYieldNoArrayAndAReport)
{
    struct Case
    {
        const char* mName;
        FormBytes mForm;
    };
    std::vector<Case> cases;
    cases.push_back({"count without format", FormBytes().U32(3)});
    // Two positions need six floats and four are present.
    cases.push_back({"positions cut short", FormBytes().U32(2).U32(0x80).U32(0).Floats({1, 2, 3, 4})});
    cases.push_back({"negative count", FormBytes().U32(uint32_t(-5)).U32(0x80).U32(0)});
    cases.push_back({"count past the array limit", FormBytes().U32(70000).U32(0).U32(0)});
    // One vertex with eight two-float sets needs 16 floats, and they are supplied, so the refusal
    // is due to the set count and not to missing data.
    cases.push_back({"eight coordinate sets", FormBytes().U32(1).U32(8).U32(0).Floats(std::vector<float>(16, 0))});
    // Five bytes of alpha follow the header, again enough for the format, so the number of alpha
    // values is what gets refused.
    cases.push_back({"five alpha values", FormBytes().U32(1).U32(5u << 13).U32(0).U32(0).U8(0)});
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Created anew in each round, so the single report expected below belongs to this case.
        SystemReportCapture reports;
        MemoryBufferStream stream(false, c.mForm.mBytes.data(), uint32_t(c.mForm.mBytes.size()));
        // Whatever out held is destroyed first.
        VertexArray* array = VertexArray::Create(1, 0x80, 0);
        EXPECT_FALSE(ReadVertexArrayStream(stream, array));
        EXPECT_EQ(array, nullptr);
        EXPECT_TRUE(stream.HasError());
        EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
    }

    // Count 0 ends the form: no array, no fault.
    FormBytes empty;
    // Four bytes are the whole form here. A non-zero count with nothing after it, as in the first
    // case above, is a fault.
    empty.U32(0);
    MemoryBufferStream stream(false, empty.mBytes.data(), uint32_t(empty.mBytes.size()));
    VertexArray* array = nullptr;
    EXPECT_TRUE(ReadVertexArrayStream(stream, array));
    EXPECT_EQ(array, nullptr);
}

TEST(IndexArrayStream, ReadsIndicesPadsAndRefusesShortForms)
{
    FormBytes form;
    // Count 3, a second header word, three indices and two bytes of padding. The trailing 0xAB
    // lies outside the form and shows whether the reader goes too far.
    form.U32(3).U32(1).U16(0).U16(2).U16(1).U16(0).U32(0xAB);
    MemoryBufferStream stream(false, form.mBytes.data(), uint32_t(form.mBytes.size()));
    IndexArray* indices = nullptr;
    ASSERT_TRUE(ReadIndexArrayStream(stream, indices));
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->GetIndexCount(), 3);
    EXPECT_EQ(indices->GetIndices()[1], 2);
    // Padded to a multiple of 4 after the indices.
    EXPECT_EQ(stream.GetPos(), 16u);
    delete indices;
    // The array is gone, so the pointer must not reach the next read as if it still held one.
    indices = nullptr;

    SystemReportCapture reports;
    FormBytes shortForm;
    // Promises four indices and holds two.
    shortForm.U32(4).U32(1).U16(0).U16(1);
    MemoryBufferStream shortStream(false, shortForm.mBytes.data(), uint32_t(shortForm.mBytes.size()));
    EXPECT_FALSE(ReadIndexArrayStream(shortStream, indices));
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(SystemReportCapture::Reports().size(), 1u);
}

TEST(MaterialPrimitiveInfo, RangeCountsAndOwnershipMovesWithAssignment)
{
    MaterialPrimitiveInfo source;
    source.mVertexArray = VertexArray::Create(40, 0x80, 0);
    source.mIndexArray = IndexArray::Create(300, 0);
    // A first of -1 means the whole arrays, and the count of 7 is then ignored.
    source.SetRange(-1, 7);
    EXPECT_EQ(source.GetIndexCount(), 300);
    EXPECT_EQ(source.GetVertexCount(), 40);
    // With a real first index the given count answers for both indices and vertices, whatever the
    // array sizes.
    source.SetRange(10, 7);
    EXPECT_EQ(source.GetIndexCount(), 7);
    EXPECT_EQ(source.GetVertexCount(), 7);

    {
        MaterialPrimitiveInfo destination;
        // An array the destination owned before is destroyed, not lost (the leak check sees it).
        destination.mVertexArray = VertexArray::Create(3, 0x80, 0);
        // Assignment hands ownership over: the destination ends up owning both arrays, and the
        // source, though it is the right-hand side, is marked as borrowing them. Both still point
        // to the same arrays.
        destination = source;
        EXPECT_EQ(destination.mVertexArray, source.mVertexArray);
        EXPECT_EQ(destination.mVertexArrayBorrowed, 0);
        EXPECT_EQ(source.mVertexArrayBorrowed, 1);
        EXPECT_EQ(source.mIndexArrayBorrowed, 1);
    }
    // The destination destroyed the arrays; the source only borrowed them.
    source.mVertexArray = nullptr;
    // The pointers dangle once the inner scope has closed, so they are cleared before the source
    // is used or destroyed.
    source.mIndexArray = nullptr;

    MaterialPrimitiveInfo bare;
    // The whole of no array counts as zero.
    bare.SetRange(-1, 0);
    EXPECT_EQ(bare.GetVertexCount(), 0);
    EXPECT_EQ(bare.GetIndexCount(), 0);
}

// Writes one binding in the order the loader reads it: material reference, vertex form, index
// form, range, primitive type and the two borrowed flags.
CoreFileData PrimitiveRecord(const CoreFileReference& material, const std::vector<uint16_t>& indices, uint8_t borrowed)
{
    CoreFileData data;
    data.Reference(material);
    // Three positions.
    data.Align(4).U32(3).U32(0x80).U32(0);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
    {
        data.F32(f);
    }
    data.Align(4).U32(uint32_t(indices.size()));
    // An empty index form is just its count of 0; the second header word and the indices are left
    // out.
    if (!indices.empty())
    {
        data.U32(0);
        for (uint16_t index : indices)
        {
            data.U16(index);
        }
        data.Align(4);
    }
    // The first word is -1 for the whole arrays, followed by a count of 0 and primitive type 3,
    // which the test checks after loading.
    data.U32(uint32_t(-1)).U32(0).U32(3).U8(borrowed).U8(borrowed).Align(4);
    return data;
}

class MaterialPrimitiveFileTest : public MaterialObjectTest
{
protected:
    // The loader looks classes up by name, so FakeMesh has to be registered before a test loads
    // its file.
    MaterialPrimitiveFileTest() { ClassRegistry::RegisterClass(&FakeMesh::StaticClassDescriptor); }
};

TEST_F(MaterialPrimitiveFileTest, BindingsComeFromTheObjectFileAndBadIndicesAreRefused)
{
    CoreFileWriter writer;
    // The material is object 1, the number the mesh's local references use.
    writer.AddRecord("Material").AddObject(1);
    writer.AddRecord("FakeMesh")
        .AddEntry("General.Primitives", kRecordArray, SizeWord(1, MaterialPrimitiveInfo::kFileWidth))
        .AddObject(2)
        .Set("General.Primitives",
             CoreFileValue::Structs({
                 PrimitiveRecord(CoreFileReference::Local(1), {0, 1, 2}, 0),
                 // Index 3 of three vertices.
                 PrimitiveRecord(CoreFileReference::Local(1), {0, 1, 3}, 0),
                 // Stored borrowed flags over arrays this record made: the record still owns them.
                 PrimitiveRecord(CoreFileReference::None(), {}, 1),
             }));
    // A bad binding does not fail the load; the other two are still expected.
    ASSERT_TRUE(Load(writer));
    ASSERT_EQ(mLoaded.GetCount(), 2);
    Material* material = RttiCast<Material>(mLoaded[0]);
    FakeMesh* mesh = RttiCast<FakeMesh>(mLoaded[1]);
    ASSERT_TRUE(material != nullptr && mesh != nullptr);
    // The refused binding keeps its place, so later indices do not shift.
    ASSERT_EQ(mesh->mPrimitives.GetCount(), 3);

    const MaterialPrimitiveInfo& good = mesh->mPrimitives[0];
    EXPECT_EQ(good.mMaterial, material);
    ASSERT_NE(good.mVertexArray, nullptr);
    ASSERT_NE(good.mIndexArray, nullptr);
    EXPECT_EQ(good.GetIndexCount(), 3);
    EXPECT_EQ(good.mPrimitiveType, 3);

    const MaterialPrimitiveInfo& bad = mesh->mPrimitives[1];
    EXPECT_EQ(bad.mMaterial, material);
    // Three vertices allow indices 0 to 2. Index 3 costs the binding both its arrays, but the
    // material reference stays.
    EXPECT_EQ(bad.mVertexArray, nullptr);
    EXPECT_EQ(bad.mIndexArray, nullptr);
    EXPECT_TRUE(AnyReportHolds(SystemReportCapture::Reports(), "names vertex 3 of 3"));

    const MaterialPrimitiveInfo& plain = mesh->mPrimitives[2];
    ASSERT_NE(plain.mVertexArray, nullptr);
    EXPECT_EQ(plain.mIndexArray, nullptr);
    // The record made a vertex array, so the stored flag of 1 is overridden and the binding owns
    // it. No index array was made, so that flag keeps its stored value.
    EXPECT_EQ(plain.mVertexArrayBorrowed, 0);
    EXPECT_EQ(plain.mIndexArrayBorrowed, 1);
    // The report about the bad index was expected and has been checked.
    SystemReportCapture::Clear();

    Array<CoreObject*> references;
    mesh->mPrimitives[0].CollectReferences(references);
    // The material is the one reference reported; the vertex and index arrays are not among them.
    ASSERT_EQ(references.GetCount(), 1);
    EXPECT_EQ(references[0], material);
}
} // namespace
