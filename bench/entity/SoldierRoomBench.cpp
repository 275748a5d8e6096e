// 100 of the sample disc's soldiers walking about the sample room: humanoids on the soldier's model set, state
// machine and face, in the room's collision (its AABB tree from the disc), 98 of their movers snapping to the ground
// (mode 2) and two sliding an ellipsoid (mode 1), all pushing one another apart; every face blinks (the camera stands
// in the middle of the room, within the distance at which faces move) and two soldiers speak the disc's line again and
// again with its lip sync. One iteration is one frame of the game's entity steps on one thread: the entity manager's
// update pass, phase 0, the late pass, the movers, the post pass, the view pass and the final phases. The target is
// the whole update under 1.5 ms per frame; "collision_share" is the part of the frame spent in the collision world's
// queries (push-out, ground snaps, slides and the headroom tests), timed in the same frames.

#include "bench/entity/SoldierRoom.h"
#include "core/object/ClassRegistry.h"
#include "entity/core/EntityManager.h"
#include "entity/face/ExpressionSet.h"
#include "entity/face/FaceController.h"
#include "entity/humanoid/HumanoidActor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using Clock = SoldierRoom::Clock;
constexpr int kSoldiers = SoldierRoom::kSoldiers;
constexpr float kDt = SoldierRoom::kDt;
// The disc's face's expressions are "angry", "sad", "frown", "fear" and "blink".
constexpr int kBlinkExpression = 4;

// The humanoid as the game makes it, short of the third-person parts the benchmark has no use for.
class BenchSoldier : public HumanoidActor
{
    DROVMARK_DECLARE_CLASS(BenchSoldier)
};

DROVMARK_DEFINE_CLASS(BenchSoldier, HumanoidActor) {}

void SoldierRoomFrame(benchmark::State& state)
{
    SoldierRoom room;
    (void)ClassRegistry::RegisterClass(&BenchSoldier::StaticClassDescriptor);
    if (room.mReady)
    {
        room.PlaceSoldiers(&BenchSoldier::StaticClassDescriptor);
    }
    if (!room.mReady)
    {
        state.SkipWithError("the sample disc's room or soldier is missing");
        return;
    }
    // A second of walking first, so that the crowd has spread and every face and mover is in its steady state.
    for (int frame = 0; frame < 30; ++frame)
    {
        room.Frame();
    }
    room.mWorld.mQueryTime = {};
    room.mWorld.mQueries = 0;
    Clock::duration whole{};
    long frames = 0;
    double walked = 0.0;
    long speaking = 0;
    long blinking = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        room.Steer();
        std::vector<Vector3> before;
        for (HumanoidActor* soldier : room.mSoldiers)
        {
            before.push_back(soldier->GetPosition());
        }
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        room.Frame();
        whole += Clock::now() - start;
        ++frames;
        state.PauseTiming();
        for (size_t i = 0; i < before.size(); ++i)
        {
            HumanoidActor* soldier = room.mSoldiers[i];
            walked += double((soldier->GetPosition() - before[i]).Length());
            const FaceController& face = soldier->GetFace();
            speaking += face.IsLipSyncActive() ? 1 : 0;
            const ExpressionSetInstance* expressions = face.GetExpressions();
            blinking += expressions != nullptr && expressions->GetWeights().GetCount() > kBlinkExpression &&
                        expressions->GetWeights()[kBlinkExpression] > 0.0f;
        }
        state.ResumeTiming();
    }
    state.counters["soldiers"] = double(room.mManager->GetUpdateList().GetCount());
    // The frame alone, measured around it (the per-frame bookkeeping of the counters below left out).
    state.counters["frame_us"] =
        frames > 0 ? std::chrono::duration<double, std::micro>(whole).count() / double(frames) : 0.0;
    state.counters["collision_share"] =
        whole.count() > 0 ? double(room.mWorld.mQueryTime.count()) / double(whole.count()) : 0.0;
    state.counters["queries_per_frame"] = frames > 0 ? double(room.mWorld.mQueries) / double(frames) : 0.0;
    // The soldiers' mean speed (m/s): that the crowd does walk.
    state.counters["walk_speed"] = frames > 0 ? walked / double(kSoldiers) / (double(frames) * double(kDt)) : 0.0;
    // Faces at work: soldiers per frame in the middle of a blink and with a lip sync running.
    state.counters["blinking"] = frames > 0 ? double(blinking) / double(frames) : 0.0;
    state.counters["speaking"] = frames > 0 ? double(speaking) / double(frames) : 0.0;
    state.SetLabel("one frame of 100 soldiers walking in the sample room, faces and movers, one thread");
}
BENCHMARK(SoldierRoomFrame)->Unit(benchmark::kMicrosecond);

} // namespace
