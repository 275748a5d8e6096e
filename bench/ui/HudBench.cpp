// The player's HUD on one thread, through the renderer headless (the renderer and the classes are bench_ui's):
//
//   Hud/1: one 512 x 448 view's HUD with its elements shown (the prompt icon, the pickup message, the checkpoint
//     notice, the four damage bands, three script notices, the text pass, the score panel's box, title and two
//     tables) into the display list, the view's state
//     filled for it; the display list's presentation (every 32 HUD frames) is outside the timing. The target is under
//     0.3 ms.
//   Hud/4: four split-screen views' HUDs (256 x 224 each) in one frame; the target is within 4.2 times Hud/1.

#include "core/object/ClassRegistry.h"
#include "entity/actor/Actor.h"
#include "entity/core/HitInfo.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "render/core/HwRenderer.h"
#include "ui/hud/PlayerHud.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
struct HudView
{
    Counted<Actor> mOwner{new Actor()};
    Counted<FirstPerson> mView;
    Counted<PlayerHud> mHud;
    IntRect mViewport;
};

std::unique_ptr<HudView> MakeHudView(const IntRect& viewport)
{
    auto view = std::make_unique<HudView>();
    SendCreateCallback callback(nullptr);
    view->mView.Reset(
        RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
    view->mView->SetOwner(view->mOwner.Get());
    PlayerHud::Create(view->mHud, view->mView.Get(), view->mView->GetHudState());
    view->mViewport = viewport;
    // Notices that hold for the whole run.
    for (const char* text : {"Reach the gate", "Objective completed", "Reinforcements are coming"})
    {
        HudState::Notification notice;
        notice.mText = String(text);
        notice.mValues[0] = 1e9f;
        view->mView->GetHudState()->mNotifications.Add(notice);
    }
    return view;
}

// What the view, the weapons and the checkpoint write in a frame: an action offered, a checkpoint taken, a pickup of
// five rifle rounds, a hit from each side and the scores asked for.
void FillState(HudState& state)
{
    state.mActionPrompt = 1;
    state.mFrameFlag = 1;
    state.mFrameFlag2 = 1;
    state.mPickupNotice.mShown = 1;
    state.mPickupNotice.mWeaponType = 2;
    state.mPickupNotice.mCount = 5;
    state.mReceivedHits.Clear(false);
    for (const Vector3& direction : {Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(-1, 0, 0)})
    {
        HitInfo hit;
        hit.mDirection = direction;
        state.mReceivedHits.Add(hit);
    }
}

void HudFrames(benchmark::State& state, int views)
{
    HwRenderer* renderer = HwRenderer::Get();
    std::vector<std::unique_ptr<HudView>> huds;
    const int32_t w = views == 1 ? 512 : 256;
    const int32_t h = views == 1 ? 448 : 224;
    for (int i = 0; i < views; ++i)
    {
        const int32_t x = (i % 2) * w;
        const int32_t y = (i / 2) * h;
        huds.push_back(MakeHudView({x, y, x + w, y + h}));
    }
    PlayerHudFrame frame;
    frame.mViewportWidth = float(w);
    frame.mViewportHeight = float(h);
    frame.mTimeStep = 1.0f / 60.0f;
    frame.mTimeStepMs = 16;
    frame.mGameTimeStep = frame.mTimeStep;
    // The frames are presented 32 HUD frames at a time (outside the timing): a HUD frame is a few kilobytes of the
    // display list, and presenting each one would make the run last minutes (the graphics path draws every list).
    // A fixed count of frames keeps the presentations few.
    constexpr int kFramesPerList = 32;
    int inList = 0;
    (void)renderer->BeginFrame();
    for (auto _ : state)
    {
        for (auto& hud : huds)
        {
            FillState(*hud->mView->GetHudState());
            renderer->SetViewport(hud->mViewport);
            PlayerHud::Draw(hud->mHud.Get(), frame);
        }
        if (++inList == kFramesPerList)
        {
            state.PauseTiming();
            renderer->SetViewport({0, 0, 512, 448});
            renderer->EndFrame();
            renderer->WaitForFrameShown();
            (void)renderer->BeginFrame();
            inList = 0;
            state.ResumeTiming();
        }
    }
    renderer->SetViewport({0, 0, 512, 448});
    renderer->EndFrame();
    renderer->WaitForFrameShown();
    state.counters["views"] = double(views);
    state.counters["notices"] = double(huds[0]->mHud->GetNotices().GetCount());
    for (auto& hud : huds)
    {
        PlayerHud::ReleaseHud(hud->mHud);
    }
}
BENCHMARK_CAPTURE(HudFrames, One, 1)->Name("Hud/1")->Iterations(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(HudFrames, Four, 4)->Name("Hud/4")->Iterations(2048)->Unit(benchmark::kMicrosecond);
} // namespace
