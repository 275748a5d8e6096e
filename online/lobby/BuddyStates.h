/*
 * Declares one network state per buddy request, with the listener interfaces that three of them
 * report through. A state is built with its player or listener, sends its record in Start and ends
 * in one of the On handlers, which pass the outcome on or free the slot the request type holds.
 * Listeners are plain pointers that the states do not own, so a listener has to outlive the states
 * that hold it.
 */
#pragma once

#include "online/lobby/LobbyObjects.h"
#include "online/lobby/NetworkState.h"

#include <memory>

// The buddy list's traffic: the status of every buddy, the requests waiting for the player, adding a buddy,
// answering a request, removing a buddy.

class GetBuddyStatusListener
{
public:
    virtual ~GetBuddyStatusListener() = default;
    // Comes after the last OnBuddyStatus of a request, so an implementer can treat buddies not
    // reported by then as gone.
    virtual void OnBuddyStatusDone() = 0;
    // Covers denial, failure, error and timeout alike. Some buddies may have been reported before
    // it.
    virtual void OnBuddyStatusFailed() = 0;
    virtual void OnBuddyStatus(const Counted<OnlinePlayerStats>& player) = 0;
};

class GetBuddyRequestsListener
{
public:
    virtual ~GetBuddyRequestsListener() = default;
    // Called once per waiting request. No call marks the end, so an implementer cannot know that
    // the list is complete.
    virtual void OnBuddyRequest(const Counted<OnlinePlayerStats>& player) = 0;
};

class RemoveBuddyListener
{
public:
    virtual ~RemoveBuddyListener() = default;
    // Told once the lobby has confirmed the removal, not when it was asked for.
    virtual void OnBuddyRemoved(const Counted<OnlinePlayerStats>& player) = 0;
    virtual void OnRemoveBuddyFailed(const Counted<OnlinePlayerStats>& player) = 0;
};

// Newest instance.
class GetBuddyStatusState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 125;

    explicit GetBuddyStatusState(GetBuddyStatusListener* listener);
    ~GetBuddyStatusState() override;

    void Start() override;
    void OnDone() override { mListener->OnBuddyStatusDone(); }
    void OnDenied() override { mListener->OnBuddyStatusFailed(); }
    void OnFailed() override { mListener->OnBuddyStatusFailed(); }
    void OnError() override { mListener->OnBuddyStatusFailed(); }
    void OnTimedOut() override { mListener->OnBuddyStatusFailed(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    // Called without a null check, so it must be set.
    GetBuddyStatusListener* mListener;
};

// One at a time; the end is not told.
class GetBuddyRequestsState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 137;

    explicit GetBuddyRequestsState(GetBuddyRequestsListener* listener) : mListener(listener) {}
    ~GetBuddyRequestsState() override;

    void Start() override;
    // Each way of ending frees the slot, or later requests of this type would find it taken and
    // never be sent.
    void OnDone() override { Release(); }
    void OnDenied() override { Release(); }
    void OnFailed() override { Release(); }
    void OnError() override { Release(); }
    void OnTimedOut() override { Release(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();

    // May be null: the answers are then read and dropped.
    GetBuddyRequestsListener* mListener;
};

// One at a time; no listener.
class AddBuddyState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 12;

    explicit AddBuddyState(Counted<OnlinePlayerStats> player) : mPlayer(std::move(player)) {}
    ~AddBuddyState() override;

    void Start() override;
    void OnDone() override { Release(); }
    void OnDenied() override { Release(); }
    void OnFailed() override { Release(); }
    void OnError() override { Release(); }
    void OnTimedOut() override { Release(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();

    // Held by the state itself, so the id is still there if Start has to wait for the slot.
    Counted<OnlinePlayerStats> mPlayer;
};

// No listener and no answer: 2 accepts, -985 declines.
class ConfirmBuddyRequestState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 11;

    ConfirmBuddyRequestState(Counted<OnlinePlayerStats> player, bool accept)
        : mPlayer(std::move(player)), mAccept(accept)
    {
    }
    void Start() override;

private:
    Counted<OnlinePlayerStats> mPlayer;
    // Picks the answer word that Start writes.
    bool mAccept;
};

// One at a time.
class RemoveBuddyState : public NetworkState
{
public:
    static constexpr int32_t kRequestType = 50;

    RemoveBuddyState(Counted<OnlinePlayerStats> player, RemoveBuddyListener* listener)
        : mPlayer(std::move(player)), mListener(listener)
    {
    }
    ~RemoveBuddyState() override;

    void Start() override;
    void OnDone() override;
    // The four bad endings look the same to the listener, which gets OnRemoveBuddyFailed with the
    // player.
    void OnDenied() override { Fail(); }
    void OnFailed() override { Fail(); }
    void OnError() override { Fail(); }
    void OnTimedOut() override { Fail(); }

    static void OnAnswer(int32_t connection, int32_t size, int32_t zero, const void* answer);

private:
    void Release();
    void Fail();

    Counted<OnlinePlayerStats> mPlayer;
    // Used by both OnDone and Fail without a null check.
    RemoveBuddyListener* mListener;
};
