// Mission scripts from outside: the input is a stream of calls of the script methods of the game's AI manager and of
// a directable agent, each call one byte choosing the method (among every method the two classes and their bases
// register, so methods added later are reached without a change here) and then one byte per argument choosing its
// value from a table of the awkward ones (empty and blank names, comma lists with empty and blank items, the sequence
// modes, NaN and infinite numbers, nil and foreign objects) or taking the next bytes as a name or a number. Between
// calls the level steps on, so that the orders run. Nothing may crash, hang or leak, and every command the agent
// holds must keep a priority the selection can compare.

#include "ai/AILibrary.h"
#include "ai/agents/AIAction.h"
#include "ai/agents/AIDirectableAgent.h"
#include "ai/agents/AIGoalCommandActivated.h"
#include "ai/agents/AIManager.h"
#include "base/containers/Counted.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "core/object/ScriptMethodRecord.h"
#include "fuzz/FuzzAIWorld.h"
#include "fuzz/FuzzHeapLeaks.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr size_t kLargestInput = 4096;

// A step that runs for a while and then ends, so that custom orders come and go.
class FuzzStep : public AIAction
{
public:
    int32_t Init(AIAgent&, float) override { return kRunning; }
    int32_t Update(AIAgent&, const AITimeSlice&) override { return ++mSteps % 3 == 0 ? kDone : kRunning; }
    int32_t mSteps = 0;
};

class FuzzAgent : public AIDirectableAgent
{
public:
    FuzzAgent()
    {
        mName = String("Sergeant");
        auto* custom = new AIGoalCustom();
        custom->mPlan.Append(new FuzzStep());
        AddGoal(custom);
    }
    void OnIndividualDisabled(const AIObjectRef&) override {}
    bool IsGoingToSleep() override { return false; }
    bool IsSleeping() override { return mAsleep; }
    void Sleep() override
    {
        AIDirectableAgent::Sleep();
        mAsleep = true;
    }
    void WakeUp() override { mAsleep = false; }
    void CommunicateThreatsTo(AIAgent*) override {}
    void CommunicateThreatTo(AIAgent*, AIThreat*) override {}
    void ReceiveThreat(AIThreat*) override {}
    bool IsInCombat() override { return mInCombat; }

    bool mAsleep = false;
    bool mInCombat = false;
};

const char* const kNames[] = {
    "",     " ",    "Sergeant", "sergeant", "FOLLOW ORDERS", "follow orders", "ONE AT A TIME", "Default", ",",
    "a,,b", " , ,", "Blast,",   ",Blast",   "AIGoalPatrol",  "AIGoal",        "Complete",      "\t\n",    "%s%n%s",
};

const float kNumbers[] = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    0.7f,
    2.0f,
    1e30f,
    -1e30f,
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::max(),
};

// Reads the input front to back; past its end every read gives 0.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool AtEnd() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word()
    {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
        {
            word |= uint32_t(Byte()) << (8 * i);
        }
        return word;
    }
    String Text()
    {
        const size_t length = Byte() % 24;
        std::string text;
        for (size_t i = 0; i < length && !AtEnd(); ++i)
        {
            text.push_back(static_cast<char>(Byte()));
        }
        return String(text.c_str());
    }
};

struct Method
{
    CoreObject* target;
    const ScriptMethodRecord* record;
};

// Every class from the object's up to CoreObject has the script-method descriptor.
void CollectMethods(const ClassDescriptor* descriptor, CoreObject* target, std::vector<Method>& out)
{
    for (; descriptor != nullptr; descriptor = descriptor->GetParent())
    {
        for (const ScriptMethodRecord& record : static_cast<const CoreClassDescriptor*>(descriptor)->GetScriptMethods())
        {
            out.push_back(Method{target, &record});
        }
        if (descriptor == &CoreObject::StaticClassDescriptor)
        {
            break;
        }
    }
}

// The arguments of one call, by the letters of the signature: an object letter's braces name the class, which the
// invoker checks.
void FillArguments(const char* signature, Input& in, CoreObject* const* objects, int objectCount,
                   std::vector<ScriptValue>& values)
{
    values.clear();
    for (const char* letter = signature; *letter != '\0'; ++letter)
    {
        if (*letter == '{')
        {
            while (*letter != '\0' && *letter != '}')
            {
                ++letter;
            }
            if (*letter == '\0')
            {
                break;
            }
            continue;
        }
        ScriptValue value;
        const uint8_t choice = in.Byte();
        switch (*letter)
        {
            case 's':
                value.mText = choice < 200 ? String(kNames[choice % std::size(kNames)]) : in.Text();
                break;
            case 'f':
                value.mFloat = choice < 200 ? kNumbers[choice % std::size(kNumbers)] : std::bit_cast<float>(in.Word());
                break;
            case 'i':
                value.mInt = choice < 200 ? static_cast<int32_t>(choice % 8) - 2 : static_cast<int32_t>(in.Word());
                break;
            case 'b':
                value.mBool = (choice & 1) != 0;
                break;
            case 'o':
                value.mObject = objects[choice % objectCount];
                break;
            default:
                break;
        }
        values.push_back(value);
    }
    if (values.empty())
    {
        values.emplace_back();
    }
}

int RunOne(const uint8_t* data, size_t size)
{
    ObjectDatabase* database = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = database;
    {
        Counted<AIManager> manager = fuzz_ai::MakeManager(database);
        manager->ResetClocks(0.0f);
        Counted<FuzzAgent> agent(new FuzzAgent());
        Counted<FuzzAgent> other(new FuzzAgent());
        manager->AddAgent(agent.Get());

        std::vector<Method> methods;
        CollectMethods(manager->GetClassDescriptor(), manager.Get(), methods);
        CollectMethods(&AIDirectableAgent::StaticClassDescriptor, agent.Get(), methods);
        // Nil, the agents (one not in the manager), the manager itself and an object of no AI class.
        Counted<CoreObject> foreign(new CoreObject());
        CoreObject* const objects[] = {nullptr, agent.Get(), other.Get(), manager.Get(), foreign.Get()};

        Input in{data, size};
        float time = 0.0f;
        std::vector<ScriptValue> values;
        // Areas the script was handed: given back before the level ends, as a mission script does or does not.
        while (!in.AtEnd())
        {
            const uint8_t op = in.Byte();
            if (op >= 0xF0)
            {
                // The level steps on by up to 16 frames.
                for (int i = 0; i <= (op & 0x0F); ++i)
                {
                    time += 1.0f / 30.0f;
                    manager->UpdateWorld(time);
                }
                continue;
            }
            if (op == 0xEF)
            {
                agent->mInCombat = !agent->mInCombat;
                continue;
            }
            const Method& method = methods[op % methods.size()];
            FillArguments(method.record->mArgumentSignature, in, objects, static_cast<int>(std::size(objects)), values);
            ScriptValue result;
            method.record->mMethod(method.target, values.data(), result);
            for (const AICommand& command : agent->GetCommands())
            {
                if (std::isnan(command.mPriority))
                {
                    std::abort();
                }
            }
        }
        manager->RemoveAllSquads();
        manager->RemoveAllAgents();
        AIManager::SetCurrent(nullptr);
    }
    database->RemoveAllObjects();
    delete database;
    gGlobalContext.mDatabase = nullptr;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_ai::SetupOnce();
    if (size > kLargestInput)
    {
        return 0;
    }
    return RunCheckingHeapLeaks([&] { return RunOne(data, size); });
}
