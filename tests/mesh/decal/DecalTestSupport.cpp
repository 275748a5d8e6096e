/*
 * Sets up the material, resource and instance that the decal tests share, and reads built vertices
 * back out of a batch's ring as plain values. The readers look up the ring and its stream on each
 * call, so they hold no pointer across an update that grows the ring. They do not wrap: the
 * requested range has to lie inside the ring.
 */
#include "tests/mesh/decal/DecalTestSupport.h"

#include "base/math/Plane.h"
#include "mesh/drawable/RenderView.h"

#include <cstring>

void PolygonWorld::AddPolygon(const Vector3& normal, float d, const std::vector<Vector3>& corners)
{
    PolygonHitResult polygon;
    polygon.mPlane = Vector4(normal.x, normal.y, normal.z, d);
    Vector3 t1;
    Vector3 t2;
    MakeTangentBasis(normal, t1, t2);
    for (const Vector3& corner : corners)
    {
        // Keeps only the two in-plane coordinates; the distance along the normal survives in d
        // alone, so a floor at z = 5 needs d = -5. Turning the points back into space takes the
        // same basis for the same normal.
        polygon.mPoints.Add(Vector2(Vector3::Dot(t1, corner), Vector3::Dot(t2, corner)));
    }
    mPolygons.push_back(polygon);
}

DecalTest::DecalTest()
{
    mMaterial = new Material();
    mMaterial->AddRef();
    Material::Layer layer;
    layer.mState.mTextured = 1;
    layer.mState.mTexCoordSource = 0;
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a constructor.
    EXPECT_TRUE(mMaterial->InsertLayer(0, layer));
    mMaterial->UpdateLayerSummary();
    mResource = new DecalResource();
    mResource->AddRef();
    mResource->SetMaterial(mMaterial);
    mInstance = new DecalInstance();
    mInstance->AddRef();
    mInstance->SetResource(mResource);
}

DecalTest::~DecalTest()
{
    // Users go before what they use: the instance, then its resource, then the material.
    mInstance->Release();
    mResource->Release();
    mMaterial->Release();
}

bool DecalTest::Update(float timeStep)
{
    RenderView view;
    view.mTimeStep = timeStep;
    return mInstance->Update(&view);
}

std::vector<Vector3> DecalTest::Positions(const DecalBatch& batch, int first, int count) const
{
    const VertexArray* ring = batch.GetVertexArray();
    const uint8_t* stream = ring->GetStream(kVertexStreamPosition);
    std::vector<Vector3> out;
    for (int i = first; i < first + count; ++i)
    {
        float values[3];
        // The stream is raw bytes, so the floats are copied out at the element's stride; with
        // 12-byte elements, vertex 4 starts at byte 48.
        std::memcpy(values, stream + size_t(i) * ring->GetElementSize(kVertexStreamPosition), sizeof(values));
        out.emplace_back(values[0], values[1], values[2]);
    }
    return out;
}

std::vector<Vector2> DecalTest::Coordinates(const DecalBatch& batch, int first, int count) const
{
    const VertexArray* ring = batch.GetVertexArray();
    const uint8_t* stream = ring->GetStream(kVertexStreamTexCoord0);
    std::vector<Vector2> out;
    for (int i = first; i < first + count; ++i)
    {
        float values[2];
        std::memcpy(values, stream + size_t(i) * ring->GetElementSize(kVertexStreamTexCoord0), sizeof(values));
        out.emplace_back(values[0], values[1]);
    }
    return out;
}

uint8_t DecalTest::Alpha(const DecalBatch& batch, int vertex) const
{
    const VertexArray* ring = batch.GetVertexArray();
    // Alpha is the fourth byte of the colour. A fade of 0.75 reads as 191, since 0.75 * 255 =
    // 191.25 loses its fraction.
    return ring->GetStream(kVertexStreamDiffuse)[size_t(vertex) * ring->GetElementSize(kVertexStreamDiffuse) + 3];
}
