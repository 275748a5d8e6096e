#pragma once

#include "base/containers/Counted.h"
#include "core/object/CheckpointStream.h"
#include "core/object/ClassRegistry.h"
#include "core/object/CoreObject.h"
#include "entity/control/AIAgentService.h"
#include "entity/control/ControlState.h"
#include "entity/core/Entity.h"
#include "entity/core/HitInfo.h"

#include <string>
#include <vector>

// An agent service that makes plain objects as agents (of any resource, none of nothing) and writes a line per call
// ("create", "attach fresh", "attach again", "update <time>", "hit", "remove", "save", "load"); the agents' body state
// is one the test sets. An agent's record is one word, kRecord; any other word fails the stream. Installed while it
// lives. Header only.
class RecordingAgentService : public AIAgentService
{
public:
    static constexpr uint32_t kRecord = 0x41474e54;

    RecordingAgentService() : mPrevious(AIAgentService::Install(this)) {}
    ~RecordingAgentService() override { AIAgentService::Install(mPrevious); }
    RecordingAgentService(const RecordingAgentService&) = delete;
    RecordingAgentService& operator=(const RecordingAgentService&) = delete;

    Counted<CoreObject> CreateAgent(CoreObject* resource) override
    {
        mLines.push_back("create");
        mLastResource = resource;
        if (resource == nullptr)
        {
            return Counted<CoreObject>();
        }
        if (mAgentClass == nullptr)
        {
            return Counted<CoreObject>(new CoreObject());
        }
        SendCreateCallback created(nullptr);
        return Counted<CoreObject>(ClassRegistry::CreateObject(mAgentClass, created));
    }
    void AttachAgent(CoreObject*, Actor* actor, bool fresh) override
    {
        mLines.push_back(fresh ? "attach fresh" : "attach again");
        mActor = actor;
    }
    void UpdateAgentBody(CoreObject*, float time, float step) override
    {
        mLines.push_back("update " + std::to_string(time) + " " + std::to_string(step));
    }
    const ControlState* GetBodyState(CoreObject*) override { return mHasBody ? &mBodyState : nullptr; }
    void OnAgentHit(CoreObject*, const HitInfo& hit) override
    {
        mLines.push_back("hit");
        mLastAttacker = hit.mAttacker.Get();
    }
    void RemoveAgent(CoreObject*) override { mLines.push_back("remove"); }
    void SaveAgent(CoreObject*, CheckpointStream& stream) override
    {
        mLines.push_back("save");
        const uint32_t word = kRecord;
        stream.WriteBytes(&word, sizeof word);
    }
    bool LoadAgent(CoreObject*, CheckpointStream& stream) override
    {
        mLines.push_back("load");
        uint32_t word = 0;
        if (!stream.ReadBytes(&word, sizeof word))
        {
            return false;
        }
        return word == kRecord || stream.FailRead("Corrupt save game, an agent record reads %08x", word);
    }

    std::vector<std::string> mLines;
    // The class of the agents made (a plain object when null).
    ClassDescriptor* mAgentClass = nullptr;
    ControlState mBodyState;
    bool mHasBody = true;
    CoreObject* mLastResource = nullptr;
    CoreObject* mLastAttacker = nullptr;
    Actor* mActor = nullptr;

private:
    AIAgentService* mPrevious;
};
