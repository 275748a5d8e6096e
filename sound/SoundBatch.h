#pragma once

#include "sound/SoundProtocol.h"

#include <cstdint>

// The main program's store of sound commands: two halves of 4096 words, so that one half is filled while the module
// may still read the half sent last. Commands are packed as the protocol says: a word, then the command's fixed
// payload, ended by a zero word when there is room for one. Single-threaded, like every caller of the sound device.
//
// A command that does not fit is refused (Append answers false) and nothing of it is written; the caller decides what
// to do instead (the sound device sends a refused stop as a call of its own).
class SoundBatch
{
public:
    static constexpr uint32_t kHalfWords = SoundProtocol::kBatchMaxBytes / 4;

    // Appends the word and its payload (PayloadSize(word) bytes). False when it does not fit, or when the word is not
    // a command.
    [[nodiscard]] bool Append(SoundProtocol::SoundCommand command, const uint8_t* payload);

    // A typed payload written field by field.
    template <typename Payload>
    requires requires(const Payload& p, uint8_t* bytes) { p.Write(bytes); }
    [[nodiscard]] bool Append(SoundProtocol::SoundCommand command, const Payload& payload)
    {
        uint8_t bytes[SoundProtocol::kMaxPayloadBytes] = {};
        payload.Write(bytes);
        return Append(command, bytes);
    }

    // Ends the current half (the terminator, when there is room) and answers its bytes and the size to send: the
    // words used rounded up to whole 16-byte units. The half stays as it is until Swap.
    const uint8_t* Close(uint32_t& size);
    // The other half becomes current and empty; the half just sent is not written again until the next Swap.
    void Swap();

    uint32_t GetUsedWords() const { return mUsed; }
    // Whether a payload of that size would still fit.
    bool Fits(uint32_t payloadBytes) const { return (mUsed + 1) * 4 + payloadBytes <= SoundProtocol::kBatchMaxBytes; }

private:
    uint8_t* Current() { return reinterpret_cast<uint8_t*>(mWords + mFirst); }

    uint32_t mWords[2 * kHalfWords] = {};
    uint32_t mFirst = 0;
    uint32_t mUsed = 0;
};
