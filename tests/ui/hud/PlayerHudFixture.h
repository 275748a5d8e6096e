/*
 * Gives the HUD tests a view with an owner and a HUD, and turns what the HUD draws into lines of
 * text they can compare. The fixture's constructor installs RecordText and RecordBatch as sinks;
 * what the HUD hands them during Frame lands in gTranscript, which LinesOf and CountWith then
 * search. The sinks and the transcript outlive a single test, so the constructor empties the
 * transcript and the destructor puts the former sinks back.
 */
#pragma once

#include "ui/hud/PlayerHud.h"

#include "core/object/ClassRegistry.h"
#include "core/streaming/StreamingRequest.h"
#include "entity/actor/Actor.h"
#include "entity/services/PlayerHudService.h"
#include "entity/view/FirstPerson.h"
#include "entity/view/HudState.h"
#include "game/description/GamePlayInfo.h"
#include "render/material/Material.h"
#include "render/texture/AnimatedTexture.h"
#include "render/texture/Texture.h"
#include "tests/game/LumpTestSupport.h"
#include "tests/support/SystemReportCapture.h"
#include "ui/UILibrary.h"
#include "ui/screen/MenuScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The HUD tests' view, owner and transcript.

// An owner whose life and playable character the test switches.
class HudOwner : public Actor
{
public:
    void SetAliveForTest(bool alive) { mAlive = alive; }
    int GetCharacter() override { return mCharacter; }
    int mCharacter = 0;
};

// Global because the recorders are plain functions with no fixture to reach; inline makes it one
// object for all files that include this header.
inline std::vector<std::string> gTranscript;

inline void RecordText(const HudText& text)
{
    char line[256];
    // %g drops trailing zeros, so expected lines read "(425, 422)" or "(496.5, 422)".
    std::snprintf(line, sizeof(line), "text \"%s\" at (%g, %g) align %d alpha %d", text.mText.GetText(), text.mX,
                  text.mY, text.mAlign, text.mColour.GetAlpha());
    gTranscript.emplace_back(line);
}

inline void RecordBatch(const HudSpriteBatch& batch)
{
    const Array<HudVertex>& vertices = batch.GetVertices();
    // Four vertices make a quad, the first its top-left corner and the fourth its bottom-right.
    // The colour is taken from the first alone.
    for (int i = 0; i + 3 < vertices.GetCount(); i += 4)
    {
        const HudVertex& a = vertices[i];
        const HudVertex& d = vertices[i + 3];
        char line[256];
        std::snprintf(line, sizeof(line), "%s quad (%g, %g)-(%g, %g) uv (%g, %g)-(%g, %g) rgba %d %d %d %d",
                      batch.mName, a.mX, a.mY, d.mX, d.mY, a.mU, a.mV, d.mU, d.mV, a.mColour.GetRed(),
                      a.mColour.GetGreen(), a.mColour.GetBlue(), a.mColour.GetAlpha());
        gTranscript.emplace_back(line);
    }
}

// A view with an owner, its HUD, the transcript of what the HUD hands on; NTSC, 4:3 unless a test says otherwise.
class PlayerHudTest : public LumpWorld
{
protected:
    PlayerHudTest()
    {
        RegisterUI();
        SendCreateCallback callback(nullptr);
        // Created through the registry, so RegisterUI has to come first.
        mView.Reset(RttiCast<FirstPerson>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
        mView->SetOwner(mOwner.Get());
        PlayerHud::Create(mHud, mView.Get(), mView->GetHudState());
        mSavedTextSink = PlayerHud::SetTextSink(&RecordText);
        mSavedBatchSink = HudSpriteBatch::SetSink(&RecordBatch);
        UpdateMenuScreenScale(0, 0);
        // Comes last, so nothing recorded during the setup counts in a test.
        gTranscript.clear();
    }
    ~PlayerHudTest() override
    {
        (void)PlayerHud::SetTextSink(mSavedTextSink);
        (void)HudSpriteBatch::SetSink(mSavedBatchSink);
        // Released by hand while the view and the owner, which are members, still exist.
        PlayerHud::ReleaseHud(mHud);
        UpdateMenuScreenScale(0, 0);
    }

    // One frame of dt seconds on a 512 x height viewport.
    void Frame(float dt, float height = 448.0f)
    {
        PlayerHudFrame frame;
        frame.mViewportWidth = 512.0f;
        frame.mViewportHeight = height;
        frame.mTimeStep = dt;
        // Rounds to the nearest millisecond: a sixtieth of a second becomes 17, not 16.
        frame.mTimeStepMs = int(dt * 1000.0f + 0.5f);
        frame.mGameTimeStep = dt;
        PlayerHud::Draw(mHud.Get(), frame);
    }
    // Only queues the notice in the view's HUD state; drawing it takes a later Frame. The times
    // are in the order hold, fade in, fade out.
    void Notify(const char* text, float hold, float fadeIn, float fadeOut)
    {
        HudState::Notification notice;
        notice.mText = String(text);
        notice.mValues[0] = hold;
        notice.mValues[1] = fadeIn;
        notice.mValues[2] = fadeOut;
        mView->GetHudState()->mNotifications.Add(notice);
    }

    // Declared before the view and the HUD, so it is destroyed after them.
    Counted<HudOwner> mOwner{new HudOwner()};
    Counted<FirstPerson> mView;
    Counted<PlayerHud> mHud;
    PlayerHud::TextSink mSavedTextSink = nullptr;
    HudSpriteBatch::Sink mSavedBatchSink = nullptr;
};

// The transcript's lines of one batch.
inline std::vector<std::string> LinesOf(const char* batch)
{
    std::vector<std::string> lines;
    for (const std::string& line : gTranscript)
    {
        // True only when the line begins with the name; a match further on does not count.
        if (line.rfind(batch, 0) == 0)
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// A fire mode of the panels: full clip and spare unless a case says otherwise.
inline HudFireMode FireMode(int32_t type, int32_t clipSize, int32_t clip, int32_t spare = 0)
{
    HudFireMode mode;
    // All modes made here share this one address as identity; a test that needs two distinct modes
    // must set its own.
    static int identity = 0;
    mode.mIdentity = &identity;
    mode.mType = type;
    mode.mClipSize = clipSize;
    mode.mClip = clip;
    mode.mSpare = spare;
    return mode;
}

// Counts lines, not occurrences: a line holding the text twice counts once.
inline size_t CountWith(const std::vector<std::string>& lines, const char* text)
{
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [text](const std::string& line) { return line.find(text) != std::string::npos; }));
}
