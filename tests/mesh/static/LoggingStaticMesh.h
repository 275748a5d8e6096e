#pragma once

#include "core/streaming/StreamingRequest.h"
#include "mesh/static/StaticMeshResource.h"

#include <string>
#include <vector>

// A static mesh that writes every drawing call it receives into a shared log, each line led by its tag, and keeps the
// last record it was asked to draw. Its bounds, its instanced-drawing answer and whether it streams are the test's to
// set.
class LoggingStaticMesh : public StaticMeshResource
{
    DROVMARK_DECLARE_CLASS(LoggingStaticMesh)

public:
    uint32_t GetMemorySize() override { return 0; }
    const Box* GetLocalBounds() override { return &mBounds; }
    void DrawRecord(RenderView*, ::DrawRecord& record) override
    {
        mLastRecord = record;
        Log("draw");
    }
    void Prefetch(StreamingRequest* request, const Matrix4x4&, const Box&) override
    {
        Log("prefetch " + std::to_string(request->mImportance) + " " + std::to_string(request->mPriority));
    }
    bool CanDrawInstanced() override { return mInstanced; }
    bool IsStreamable() override { return mStreamable; }
    void DrawInstanceList(RenderView*, const Instance*, const uint32_t* indices, int count) override
    {
        std::string text = "list";
        for (int i = 0; i < count; ++i)
        {
            text += " " + std::to_string(indices[i]);
        }
        Log(text);
    }

    void Log(const std::string& text) { mLog->push_back(mTag + ": " + text); }

    std::string mTag;
    std::vector<std::string>* mLog = nullptr;
    Box mBounds = Box(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    bool mInstanced = true;
    bool mStreamable = false;
    ::DrawRecord mLastRecord;
};
