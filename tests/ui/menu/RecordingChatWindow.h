/*
 * Takes the place of the installed ChatWindowService for as long as it lives and puts the previous
 * one back when destroyed. Its windows keep no record themselves: they write into the service, so
 * the calls of several windows share one list in call order. A test reads that list with Take,
 * which also empties it.
 */
#pragma once

#include "ui/menu/ChatWindowService.h"

#include <memory>
#include <string>
#include <vector>

// The chat window service of the menu tests: its windows write each call into one transcript and answer Type with
// mTyping.
class RecordingChatWindowService : public ChatWindowService
{
public:
    class Window : public ChatWindow
    {
    public:
        // The window holds only a reference, so the service must outlive the windows it made.
        explicit Window(RecordingChatWindowService& service) : mService(service) {}
        void Clear() override { mService.mCalls.push_back("Clear"); }
        // Updates and draws are counted, not listed, so Take neither shows nor resets them.
        void Update(float) override { ++mService.mUpdates; }
        bool Type() override
        {
            mService.mCalls.push_back("Type");
            // Read at each call, so changing mTyping also affects windows already created.
            return mService.mTyping;
        }
        void Close() override { mService.mCalls.push_back("Close"); }
        void HandleInput(const PadReading&) override { mService.mCalls.push_back("HandleInput"); }
        void Draw() override { ++mService.mDraws; }

    private:
        RecordingChatWindowService& mService;
    };

    // Instances that overlap must end in reverse order, or an earlier service is put back too
    // soon.
    RecordingChatWindowService() : mPrevious(ChatWindowService::Install(this)) {}
    ~RecordingChatWindowService() override { (void)ChatWindowService::Install(mPrevious); }
    RecordingChatWindowService(const RecordingChatWindowService&) = delete;
    RecordingChatWindowService& operator=(const RecordingChatWindowService&) = delete;

    std::unique_ptr<ChatWindow> CreateChatWindow(float x, float y, float width, float height) override
    {
        // The conversion to int drops fractions: an x of 10.5 is written as 10.
        mCalls.push_back("Create " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                         std::to_string(int(width)) + " " + std::to_string(int(height)));
        return std::make_unique<Window>(*this);
    }
    // The calls since the last look, taken away.
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(mCalls);
        return calls;
    }

    std::vector<std::string> mCalls;
    int mUpdates = 0;
    int mDraws = 0;
    bool mTyping = true;

private:
    ChatWindowService* mPrevious = nullptr;
};
