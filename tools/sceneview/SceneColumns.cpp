#include "tools/sceneview/SceneColumns.h"

#include "base/files/FileModuleClient.h"
#include "base/system/Report.h"
#include "core/object/CoreObject.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "core/streaming/StreamingRequest.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/drawable/RenderView.h"
#include "mesh/static/StaticMeshResources.h"
#include "render/core/LightingRecord.h"

namespace
{
constexpr const char* kReportCategory = "Scene";
// The levels' memory: room for every column level at once, so that nothing the scene wants is evicted.
constexpr uint32_t kPoolBytes = 4 * BlockPool::kBlockSize;
// Milliseconds of priority per metre: a level the eye is a metre from needing is wanted within a tenth of a second.
constexpr float kPriorityPerMetre = 100.0f;
// Everything within this distance of the eye is wanted now: the eye sees across both rooms, so every column's wanted
// level is read at once, and the others only as the eye nears their switch distances.
constexpr float kViewerRadius = 20.0f;
// A settled frame gives the manager at most this many steps to finish its reads.
constexpr int kSettleSteps = 1000;
} // namespace

const Vector3 SceneColumns::kPlaces[kPlaceCount] = {Vector3(2.5f, 4.5f, 0.0f), Vector3(-2.8f, 7.0f, 0.0f),
                                                    Vector3(-0.5f, 15.0f, 0.0f)};

SceneColumns::~SceneColumns()
{
    Destroy();
}

bool SceneColumns::Create(const char* file, ObjectDatabase* database, const Vector3* places, int count)
{
    Destroy();
    mSavedManager = gGlobalContext.mStreamingManager;
    gGlobalContext.mStreamingManager = &mManager;
    mCreated = true;
    mPool.Initialize(kPoolBytes);
    mManager.SetClassProvider(&Resource::StaticClassDescriptor, &mPool, 0);
    mDatabase = database;
    if (!LoadBinaryFile(file, database, nullptr, &mLoaded, nullptr, nullptr))
    {
        ReportUnder(kReportCategory, "The columns \"%s\" cannot be read", file);
        Destroy();
        return false;
    }
    for (CoreObject* object : mLoaded)
    {
        if (LodStaticMeshResource* mesh = RttiCast<LodStaticMeshResource>(object))
        {
            mMesh = mesh;
        }
    }
    if (mMesh == nullptr)
    {
        ReportUnder(kReportCategory, "The columns \"%s\" hold no level-of-detail mesh", file);
        Destroy();
        return false;
    }
    mManager.BuildGraph(database);
    mCount = count < kMaxColumns ? count : kMaxColumns;
    for (int i = 0; i < mCount; ++i)
    {
        mPlaces[i] = Matrix4x4::Identity;
        mPlaces[i].SetTranslation(places[i]);
        mDrawn[i] = -1;
    }
    return true;
}

void SceneColumns::Destroy()
{
    if (!mCreated)
    {
        return;
    }
    // The levels' data goes back to the pool before the pool goes.
    mManager.Reset();
    if (mDatabase != nullptr)
    {
        mDatabase->RemoveObjects(mLoaded);
    }
    for (CoreObject* object : mLoaded)
    {
        object->Release();
    }
    mLoaded.Clear(false);
    mMesh = nullptr;
    mDatabase = nullptr;
    mCount = 0;
    mPool.Shutdown();
    // Only our own manager is ours to take down; one installed over it stays for whoever installed it.
    if (gGlobalContext.mStreamingManager == &mManager)
    {
        gGlobalContext.mStreamingManager = mSavedManager;
    }
    else
    {
        ReportUnder(kReportCategory,
                    "The columns' streaming manager was replaced while they stood; it is left as it is");
    }
    mSavedManager = nullptr;
    mCreated = false;
}

Box SceneColumns::WorldBounds(int column) const
{
    Box bounds = *mMesh->GetLocalBounds();
    bounds.Transform(mPlaces[column]);
    return bounds;
}

void SceneColumns::Stream(const Vector3& eye, uint32_t frameMs)
{
    if (mMesh == nullptr)
    {
        return;
    }
    if (mManager.CanBeginRequests())
    {
        mManager.BeginRequests();
        for (int i = 0; i < mCount; ++i)
        {
            StreamingRequest request;
            request.Reset();
            request.mViewer = &eye;
            request.mViewerRadius = kViewerRadius;
            request.mFactor = kPriorityPerMetre;
            request.mManager = &mManager;
            mMesh->Prefetch(&request, mPlaces[i], WorldBounds(i));
        }
        mManager.EndRequests();
    }
    mManager.Advance(frameMs);
    // The reads wait in the file module's batch; the scene's sound sends it at the end of every frame, so only a
    // settled frame sends it itself, and only while its reads run (sending it early would move the sound's reads).
    for (int step = 0;
         mSettled && step < kSettleSteps &&
         (mManager.GetActiveJobCount() > 0 || mManager.IsBusy() || mManager.GetState() != StreamingManager::StateIdle);
         ++step)
    {
        FileModuleClient::SendBatch(true);
        mManager.Advance(frameMs);
    }
}

void SceneColumns::Draw(RenderView& view)
{
    for (int i = 0; i < mCount; ++i)
    {
        // The level the mesh's own draw below picks, for those who watch the streaming.
        mDrawn[i] = SelectLevel(i, view.mEyePosition);
        const Box bounds = WorldBounds(i);
        LightingRecord unlit;
        DrawRecord record;
        record.mWorldMatrix = mPlaces[i];
        record.mBounds = bounds;
        record.mLightInfo = &unlit;
        mMesh->DrawRecord(&view, record);
    }
}

int32_t SceneColumns::SelectLevel(int column, const Vector3& eye)
{
    return mMesh != nullptr ? mMesh->SelectLod(&eye, WorldBounds(column)) : -1;
}
