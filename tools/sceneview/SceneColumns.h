#pragma once

#include "base/containers/Array.h"
#include "base/math/Box.h"
#include "base/math/Matrix.h"
#include "base/math/Vector.h"
#include "core/streaming/BlockPool.h"
#include "core/streaming/StreamingManager.h"

#include <cstdint>

class CoreObject;
class LodStaticMeshResource;
class ObjectDatabase;
struct RenderView;

// Stone columns with three levels of detail standing at different distances in the sample scene. The column's object
// file holds only the levels' records; their blocks stay in its ".CoreStream" companion until the scene's streaming
// manager reads them. Every frame each column asks for its levels with priorities from the eye's distance (the level
// it wants first, the others as far as the eye still is from their switch distances), and draws the finest resident
// level nearest to the one it wants until that one arrives. Settled (the default), each frame's reads are finished
// before it is drawn, so the frames are the same from run to run; unsettled, the reads run across frames as in the
// game. The manager is the global one while the columns stand; Destroy puts the previous one back unless another was
// installed over the columns' own meanwhile (reported, and left installed). Main thread only.
class SceneColumns
{
public:
    // The column's object file, a resource name below the locator's root.
    static constexpr const char* kFile = "meshes/column";
    static constexpr int kMaxColumns = 4;
    // Where the scene stands its columns: near the camera's path, across the first room and through the doorway.
    static constexpr int kPlaceCount = 3;
    static const Vector3 kPlaces[kPlaceCount];

    SceneColumns() = default;
    ~SceneColumns();
    SceneColumns(const SceneColumns&) = delete;
    SceneColumns& operator=(const SceneColumns&) = delete;

    // Reads the file's level-of-detail mesh and stands it at each place (at most kMaxColumns); false, with a
    // report, when the file cannot be read or holds no such mesh.
    [[nodiscard]] bool Create(const char* file, ObjectDatabase* database, const Vector3* places, int count);
    void Destroy();

    void SetSettled(bool settled) { mSettled = settled; }
    // One frame of streaming for an eye at the point: a request pass when the manager can take one, then its reads
    // advanced by the frame's milliseconds (finished first when settled).
    void Stream(const Vector3& eye, uint32_t frameMs);
    // Draws each column by its resident level nearest to the wanted one; a column with none resident draws nothing.
    void Draw(RenderView& view);
    // The level the column draws for an eye at the point: the one it wants when resident, else the nearest coarser
    // resident one, else the nearest finer one (kept from eviction while it stands in); -1 when none is resident.
    int32_t SelectLevel(int column, const Vector3& eye);

    int GetCount() const { return mCount; }
    // The level the column drew last, -1 for none and for a column that does not stand.
    int32_t GetDrawnLevel(int column) const { return column >= 0 && column < mCount ? mDrawn[column] : -1; }
    LodStaticMeshResource* GetMesh() const { return mMesh; }
    StreamingManager& GetManager() { return mManager; }

private:
    Box WorldBounds(int column) const;

    StreamingManager mManager;
    BlockPool mPool;
    StreamingManager* mSavedManager = nullptr;
    bool mCreated = false;
    ObjectDatabase* mDatabase = nullptr;
    // The object file loader's list of what it loaded: one reference per entry, handed out by the loader and given
    // back by hand when the objects leave the database.
    Array<CoreObject*> mLoaded;
    LodStaticMeshResource* mMesh = nullptr;
    Matrix4x4 mPlaces[kMaxColumns];
    int32_t mDrawn[kMaxColumns] = {-1, -1, -1, -1};
    int mCount = 0;
    bool mSettled = true;
};
