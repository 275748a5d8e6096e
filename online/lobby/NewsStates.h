#pragma once

#include "base/containers/String.h"
#include "online/lobby/NetworkState.h"

// The texts the lobby shows: the usage policy during login, the title's news and announcements, the universe list
// with its news before login, and marking a news item read. Long texts and lists come in several answers, each with
// a last-piece flag; a state finishes when every list it expects has ended.

class GetPolicyListener
{
public:
    virtual ~GetPolicyListener() = default;
    virtual void OnPolicy(const String& text) = 0;
    virtual void OnPolicyFailed() = 0;
};

class GetNewsListener
{
public:
    virtual ~GetNewsListener() = default;
    // Kind 1 for news, 0 for an announcement.
    virtual void OnNewsItem(int32_t id, const String& text, int32_t kind) = 0;
    virtual void OnNewsDone() = 0;
    virtual void OnNewsFailed() = 0;
};

class GetUniverseListListener
{
public:
    virtual ~GetUniverseListListener() = default;
    virtual void OnUniverse(const String& name, const String& textA, const String& textB, int32_t valueA,
                            int32_t valueB, int32_t valueC, int32_t valueD, bool marker) = 0;
    virtual void OnUniverseNews(const String& text) = 0;
    virtual void OnUniverseListDone() = 0;
    virtual void OnUniverseListFailed() = 0;
};

// Both parts of the policy, each in pieces, joined in arrival order. Newest instance.
class GetPolicyState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 38;

    explicit GetPolicyState(GetPolicyListener* listener);
    ~GetPolicyState() override;

    void Start() override;
    void OnDone() override { mListener->OnPolicy(mText); }
    void OnDenied() override { mListener->OnPolicyFailed(); }
    void OnFailed() override { mListener->OnPolicyFailed(); }
    void OnError() override { mListener->OnPolicyFailed(); }
    void OnTimedOut() override { mListener->OnPolicyFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    int32_t Send(int32_t part);

    int32_t mStage = 0;
    String mText;
    GetPolicyListener* mListener;
};

// The news, then (unless asked not to) the announcements. Newest instance.
class GetNewsState : public NetworkState
{
public:
    static constexpr int32_t kNewsType = 25;
    static constexpr int32_t kAnnouncementsType = 24;

    GetNewsState(bool announcementsRequested, GetNewsListener* listener);
    ~GetNewsState() override;

    void Start() override;
    void Poll() override;
    void OnDone() override { mListener->OnNewsDone(); }
    void OnDenied() override { mListener->OnNewsFailed(); }
    void OnFailed() override { mListener->OnNewsFailed(); }
    void OnError() override { mListener->OnNewsFailed(); }
    void OnTimedOut() override { mListener->OnNewsFailed(); }

    static void OnNews(int32_t connection, int32_t size, int32_t zero, const void* answer);
    static void OnAnnouncement(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Take(int32_t size, const void* answer, int32_t kind);
    bool Send(int32_t type);

    int32_t mStage = 0;
    bool mAnnouncementsRequested;
    GetNewsListener* mListener;
};

// One at a time; no listener.
class MarkNewsReadState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 107;

    explicit MarkNewsReadState(int32_t newsId) : mNewsId(newsId) {}
    ~MarkNewsReadState() override;

    void Start() override;
    void OnDone() override { Release(); }
    void OnDenied() override { Release(); }
    void OnFailed() override { Release(); }
    void OnError() override { Release(); }
    void OnTimedOut() override { Release(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();

    int32_t mNewsId;
};

// The universes and their news; a universe whose name holds "~$NGS" is told without it, with the marker set. Newest
// instance.
class GetUniverseListState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 122;

    GetUniverseListState(int32_t languageId, int32_t encodingId, GetUniverseListListener* listener);
    ~GetUniverseListState() override;

    void Start() override;
    void Poll() override;
    void OnDone() override { mListener->OnUniverseListDone(); }
    void OnDenied() override { mListener->OnUniverseListFailed(); }
    void OnFailed() override { mListener->OnUniverseListFailed(); }
    void OnError() override { mListener->OnUniverseListFailed(); }
    void OnTimedOut() override { mListener->OnUniverseListFailed(); }

    static void OnNews(int32_t connection, int32_t size, int32_t zero, const void* answer);
    static void OnUniverse(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    int32_t mLanguageId;
    int32_t mEncodingId;
    String mNews;
    bool mNewsComplete = false;
    bool mListComplete = false;
    GetUniverseListListener* mListener;
};
