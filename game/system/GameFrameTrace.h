#pragma once

#include "base/containers/Array.h"
#include "base/containers/String.h"

// The transcript of the frame's steps, for the test that pins their order: the game system's frame (BeginFrame,
// Update, EndFrame, the views) names each step as it runs it; a step skipped because its manager is missing, or left
// out by the update mask, is not named. The steps whose owners are not built yet are named slots that do nothing but
// say so here. Nothing is recorded unless a transcript is installed; the installer removes it (Install(nullptr))
// before it goes. Main thread only.
class GameFrameTrace
{
public:
    GameFrameTrace() = delete;

    // Installs the transcript (null removes it) and answers the one installed before.
    static Array<String>* Install(Array<String>* transcript)
    {
        Array<String>* previous = sTranscript;
        sTranscript = transcript;
        return previous;
    }
    static void Record(const char* step)
    {
        if (sTranscript != nullptr)
        {
            sTranscript->Add(String(step));
        }
    }

private:
    inline static Array<String>* sTranscript = nullptr;
};
