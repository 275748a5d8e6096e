#pragma once

#include "anim/skeletal/Skeleton.h"
#include "base/math/Box.h"
#include "mesh/drawable/DrawableObject.h"
#include "mesh/skinned/SkinnedMeshResourcePS2.h"
#include "mesh/static/ConsoleStaticMeshSource.h"
#include "mesh/static/RegularStaticMeshResourcePS2.h"
#include "render/material/Material.h"
#include "tests/lighting/LightingTestSupport.h"
#include "tests/support/Held.h"
#include "tools/meshpack/SkinnedMeshRecordWriter.h"
#include "tools/meshpack/StaticMeshPacker.h"
#include "tools/meshpack/StaticMeshRecordWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// Console meshes as drawables of the lighting tests: each is made in code, cached, draws every batch with the material
// given (which must outlive it), and draws one record with the drawable's own lighting record and the view.

// A quad (corners in order around it, two triangles) packed as a console static mesh.
class StaticMeshDrawable : public LitDrawable
{
public:
    static constexpr uint32_t kBlockBytes = 0x8000;

    StaticMeshDrawable(const Box& bounds, const Vector3 (&corners)[4], Material& material) : LitDrawable(bounds)
    {
        std::vector<PackTriangle> triangles;
        for (const auto& triangle : {kFirstTriangle, kSecondTriangle})
        {
            PackTriangle packed;
            for (int c = 0; c < 3; ++c)
            {
                const Vector3& p = corners[triangle[size_t(c)]];
                packed.mCorners[size_t(c)] = {p.x, p.y, p.z};
            }
            triangles.push_back(packed);
        }
        mRecord = WriteStaticMeshRecord(PackStaticMesh(triangles), kBlockBytes, false).mRecord;
        ConsoleStaticMeshByteSource source(mRecord.data(), mRecord.size(), false);
        EXPECT_TRUE(mMesh->GetData().Read(source));
        for (StaticMeshBatch* batch : mMesh->GetData().GetBatches())
        {
            material.AddRef();
            batch->mMaterial = &material;
        }
        (void)mState.SetReceivesDynamicShadows(true);
    }

    void Draw(RenderView* view) override
    {
        ::DrawRecord record;
        record.mWorldMatrix = Matrix4x4::Identity;
        record.mBounds = mBounds;
        record.mLightInfo = &GetLightInfo();
        mMesh->DrawRecord(view, record);
    }

    static constexpr std::array<int, 3> kFirstTriangle = {0, 1, 2};
    static constexpr std::array<int, 3> kSecondTriangle = {0, 2, 3};
    Held<RegularStaticMeshResourcePS2> mMesh{new RegularStaticMeshResourcePS2()};
    std::vector<uint8_t> mRecord;
};

// A console skinned mesh of one element (an empty chain) on a one-bone skeleton at rest, placed at the bounds' centre.
class SkinnedMeshDrawable : public LitDrawable
{
public:
    explicit SkinnedMeshDrawable(const Box& bounds, Material& material) : LitDrawable(bounds)
    {
        StaticBone bone;
        bone.mName = "bone0";
        bone.mFlags = kBoneRot;
        mSkeleton->GetBones().Add(bone);
        mSkeleton->BuildBoneTables();
        PackedSkinnedMesh source;
        source.mBatches.resize(1);
        PackedBone packedBone;
        packedBone.mExtent = {1.0f, 1.0f, 1.0f};
        source.mBatches[0].mElements.push_back({MakeEmptyElementChain(), {packedBone}});
        mRecordBytes = WriteSkinnedMeshRecord(source, false).mRecord;
        ConsoleStaticMeshByteSource bytes(mRecordBytes.data(), mRecordBytes.size(), false);
        EXPECT_TRUE(mMesh->GetData().Read(bytes));
        material.AddRef();
        mMesh->GetData().GetBatches()[0]->mMaterial = &material;
        mMesh->SetSkeleton(mSkeleton.Get());
        mPose.SetRow3(3, (bounds.mMin + bounds.mMax) * 0.5f);
        (void)mState.SetReceivesDynamicShadows(true);
    }

    void Draw(RenderView* view) override
    {
        ::DrawRecord record;
        record.mWorldMatrix = mPose;
        record.mBounds = mBounds;
        record.mLightInfo = &GetLightInfo();
        SkinnedMeshResource::SetBoneMatrices(record, &mPose);
        mMesh->DrawRecord(view, record);
    }

    Held<Skeleton> mSkeleton{new Skeleton()};
    Held<SkinnedMeshResourcePS2> mMesh{new SkinnedMeshResourcePS2()};
    std::vector<uint8_t> mRecordBytes;
    Matrix4x4 mPose = Matrix4x4::Identity;
};
