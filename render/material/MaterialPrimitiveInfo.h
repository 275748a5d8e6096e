#pragma once

#include "core/object/CoreStruct.h"

#include <cstdint>

class Material;
class IndexArray;
class Stream;
struct StreamingRequest;
class VertexArray;

// Binds one material to one primitive: a vertex array, an optional index array, a range and a primitive type. The
// binding holds a counted reference on the material and owns its arrays unless the borrowed flags say otherwise;
// assignment moves that ownership to the destination (the source is left borrowing). Meshes keep arrays of bindings
// and draw each with Material::Draw. Main thread only.
//
// The stream forms of vertex and index arrays inside mesh files are read here too. They are read field by field and
// checked against what the stream still holds: a count the data cannot cover, a format the array cannot take or an
// index past the vertex count is refused with a report and yields no array.
class MaterialPrimitiveInfo : public CoreStruct
{
    DROVMARK_DECLARE_DERIVED_TYPE_RECORD(MaterialPrimitiveInfo)

public:
    static constexpr uint32_t kFileWidth = 32;

    MaterialPrimitiveInfo() = default;
    // Both take the arrays over from the source, which is left borrowing them (its borrowed flags are set even though
    // it is otherwise untouched, so that lists of bindings can be copied).
    MaterialPrimitiveInfo(const MaterialPrimitiveInfo& source);
    MaterialPrimitiveInfo& operator=(const MaterialPrimitiveInfo& source);
    ~MaterialPrimitiveInfo() override;

    // Material reference, the vertex-array form, the index-array form, first, count, primitive type and the two
    // borrowed flags. Indices past the vertex array are refused (no index array).
    void ReadBinary(CoreStreamReader& reader) override;
    void ReplaceReferences(CoreObject* oldObject, CoreObject* newObject) override;
    void CollectReferences(Array<CoreObject*>& list) override;
    void SubmitStreamingRequest(StreamingRequest& request);

    void SetMaterial(Material* material);
    void SetRange(int32_t first, int32_t count);
    // The range's count when first >= 0, else the index array's count.
    int32_t GetIndexCount() const;
    // 0 without a vertex array; the range's count when first >= 0, else the vertex array's count.
    int32_t GetVertexCount() const;

private:
    // Destroys the arrays the binding owns and forgets both.
    void ReleaseArrays();

public:
    // A bare pointer that holds a counted reference: the object reader stores it by address, so SetMaterial points it
    // elsewhere through ResetCounted.
    Material* mMaterial = nullptr;
    VertexArray* mVertexArray = nullptr;
    IndexArray* mIndexArray = nullptr;
    int32_t mFirst = -1;
    int32_t mCount = 0;
    int32_t mPrimitiveType = 0;
    mutable uint8_t mVertexArrayBorrowed = 0;
    mutable uint8_t mIndexArrayBorrowed = 0;
};

// Each destroys the array out holds and sets it to null, then reads the form; a count of 0 yields no array. False
// (no array, a report) when the form is malformed or the stream ends early.
[[nodiscard]] bool ReadVertexArrayStream(Stream& stream, VertexArray*& out);
[[nodiscard]] bool ReadIndexArrayStream(Stream& stream, IndexArray*& out);
