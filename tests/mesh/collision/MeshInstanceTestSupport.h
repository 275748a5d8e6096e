#pragma once

#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "mesh/collision/MeshCollisionLibrary.h"
#include "mesh/drawable/DrawableRegistry.h"
#include "mesh/drawable/MeshResource.h"
#include "tests/mesh/MeshTestSupport.h"
#include "tests/support/RenderHooksGuard.h"

#include <gtest/gtest.h>

#include <vector>

// Fixtures of the drawn collision and physics instance tests: a mesh that records what it is asked, and the
// visibility-system hooks recording what they hear.

// A mesh of settable local bounds that counts the reads of its bounds and keeps the placements it was asked to draw.
class RecordingMesh : public MeshResource
{
    DROVMARK_DECLARE_CLASS(RecordingMesh)

public:
    struct Placement
    {
        Matrix4x4 world;
        Box bounds;
    };

    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override
    {
        ++mBoundsReads;
        return &mLocalBounds;
    }
    void DrawRecords(RenderView*, DrawRecord*, const uint32_t*, int) override {}
    void AddToDrawList(RenderView*, const Matrix4x4& world, const Box& worldBounds, Array<DrawRecord>& records,
                       LightingRecord* lightInfo, const void*) override
    {
        mPlacements.push_back({world, worldBounds});
        DrawRecord record;
        record.mResource = this;
        record.mWorldMatrix = world;
        record.mBounds = worldBounds;
        record.mLightInfo = lightInfo;
        records.Add(record);
    }

    Box mLocalBounds = Box(Vector3(-1.0f, -2.0f, -3.0f), Vector3(1.0f, 2.0f, 3.0f));
    int mBoundsReads = 0;
    std::vector<Placement> mPlacements;
};

// What reached the visibility system, in order: 'a' added, 'r' removed, 'b' bounds changed.
struct VisibilityEvent
{
    char kind;
    DrawableObject* drawable;
};

inline std::vector<VisibilityEvent> gVisibilityEvents;

// The classes registered as the program registers them, the test mesh besides, and hooks that record into
// gVisibilityEvents while a visibility system is current (SetVisibilitySystem).
class MeshInstanceFixture : public ::testing::Test
{
protected:
    MeshInstanceFixture()
    {
        gVisibilityEvents.clear();
        RegisterMeshCollision();
        ClassRegistry::RegisterClass(&RecordingMesh::StaticClassDescriptor);
        DrawableRegistryHooks hooks;
        hooks.mAdd = [](VisibilitySystem*, DrawableObject* d) { gVisibilityEvents.push_back({'a', d}); };
        hooks.mRemove = [](VisibilitySystem*, DrawableObject* d) { gVisibilityEvents.push_back({'r', d}); };
        hooks.mBoundsChanged = [](VisibilitySystem*, DrawableObject* d) { gVisibilityEvents.push_back({'b', d}); };
        SetDrawableRegistryHooks(hooks);
    }
    ~MeshInstanceFixture() override { gVisibilityEvents.clear(); }

    // The system is only named; the hooks never look inside it.
    static void SetVisibilitySystem()
    {
        alignas(16) static char systemStandIn[16];
        gGlobalContext.mVisibilitySystem = reinterpret_cast<VisibilitySystem*>(systemStandIn);
    }

    template <class T>
    static T* CreateByName(const char* name)
    {
        SendCreateCallback create(nullptr);
        return RttiCast<T>(ClassRegistry::CreateObjectByName(name, create));
    }

    static std::vector<char> EventKinds()
    {
        std::vector<char> kinds;
        for (const VisibilityEvent& e : gVisibilityEvents)
        {
            kinds.push_back(e.kind);
        }
        return kinds;
    }

    MeshWorldStateGuard mGuard;
    CreateFunctionGuard mCreate;
    RenderHooksGuard mHooks;
};

inline Matrix4x4 TranslationMatrix(float x, float y, float z)
{
    Matrix4x4 m = Matrix4x4::Identity;
    m.SetTranslation(Vector3(x, y, z));
    return m;
}

inline void ExpectBoxNear(const Box& box, const Vector3& min, const Vector3& max, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(box.mMin[i], min[i], tolerance) << "min " << i;
        EXPECT_NEAR(box.mMax[i], max[i], tolerance) << "max " << i;
    }
}
