/*
 * Cuts the inside of a box into small lit quads and draws them in three surface groups: floor,
 * walls and ceiling. Setting the box, the doorway or the opening rebuilds the whole tile list
 * through MakeTiles and AddFace, which bake world-space positions, normals, tints and texture
 * coordinates into one vertex array per tile. Materials are not baked in: Draw reads them afresh
 * through GetSurfaceLayer, so changing one needs no rebuild. Draw then lights each tile from its
 * own bounds and submits it, unless DrawProjectedTile has taken it.
 */
#include "tools/sceneview/SceneRoom.h"

#include "base/math/Matrix.h"
#include "core/object/AttributeTypes.h"
#include "lighting/LightingManager.h"
#include "mesh/drawable/RenderView.h"
#include "render/DrawList.h"
#include "render/core/HwLayer.h"
#include "render/material/Material.h"
#include "render/texture/Texture.h"
#include "render/vertex/PrimitiveBatch.h"
#include "render/vertex/VertexArray.h"
#include "tools/sceneview/SceneShadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Vertex format: position, normal, colour and one set of texture coordinates.
constexpr uint32_t kPositionNormalColourTexture = 0xe1;
constexpr int32_t kLightingCubic = 2;
// How far into the room a tile's box reaches, so that its lights are the ones on the room's side.
constexpr float kTileThickness = 0.05f;
// The tint of each kind of surface, as blue, green, red, alpha.
constexpr uint8_t kFloorTint[4] = {150, 170, 190, 255};
constexpr uint8_t kWallTint[4] = {220, 225, 230, 255};
constexpr uint8_t kCeilingTint[4] = {120, 120, 120, 255};

// The bounds are inclusive, so a tile flush with the edge of the outer box counts as held. A tile
// that only partly overlaps it does not, and stays whole.
bool Holds(const Box& outer, const Box& inner)
{
    return inner.mMin.x >= outer.mMin.x && inner.mMax.x <= outer.mMax.x && inner.mMin.y >= outer.mMin.y &&
           inner.mMax.y <= outer.mMax.y && inner.mMin.z >= outer.mMin.z && inner.mMax.z <= outer.mMax.z;
}

// Adds the other record's ambient cube to the record's, each channel saturating.
void AddAmbient(LightingRecord& record, const LightingRecord& other)
{
    for (int face = 0; face < LightingRecord::kAmbientCount; ++face)
    {
        uint32_t sum = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            // Channels are added one at a time so that an overflow cannot carry into the next one:
            // 0xF0 + 0x20 gives 0x110, which is clamped to 0xFF before it is shifted back into
            // place.
            const uint32_t channel =
                ((record.mAmbient[face] >> shift) & 0xFF) + ((other.mAmbient[face] >> shift) & 0xFF);
            sum |= std::min<uint32_t>(channel, 0xFF) << shift;
        }
        record.mAmbient[face] = sum;
    }
}
} // namespace

DROVMARK_DEFINE_CLASS(SceneRoom, CoreObject)
{
    DROVMARK_BASE(DrawableObject);
    DROVMARK_ATTRIBUTE_CATEGORY("Room");
    // The boxes are written through their setters because mTiles is derived from them; a plain
    // write to the member would leave the old tiles standing.
    DROVMARK_ATTRIBUTE(BoxAttribute, "Box", DROVMARK_MEMBER_SETTER(mBox, SetBox), Box::Empty);
    DROVMARK_ATTRIBUTE(BoxAttribute, "Doorway", DROVMARK_MEMBER_SETTER(mDoorway, SetDoorway), Box::Empty);
    DROVMARK_ATTRIBUTE(BoxAttribute, "Opening", DROVMARK_MEMBER_SETTER(mOpening, SetOpening), Box::Empty);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Floor", Material, DROVMARK_ACCESSORS(GetFloor, SetFloor));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Walls", Material, DROVMARK_ACCESSORS(GetWalls, SetWalls));
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Ceiling", Material, DROVMARK_ACCESSORS(GetCeiling, SetCeiling));
}

// Constructor and destructor are defined here, where VertexArray is a complete type, because
// destroying mTiles deletes the vertex arrays its tiles own.
SceneRoom::SceneRoom() = default;

SceneRoom::~SceneRoom() = default;

void SceneRoom::SetMaterial(int surface, Material* material)
{
    DROVMARK_ASSERT(surface >= 0 && surface < SurfaceCount);
    mMaterials[surface].Reset(material);
}

HwLayer SceneRoom::GetSurfaceLayer(int surface) const
{
    // The pass for a surface without a usable material layer: untextured, so that the vertex tint
    // and the light alone give the colour.
    HwLayer layer(kBlendWrite, 0, 1, kCompareLessEqual, nullptr, 0, 0, 0);
    const Material* material = mMaterials[surface].Get();
    if (material != nullptr && material->GetLayerCount() > 0)
    {
        const Material::Layer& pass = material->GetLayer(0);
        // The whole state is copied first and the texture fields are set after it; the other way
        // round the copy would overwrite them.
        layer = pass.mState;
        if (pass.GetTexture() != nullptr)
        {
            layer.mTexture = pass.GetTexture()->GetHwTexture();
            layer.mTextured = layer.mTexture != nullptr ? 1 : 0;
        }
    }
    // The room's light is its tiles' own, whatever the material's pass says.
    layer.mLightingMode = kLightingCubic;
    return layer;
}

void SceneRoom::SetBox(const Box& box, int)
{
    mBox = box;
    MakeTiles();
}

void SceneRoom::SetDoorway(const Box& doorway, int)
{
    mDoorway = doorway;
    MakeTiles();
}

void SceneRoom::SetOpening(const Box& opening, int)
{
    mOpening = opening;
    MakeTiles();
}

// Rebuilds from all three boxes each time, so the order in which they are set does not affect the
// final tiles. A box with no extent on some axis leaves the list empty.
void SceneRoom::MakeTiles()
{
    mTiles.clear();
    const Box& b = mBox;
    if (b.mMin.x >= b.mMax.x || b.mMin.y >= b.mMax.y || b.mMin.z >= b.mMax.z)
    {
        return;
    }
    const Vector3 size = b.mMax - b.mMin;
    AddFace(Floor, b.mMin, Vector3(size.x, 0, 0), Vector3(0, size.y, 0), Vector3(0, 0, 1), kFloorTint);
    // The ceiling swaps the floor's two directions, so that along × up still gives the normal: x ×
    // y is +z for the floor, y × x is -z here.
    AddFace(Ceiling, Vector3(b.mMin.x, b.mMin.y, b.mMax.z), Vector3(0, size.y, 0), Vector3(size.x, 0, 0),
            Vector3(0, 0, -1), kCeilingTint);
    const Vector3 up(0, 0, size.z);
    AddFace(Walls, b.mMin, Vector3(0, size.y, 0), up, Vector3(1, 0, 0), kWallTint);
    AddFace(Walls, Vector3(b.mMax.x, b.mMin.y, b.mMin.z), Vector3(0, size.y, 0), up, Vector3(-1, 0, 0), kWallTint);
    AddFace(Walls, b.mMin, Vector3(size.x, 0, 0), up, Vector3(0, 1, 0), kWallTint);
    AddFace(Walls, Vector3(b.mMin.x, b.mMax.y, b.mMin.z), Vector3(size.x, 0, 0), up, Vector3(0, -1, 0), kWallTint);
}

void SceneRoom::AddFace(int surface, const Vector3& corner, const Vector3& along, const Vector3& up,
                        const Vector3& normal, const uint8_t tint[4])
{
    // Rounds to whole tiles that are then stretched to fill the face: 4.4 m gives 4 tiles of 1.1
    // m. The minimum of 1 keeps a 0.3 m side, which rounds to 0, from losing its face.
    const int across = std::max(1, int(std::lround(along.Length() * kTilesPerMetre)));
    const int high = std::max(1, int(std::lround(up.Length() * kTilesPerMetre)));
    const Vector3 slack(kTileThickness, kTileThickness, kTileThickness);
    // The slack lets a flat doorway or opening lying in the surface still hold its tiles, and
    // absorbs rounding in the corners.
    const Box doorway(mDoorway.mMin - slack, mDoorway.mMax + slack);
    const Box opening(mOpening.mMin - slack, mOpening.mMax + slack);
    // Each tile shows its texture once, upright on the walls: v runs down the texture as the tile goes up.
    const float coordinates[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int i = 0; i < across; ++i)
    {
        for (int j = 0; j < high; ++j)
        {
            const float a0 = float(i) / float(across);
            // The same expression as the next tile's a0, so neighbouring tiles get identical edge
            // positions and no cracks show between them.
            const float a1 = float(i + 1) / float(across);
            const float b0 = float(j) / float(high);
            const float b1 = float(j + 1) / float(high);
            // Triangle strip order, matched index for index by the coordinates table; reordering
            // one means reordering the other.
            const Vector3 corners[4] = {
                corner + along * a0 + up * b0,
                corner + along * a0 + up * b1,
                corner + along * a1 + up * b0,
                corner + along * a1 + up * b1,
            };
            Box face = Box::Empty;
            Tile tile;
            tile.mBounds = Box::Empty;
            for (const Vector3& point : corners)
            {
                // The flat face decides whether the tile is cut out, while the thickened bounds
                // are for lighting: a floor tile at z = 0 has a face from 0 to 0 and bounds from 0
                // to 0.05.
                face.Extend(Box(point, point));
                const Vector3 inside = point + normal * kTileThickness;
                tile.mBounds.Extend(Box(point, point));
                tile.mBounds.Extend(Box(inside, inside));
            }
            if (Holds(doorway, face) || Holds(opening, face))
            {
                continue;
            }
            tile.mSurface = surface;
            tile.mVertices.reset(VertexArray::Create(4, kPositionNormalColourTexture, 2));
            tile.mVertices->Lock(kVertexLockWrite);
            float* positions = reinterpret_cast<float*>(tile.mVertices->GetMappedStream(kVertexStreamPosition));
            float* normals = reinterpret_cast<float*>(tile.mVertices->GetMappedStream(kVertexStreamNormal));
            uint8_t* colours = tile.mVertices->GetMappedStream(kVertexStreamDiffuse);
            uint8_t* texture = tile.mVertices->GetMappedStream(kVertexStreamTexCoord0);
            // Texture coordinates are stepped by the stream's own element size; positions and
            // normals are written as three packed floats, colours as four bytes.
            const uint32_t textureStride = tile.mVertices->GetElementSize(kVertexStreamTexCoord0);
            for (int v = 0; v < 4; ++v)
            {
                std::memcpy(positions + 3 * v, &corners[v].x, sizeof(float) * 3);
                std::memcpy(normals + 3 * v, &normal.x, sizeof(float) * 3);
                std::memcpy(colours + 4 * v, tint, 4);
                std::memcpy(texture + size_t(v) * textureStride, coordinates[v], sizeof(coordinates[v]));
            }
            tile.mVertices->Unlock(kVertexLockWrite);
            mTiles.push_back(std::move(tile));
        }
    }
}

void SceneRoom::Draw(RenderView* view)
{
    // Tile vertices are already in world space.
    DrawList::SetWorldMatrixScaled(Matrix4x4::Identity);
    HwLayer layers[SurfaceCount];
    Texture* textures[SurfaceCount] = {};
    for (int surface = 0; surface < SurfaceCount; ++surface)
    {
        layers[surface] = GetSurfaceLayer(surface);
        const Material* material = mMaterials[surface].Get();
        if (material != nullptr && material->GetLayerCount() > 0)
        {
            textures[surface] = material->GetLayer(0).GetTexture();
        }
    }
    LightingManager* lighting = view != nullptr ? view->mLightingManager : nullptr;
    for (const Tile& tile : mTiles)
    {
        // Without a view or a lighting manager, the object's own light record is used for each
        // tile.
        LightingRecord record = GetLightInfo();
        if (lighting != nullptr)
        {
            // Only the ambient cube of the second query is kept; the light slots passed on below
            // come from this first one.
            record = lighting->LightBounds(tile.mBounds, false, this);
            // The walls take the dynamic lights into their ambient cube, as prelit surfaces do.
            AddAmbient(record, lighting->LightBounds(tile.mBounds, true, this));
        }
        DrawList::SetObjectBounds(tile.mBounds);
        DrawList::SetObjectLights(record.mAmbient, tile.mBounds, record.mLightSlots, false, true);
        const HwLayer& layer = layers[tile.mSurface];
        DrawList::ApplyBlendMode(layer);
        // The plain strip is drawn only when DrawProjectedTile returns false, so a tile is not
        // submitted twice.
        if (!DrawProjectedTile(layer, textures[tile.mSurface], *tile.mVertices, tile.mBounds, record, view))
        {
            DrawList::DrawArray(kPrimitiveTriangleStrip, tile.mVertices.get(), 0, 0);
        }
    }
}
