#pragma once

#include <cstdint>

// The online game's phase and the consoles' readiness as the online game loop reads and drives them: one phase
// object per game (made and owned by the host, taken over by a new host), one ready flag per console. The loop calls
// NegotiatePhaseOwnership first in every frame, publishes its player's readiness in the pre-game phase and, on the
// host, moves the phase on once IsReadyToStart holds. Main thread only.
class GamePhaseProvider
{
public:
    static constexpr int32_t kPhasePreGame = 0;
    static constexpr int32_t kPhaseInGame = 16;
    static constexpr int32_t kPhasePostGame = 32;

    // The negotiation's results: a client, the owner, ownership just asked for, refused (asked again next frame),
    // no answer possible (no phase object yet, a request outstanding, or refused for good).
    static constexpr int32_t kNegotiationClient = 1;
    static constexpr int32_t kNegotiationOwner = 2;
    static constexpr int32_t kNegotiationRequested = 3;
    static constexpr int32_t kNegotiationRefused = 4;
    static constexpr int32_t kNegotiationUnavailable = 5;
    // A game whose negotiation stays unavailable this long (game time) after its first such frame ends.
    static constexpr float kGiveUpSeconds = 20.0f;

    virtual ~GamePhaseProvider() = default;

    // The host's phase object at the game's start; true when the component made it.
    virtual bool CreatePhaseObject() = 0;
    // This console's ready flag, under its player's name.
    virtual bool CreateReadyObject(const char* playerName) = 0;
    // The phase (0 without a phase object).
    virtual int32_t GetPhase() = 0;
    // Written at once by the owner, else kept for when this console owns the object.
    virtual void RequestPhase(int32_t phase) = 0;
    virtual int32_t NegotiatePhaseOwnership() = 0;
    // Whether the negotiation's result has been "unavailable" for more than kGiveUpSeconds of game time.
    virtual bool HasGivenUp(int32_t negotiation, float gameTime) = 0;
    virtual void PublishReady(bool ready) = 0;
    // The host's rule: every console below three, three quarters (rounded down) from three on.
    virtual bool IsReadyToStart() const = 0;
    // The session clock in milliseconds when the phase first became in-game on its creator; 0 before.
    virtual uint32_t GetGameStartMs() const = 0;
    // At the game's end: an owner gives the phase object up.
    virtual void ReleasePhaseOwnership() = 0;
};
