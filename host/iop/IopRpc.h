#pragma once

#include <cstdint>

// Remote procedure calls from the main program to servers on the I/O processor, and the commands the I/O processor
// sends back. Main thread only.

// Called at the delivery point where a call completes, with the parameter given to IopRpcCall.
using IopRpcEndFunction = void (*)(void* parameter);

// A client's record; the caller owns it and keeps it while a call is in flight.
struct IopRpcClient
{
    uint32_t mServerId = 0;
    bool mBound = false;
    bool mBusy = false;
    IopRpcEndFunction mEndFunction = nullptr;
    void* mEndParameter = nullptr;
};

constexpr uint32_t kIopRpcNoWait = 1;

// Binds the client to a server: gives the I/O processor a delivery point, then looks the server up. 0 when asked
// (mBound tells whether the server was there: a caller that finds it unbound waits and binds again); negative when
// the I/O processor is not started.
[[nodiscard]] int IopRpcBind(IopRpcClient& client, uint32_t serverId);

// Calls a function of the bound server: sendSize bytes of send go to the server's receive buffer (they are copied
// at once), and receiveSize bytes of its reply come back into receive. Without kIopRpcNoWait the call polls
// (HostPoll) until the reply is there; with it, it returns at once and mBusy stays set until the delivery point
// where the reply arrives (the end function runs there). 0 when made; negative, with a report, when the client is
// unbound or busy, the server is gone or its receive buffer is too small for the send size.
[[nodiscard]] int IopRpcCall(IopRpcClient& client, uint32_t function, uint32_t mode, const void* send,
                             uint32_t sendSize, void* receive, uint32_t receiveSize,
                             IopRpcEndFunction endFunction = nullptr, void* endParameter = nullptr);

// True while a call of the client is in flight.
bool IopRpcIsBusy(const IopRpcClient& client);

// Commands from the I/O processor (IopKernel::SifSendCmd): the handler of a command receives the packet, header
// included, and the data given at installation; it runs on the main thread at a delivery point. Commands 0 to 31.
// A command without handler is reported and dropped. False for a command out of range.
constexpr uint32_t kIopCommandCount = 32;
using IopCommandHandler = void (*)(const void* packet, uint32_t packetSize, void* data);
bool IopSetCommandHandler(uint32_t command, IopCommandHandler handler, void* data);
