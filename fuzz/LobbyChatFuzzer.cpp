// The 128-byte lobby chat record into the four receive queues: the input is cut into records (any bytes: kinds
// outside 'a' to 'd', texts without their NUL), each handed to the chat receive callback, with a take of the oldest
// message of a kind chosen by the record now and then. The queues must stay within their bound and every message
// taken out must read as NUL-terminated texts.

#include "online/lobby/ChatStates.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClearLobbyChatQueues();
    LobbyChatQueues& queues = LobbyChatQueues::GetInstance();
    for (size_t at = 0; at + sizeof(LobbyChatMessage) <= size; at += sizeof(LobbyChatMessage))
    {
        OnLobbyChatMessage(1, 0, 0, data + at);
        const char kind = static_cast<char>('a' + data[at + 127] % 4);
        if (data[at + 126] & 1)
        {
            LobbyChatMessage message;
            if (queues.TakeOldest(kind, message) &&
                (strnlen(message.mSenderName, sizeof message.mSenderName) == sizeof message.mSenderName ||
                 strnlen(message.mText, sizeof message.mText) == sizeof message.mText))
            {
                std::abort();
            }
        }
        for (const char k : {'a', 'b', 'c', 'd'})
        {
            if (queues.Count(k) > LobbyChatQueues::kMaxQueued)
            {
                std::abort();
            }
        }
    }
    ClearLobbyChatQueues();
    return 0;
}
