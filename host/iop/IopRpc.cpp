/*
 * Carries remote procedure calls from the main program or from I/O processor threads to server
 * functions, and brings completions and SIF commands back to the main program. Both kinds of
 * caller go through Queue, which appends the request to the queue of its server and wakes the
 * thread that owns it. IopKRpcLoop, on that thread, takes the request off, runs the function and
 * ends the call with Complete. A binding's caller is woken there directly, while a main program
 * client stays busy until IopDeliverMainEvents handles the posted event. Server functions, end
 * functions and command handlers run with the state's lock released.
 */
#include "host/iop/IopInternal.h"
#include "host/system/HostSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Ids are unique because IopKRpcRegisterServer refuses a second one, so the first match is the
// only one. The pointer leads into mServers: don't keep it once the lock is released, since the
// server can be removed meanwhile.
IopRpcServerRecord* FindServer(IopState& s, uint32_t serverId)
{
    for (IopRpcServerRecord& server : s.mServers)
    {
        if (server.mServerId == serverId)
        {
            return &server;
        }
    }
    return nullptr;
}

// A request whose server is gone, or that has been served: the caller learns that its call has ended.
void Complete(IopState& s, IopRpcRequest& request)
{
    // A main program client is not touched here: its busy flag is cleared on delivery of the
    // event. Everything below concerns calls made through a binding.
    if (request.mMainClient)
    {
        IopMainEvent event;
        event.mClient = request.mMainClient;
        s.mMainEvents.push_back(std::move(event));
        return;
    }
    // The binding may be gone already, as IopRpcReleaseModule erases bindings even while a call is
    // in flight.
    auto binding = s.mBindings.find(request.mBinding);
    if (binding != s.mBindings.end())
    {
        binding->second.mBusy = false;
    }
    // After a call with IOP_RPC_NO_WAIT no thread matches, and the cleared mBusy is the only sign
    // of the end.
    for (auto& [id, thread] : s.mThreads)
    {
        if (thread->mStatus == IopThreadStatus::Waiting && thread->mWait == IopWait::RpcReply &&
            thread->mWaitObject == request.mBinding)
        {
            thread->mWaitResult = 0;
            IopMakeReady(thread.get(), true);
        }
    }
}

// Checks a call and queues it for its server's thread; 0 or the error.
int Queue(IopState& s, IopRpcRequest&& request)
{
    IopRpcServerRecord* server = FindServer(s, request.mServerId);
    if (!server)
    {
        IopConsolePrintf("IOP: RPC call 0x%x to server 0x%08x refused: no such server\n", unsigned(request.mFunction),
                         request.mServerId);
        return IOP_ERROR_NOT_FOUND;
    }
    // A send that exactly fills the buffer passes: with a buffer of 64, 64 bytes are queued and 65
    // are refused.
    if (request.mSend.size() > server->mBufferSize)
    {
        IopConsolePrintf("IOP: RPC call 0x%x to server 0x%08x refused: %zu bytes sent to a buffer of %u\n",
                         unsigned(request.mFunction), request.mServerId, request.mSend.size(), server->mBufferSize);
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    auto queue = s.mQueues.find(server->mQueue);
    if (queue == s.mQueues.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    int queueId = queue->first;
    queue->second.mRequests.push_back(std::move(request));
    IopThreadRecord* thread = IopFindThread(s, queue->second.mThread);
    // Only a thread blocked on this very queue is woken. One that is still serving, or waits for
    // something else, needs no wake-up: IopKRpcLoop looks for queued requests before it blocks.
    if (thread && thread->mStatus == IopThreadStatus::Waiting && thread->mWait == IopWait::RpcRequest &&
        thread->mWaitObject == queueId)
    {
        IopMakeReady(thread, true);
    }
    return 0;
}

// Removes the servers for which drop answers true; their waiting calls end without a reply.
template <typename Predicate>
void RemoveServers(IopState& s, Predicate drop)
{
    for (auto i = s.mServers.begin(); i != s.mServers.end();)
    {
        if (drop(*i))
        {
            // Copied out first, because the erase below destroys the record that holds it.
            uint32_t serverId = i->mServerId;
            auto queue = s.mQueues.find(i->mQueue);
            i = s.mServers.erase(i);
            if (queue == s.mQueues.end())
            {
                continue;
            }
            // One queue can serve several servers, so only requests with this id end: with
            // requests for 5, 7 and 5 queued, removing 5 leaves the one for 7. A request being
            // served has already left the queue, and IopKRpcLoop ends it.
            auto& requests = queue->second.mRequests;
            for (auto r = requests.begin(); r != requests.end();)
            {
                if (r->mServerId == serverId)
                {
                    Complete(s, *r);
                    r = requests.erase(r);
                }
                else
                {
                    ++r;
                }
            }
        }
        else
        {
            ++i;
        }
    }
}
} // namespace

// Empties the tables without running Complete, and undelivered events are lost, so this can't
// stand in for IopRpcReleaseModule. Command handlers stay installed; IopResetClients clears those.
void IopRpcReset()
{
    IopState& s = Iop();
    s.mQueues.clear();
    s.mServers.clear();
    s.mBindings.clear();
    s.mMainEvents.clear();
}

// The caller must hold the lock, which the unnamed parameter stands for. Servers go first, while
// their queues still exist and their requests can be found; bindings go last, so that Complete can
// still reach them.
void IopRpcReleaseModule(IopLock&, int module)
{
    IopState& s = Iop();
    RemoveServers(s, [&](const IopRpcServerRecord& server) { return server.mOwnerModule == module; });
    for (auto i = s.mQueues.begin(); i != s.mQueues.end();)
    {
        if (i->second.mOwnerModule == module)
        {
            for (IopRpcRequest& request : i->second.mRequests)
            {
                Complete(s, request);
            }
            i = s.mQueues.erase(i);
        }
        else
        {
            ++i;
        }
    }
    for (auto i = s.mBindings.begin(); i != s.mBindings.end();)
    {
        i = i->second.mOwnerModule == module ? s.mBindings.erase(i) : std::next(i);
    }
}

// Takes one event at a time under the lock and acts on it with the lock released, because
// callbacks may call functions that take it. Events posted meanwhile are delivered in the same
// pass, since the loop ends only on an empty list.
void IopDeliverMainEvents()
{
    IopState& s = Iop();
    for (;;)
    {
        IopMainEvent event;
        IopCommandHandler handler = nullptr;
        void* data = nullptr;
        {
            IopLock lock(s.mLock);
            if (s.mMainEvents.empty())
            {
                return;
            }
            event = std::move(s.mMainEvents.front());
            s.mMainEvents.pop_front();
            // IopKSifSendCmd queues any command number, so the range is checked here: 31 is looked
            // up, 32 ends in the report below. Handler and data are copied together under the lock
            // and so belong together.
            if (!event.mClient && event.mCommand < kIopCommandCount)
            {
                handler = s.mCommandHandlers[event.mCommand];
                data = s.mCommandData[event.mCommand];
            }
        }
        if (event.mClient)
        {
            // Cleared before the end function runs, so that this function can start the next call
            // on the same client.
            event.mClient->mBusy = false;
            if (event.mClient->mEndFunction)
            {
                event.mClient->mEndFunction(event.mClient->mEndParameter);
            }
        }
        else if (handler)
        {
            handler(event.mPacket.data(), uint32_t(event.mPacket.size()), data);
        }
        else
        {
            IopConsolePrintf("IOP: SIF command 0x%x dropped: the main program has no handler for it\n", event.mCommand);
        }
    }
}

// --- Kernel calls ---

uint32_t IopKSifSendCmd(uint32_t command, void* packet, uint32_t packetSize, const void* source, uint32_t destination,
                        uint32_t size)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    // The header written below overwrites the packet's first 16 bytes, so the packet must have
    // room for it. A return of 0 means refused.
    if (!packet || packetSize < IOP_SIF_COMMAND_HEADER_SIZE || packetSize > IOP_SIF_COMMAND_MAX_PACKET)
    {
        IopConsolePrintf("IOP: SIF command 0x%x refused: a packet of %u bytes\n", command, packetSize);
        return 0;
    }
    // The extra data is copied before the event is queued, so it is in place when the handler
    // runs. With size 0, source and destination address are not checked.
    if (size)
    {
        void* target = s.mMainMemory ? s.mMainMemory(destination, size) : nullptr;
        if (!target || !source)
        {
            IopConsolePrintf("IOP: SIF command 0x%x refused: %u bytes to main memory 0x%08x\n", command, size,
                             destination);
            return 0;
        }
        std::memmove(target, source, size);
    }
    // The header: packet size and extra size, the extra data's destination, the command.
    uint32_t header[4] = {(packetSize & 0xFF) | (size << 8), destination, command, 0};
    // Written into the caller's own packet, before the copy for the event is made, so that the
    // handler sees it. The first word has the packet size in its low byte and the extra size
    // above: 32 and 256 give 0x10020.
    std::memcpy(packet, header, sizeof(header));
    IopMainEvent event;
    event.mCommand = command;
    event.mPacket.assign(static_cast<uint8_t*>(packet), static_cast<uint8_t*>(packet) + packetSize);
    s.mMainEvents.push_back(std::move(event));
    uint32_t id = s.mNextDmaId++;
    // The id after 0xFFFFFFFF would be 0, which callers read as a refusal, so counting goes on at
    // 1.
    if (s.mNextDmaId == 0)
    {
        s.mNextDmaId = 1;
    }
    return id;
}

// Ties the queue to the calling thread: Queue wakes this thread, and IopKRpcLoop refuses any
// other. Without a current thread there is nobody to serve the queue.
int IopKRpcCreateQueue()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = IopCurrentThread();
    if (!self)
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    int id = s.mNextObjectId++;
    IopRpcQueueRecord& queue = s.mQueues[id];
    queue.mThread = self->mId;
    queue.mOwnerModule = self->mOwnerModule;
    return id;
}

int IopKRpcRegisterServer(int queue, uint32_t serverId, IopRpcFunction function, void* buffer, uint32_t bufferSize)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    auto found = s.mQueues.find(queue);
    if (found == s.mQueues.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    // A null buffer is accepted with size 0; such a server can only be sent calls without data.
    if (!function || (bufferSize && !buffer))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    if (FindServer(s, serverId))
    {
        return IOP_ERROR_BUSY;
    }
    IopRpcServerRecord server;
    server.mServerId = serverId;
    server.mQueue = queue;
    server.mFunction = function;
    server.mBuffer = buffer;
    server.mBufferSize = bufferSize;
    // Taken from the queue, not from the caller, so that releasing a module removes its queues
    // together with the servers on them.
    server.mOwnerModule = found->second.mOwnerModule;
    s.mServers.push_back(server);
    return 0;
}

int IopKRpcRemoveServer(uint32_t serverId)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    if (!FindServer(s, serverId))
    {
        return IOP_ERROR_NOT_FOUND;
    }
    RemoveServers(s, [&](const IopRpcServerRecord& server) { return server.mServerId == serverId; });
    // Comes after the removal because ending the calls may have made waiting threads ready.
    IopPreempt(lock);
    return 0;
}

// Serves requests in order of arrival and returns only with an error. Queue and server are looked
// up anew on each pass, because both can disappear while the thread blocks or a server function
// runs.
int IopKRpcLoop(int queueId)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = IopCurrentThread();
    if (!self)
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    for (;;)
    {
        auto queue = s.mQueues.find(queueId);
        if (queue == s.mQueues.end())
        {
            return IOP_ERROR_NOT_FOUND;
        }
        if (queue->second.mThread != self->mId)
        {
            return IOP_ERROR_ILLEGAL_CONTEXT;
        }
        if (s.mInterruptsSuspended)
        {
            return IOP_ERROR_INTERRUPTS_OFF;
        }
        if (queue->second.mRequests.empty())
        {
            // Queue compares these two fields to decide whom to wake, so they are set under the
            // lock before blocking. Waking proves nothing by itself, hence the new pass.
            self->mWait = IopWait::RpcRequest;
            self->mWaitObject = queueId;
            IopBlock(lock, self);
            continue;
        }
        // Taken off the queue before the lock is released; otherwise RemoveServers could end the
        // same call a second time.
        IopRpcRequest request = std::move(queue->second.mRequests.front());
        queue->second.mRequests.pop_front();
        IopRpcServerRecord* server = FindServer(s, request.mServerId);
        if (!server)
        {
            Complete(s, request);
            continue;
        }
        // The caller's data arrives in the server's buffer, as the transfer would place it.
        uint32_t sendSize = uint32_t(std::min<size_t>(request.mSend.size(), server->mBufferSize));
        if (sendSize)
        {
            std::memcpy(server->mBuffer, request.mSend.data(), sendSize);
        }
        // Copied out because the server record may be erased once the lock is released. The
        // function runs unlocked so that it can make kernel calls itself.
        IopRpcFunction function = server->mFunction;
        void* buffer = server->mBuffer;
        lock.unlock();
        void* reply = function(request.mFunction, buffer, int(sendSize));
        lock.lock();
        // Copied before Complete, so the data is there when the caller learns of the end. The size
        // is the caller's: if it asks for 64 bytes, 64 are read from the reply, however many the
        // function filled. A null reply leaves the caller's memory as it was.
        if (reply && request.mReceive && request.mReceiveSize)
        {
            std::memmove(request.mReceive, reply, request.mReceiveSize);
        }
        Complete(s, request);
        IopPreempt(lock);
    }
}

// Unlike IopRpcBind, this fails when the server isn't registered yet. The binding keeps the id,
// not the record, so it also reaches a server that was removed and registered again.
int IopKRpcBind(uint32_t serverId)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    if (!FindServer(s, serverId))
    {
        return IOP_ERROR_NOT_FOUND;
    }
    int id = s.mNextObjectId++;
    IopRpcBindingRecord& binding = s.mBindings[id];
    binding.mServerId = serverId;
    binding.mOwnerModule = IopCurrentModule();
    return id;
}

// Allows one call at a time per binding. The sent data is copied, but the receive memory must stay
// valid until the call ends, which after IOP_RPC_NO_WAIT is seen through IopKRpcIsBusy.
int IopKRpcCall(int bindingId, int function, int mode, const void* send, uint32_t sendSize, void* receive,
                uint32_t receiveSize)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    IopThreadRecord* self = IopCurrentThread();
    auto binding = s.mBindings.find(bindingId);
    if (binding == s.mBindings.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    if ((sendSize && !send) || (receiveSize && !receive))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    bool wait = !(mode & IOP_RPC_NO_WAIT);
    if (wait && !self)
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    if (wait && s.mInterruptsSuspended)
    {
        return IOP_ERROR_INTERRUPTS_OFF;
    }
    if (binding->second.mBusy)
    {
        return IOP_ERROR_BUSY;
    }
    IopRpcRequest request;
    request.mServerId = binding->second.mServerId;
    request.mFunction = function;
    request.mSend.assign(static_cast<const uint8_t*>(send), static_cast<const uint8_t*>(send) + sendSize);
    request.mReceive = receive;
    request.mReceiveSize = receiveSize;
    request.mBinding = bindingId;
    if (int error = Queue(s, std::move(request)))
    {
        return error;
    }
    // Set only once the request is queued, so a refused call leaves the binding usable. The lock
    // is still held, so the server's thread can't complete the call before the flag is up.
    binding->second.mBusy = true;
    if (wait)
    {
        self->mWait = IopWait::RpcReply;
        self->mWaitObject = bindingId;
        IopBlock(lock, self);
        // Also the result when the server was removed before serving the call; the receive memory
        // is then unchanged.
        return 0;
    }
    IopPreempt(lock);
    return 0;
}

// An unknown binding gives an error code, not 0, so a test for nonzero would take it for a busy
// one.
int IopKRpcIsBusy(int bindingId)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    auto binding = s.mBindings.find(bindingId);
    if (binding == s.mBindings.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    return binding->second.mBusy ? 1 : 0;
}

int IopKRpcUnbind(int bindingId)
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    auto binding = s.mBindings.find(bindingId);
    if (binding == s.mBindings.end())
    {
        return IOP_ERROR_NOT_FOUND;
    }
    // A call in flight still needs its binding: Complete clears the flag there.
    if (binding->second.mBusy)
    {
        return IOP_ERROR_BUSY;
    }
    s.mBindings.erase(binding);
    return 0;
}

// --- Main program ---

int IopRpcBind(IopRpcClient& client, uint32_t serverId)
{
    if (!IopIsStarted())
    {
        return IOP_ERROR;
    }
    // The request travels to the I/O processor: its threads get to run (and perhaps register the server) first.
    HostPoll();
    // The lock is taken only after the poll, because threads that register a server need it.
    IopState& s = Iop();
    IopLock lock(s.mLock);
    client.mServerId = serverId;
    // Holds for this moment only; Queue looks the server up again on each call.
    client.mBound = FindServer(s, serverId) != nullptr;
    return 0;
}

int IopRpcCall(IopRpcClient& client, uint32_t function, uint32_t mode, const void* send, uint32_t sendSize,
               void* receive, uint32_t receiveSize, IopRpcEndFunction endFunction, void* endParameter)
{
    IopState& s = Iop();
    // Threads of the I/O processor are turned away here; they call through IopKRpcCall.
    if (!IopIsStarted() || IopCurrentThread())
    {
        return IOP_ERROR_ILLEGAL_CONTEXT;
    }
    if (!client.mBound)
    {
        IopConsolePrintf("IOP: RPC call 0x%x refused: the client is not bound\n", function);
        return IOP_ERROR_NOT_FOUND;
    }
    if (client.mBusy)
    {
        IopConsolePrintf("IOP: RPC call 0x%x to server 0x%08x refused: the previous call has not completed\n", function,
                         client.mServerId);
        return IOP_ERROR_BUSY;
    }
    if ((sendSize && !send) || (receiveSize && !receive))
    {
        return IOP_ERROR_ILLEGAL_ARGUMENT;
    }
    {
        IopLock lock(s.mLock);
        IopRpcRequest request;
        request.mServerId = client.mServerId;
        request.mFunction = int(function);
        request.mSend.assign(static_cast<const uint8_t*>(send), static_cast<const uint8_t*>(send) + sendSize);
        request.mReceive = receive;
        request.mReceiveSize = receiveSize;
        request.mMainClient = &client;
        if (int error = Queue(s, std::move(request)))
        {
            return error;
        }
        client.mBusy = true;
        // Kept for waiting calls too: their end function runs during the polling below, before
        // this function returns.
        client.mEndFunction = endFunction;
        client.mEndParameter = endParameter;
    }
    if (mode & kIopRpcNoWait)
    {
        return 0;
    }
    uint64_t start = HostReadCycles();
    // The flag falls only when IopDeliverMainEvents handles the event. That needs the lock, which
    // is why the block above has closed before the polling starts.
    while (client.mBusy)
    {
        HostPoll();
        if (HostReadCycles() - start > IopHangLimitCycles())
        {
            char text[160];
            std::snprintf(text, sizeof(text), "RPC call 0x%x to server 0x%08x has had no reply", function,
                          client.mServerId);
            IopReportHang(text);
        }
    }
    return 0;
}

// Stays true after the server has finished, until the main program takes delivery of the
// completion.
bool IopRpcIsBusy(const IopRpcClient& client)
{
    return client.mBusy;
}

bool IopSetCommandHandler(uint32_t command, IopCommandHandler handler, void* data)
{
    if (command >= kIopCommandCount)
    {
        return false;
    }
    IopState& s = Iop();
    IopLock lock(s.mLock);
    // A null handler uninstalls the command, whose packets are then reported and dropped.
    s.mCommandHandlers[command] = handler;
    s.mCommandData[command] = data;
    return true;
}

// Queued events are kept, so a command still waiting for delivery finds no handler and is dropped
// with a report.
void IopResetClients()
{
    IopState& s = Iop();
    IopLock lock(s.mLock);
    for (uint32_t i = 0; i < kIopCommandCount; ++i)
    {
        s.mCommandHandlers[i] = nullptr;
        s.mCommandData[i] = nullptr;
    }
}
