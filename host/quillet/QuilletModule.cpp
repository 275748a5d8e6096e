/*
 * Runs the file module on the host's I/O processor by joining QuilletServer, which does the work,
 * to the kernel's calls. Requests arrive as remote calls handled by Serve on one thread, or as
 * direct reads through the exported library; both reach the same server and signal a semaphore
 * when there is work. A second thread waits on that semaphore and runs the queued work. Start
 * builds the shared state in sModule, and the port and server must exist before the threads start,
 * because both use the server without a check.
 */
#include "host/quillet/QuilletModule.h"

#include "host/iop/IopHost.h"
#include "host/quillet/QuilletServer.h"

#include <cstring>
#include <strings.h>

namespace
{
constexpr uint16_t kModuleVersion = 0x0100;
// Its remote calls come first; transfers run when the calls are answered.
constexpr int kServerPriority = 40;
constexpr int kWorkerPriority = 41;
constexpr uint32_t kReceiveSize = 4096;
constexpr uint32_t kReplySize = 64;
// The packet of a completion: the header, then address A, address B, value A, value B.
constexpr uint32_t kCompletionCommand = 0;
constexpr uint32_t kCompletionPacketSize = IOP_SIF_COMMAND_HEADER_SIZE + 16;

// 0 means that no other version is set, and the server answers the version call itself.
uint32_t sVersionAnswer = 0;

// Main memory through the SIF.
class SifPort : public QuilletPort
{
public:
    explicit SifPort(const IopKernel* kernel) : mKernel(kernel) {}

    bool CopyToMain(uint32_t address, const void* data, uint32_t size) override
    {
        IopSifDmaTransfer transfer = {data, address, size, 0};
        return mKernel->SifSetDma(&transfer, 1) != 0;
    }
    bool CopyFromMain(uint32_t address, void* data, uint32_t size) override
    {
        return mKernel->SifGetOtherData(data, address, size) >= 0;
    }
    void SendCompletion(uint32_t addressA, uint32_t addressB, uint32_t valueA, uint32_t valueB) override
    {
        // The array counts 32-bit words, hence the divisions by 4. The header words are passed as
        // 0; only the four words after them are filled.
        uint32_t packet[kCompletionPacketSize / 4] = {};
        uint32_t* payload = packet + IOP_SIF_COMMAND_HEADER_SIZE / 4;
        payload[0] = addressA;
        payload[1] = addressB;
        payload[2] = valueA;
        payload[3] = valueB;
        mKernel->SifSendCmd(kCompletionCommand, packet, kCompletionPacketSize, nullptr, 0, 0);
    }
    void* IopRange(uint32_t address, uint32_t size) override { return mKernel->IopPointer(address, size); }
    // Ticks times 1,000,000 over the clock rate, with a factor of 1000 taken out of both sides so
    // that the product before the division stays smaller. One second's worth of ticks gives
    // 1,000,000.
    uint64_t NowMicroseconds() override { return mKernel->GetSystemTime() * 1000 / (IOP_SYSTEM_CLOCK_HZ / 1000); }

private:
    const IopKernel* mKernel;
};

// mReply lives here and not on Serve's stack, because Serve returns its address as the answer.
struct Module
{
    const IopKernel* mKernel = nullptr;
    SifPort* mPort = nullptr;
    QuilletServer* mServer = nullptr;
    void* mReceive = nullptr;
    alignas(16) uint8_t mReply[kReplySize] = {};
    int mWorkSema = -1;
};

Module sModule;

// The library's exports, called on other modules' threads (one at a time, as every thread of the processor).
int ExportRead(const IopQuilletRead* request)
{
    Module& m = sModule;
    if (!request || !m.mServer || !m.mServer->Read(*request))
    {
        return 0;
    }
    m.mKernel->SignalSema(m.mWorkSema);
    return 1;
}

void* ExportAllocate(uint32_t size, int, int, int, int)
{
    return sModule.mKernel->AllocSysMemory(0, size, nullptr);
}

int ExportFree(void* block, int, int)
{
    return sModule.mKernel->FreeSysMemory(block);
}

// The position in the table is the export number: five nulls put ExportRead at 5, ExportAllocate
// at 6 and ExportFree at 7. Inserting or removing an entry would renumber the exports for their
// callers.
const void* const kLibrary[IOP_QUILLET_EXPORT_COUNT] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    reinterpret_cast<const void*>(ExportRead),
    reinterpret_cast<const void*>(ExportAllocate),
    reinterpret_cast<const void*>(ExportFree),
};

void* Serve(int function, void* buffer, int size)
{
    Module& m = sModule;
    uint32_t version = sVersionAnswer;
    if (function == int(kQuilletVersionCall) && version != 0)
    {
        std::memset(m.mReply, 0, sizeof(m.mReply));
        std::memcpy(m.mReply, &version, 4);
        return m.mReply;
    }
    // A negative size is passed as 0, since the cast alone would turn it into a huge unsigned
    // number.
    m.mServer->Call(uint32_t(function), buffer, size < 0 ? 0u : uint32_t(size), m.mReply, sizeof(m.mReply));
    if (m.mServer->HasWork())
    {
        m.mKernel->SignalSema(m.mWorkSema);
    }
    return m.mReply;
}

void ServerThread(void*)
{
    Module& m = sModule;
    int queue = m.mKernel->RpcCreateQueue();
    m.mKernel->RpcRegisterServer(queue, kQuilletServerId, Serve, m.mReceive, kReceiveSize);
    m.mKernel->RpcLoop(queue);
}

void WorkerThread(void*)
{
    Module& m = sModule;
    for (;;)
    {
        // A negative answer ends the thread. Several signals may stand for work already done in
        // one go; the extra wake-ups find Work false and come back here.
        if (m.mKernel->WaitSema(m.mWorkSema) < 0)
        {
            return;
        }
        // One round per delivery point: a transfer held back by the test delay completes a few polls later.
        while (m.mServer->Work())
        {
            m.mKernel->DelayThread(1);
        }
    }
}

int Start(int argc, char**, const IopKernel* kernel)
{
    if (argc < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    Module& m = sModule;
    // On a restart the server goes before the port it was built on; on the first start both are
    // null, which delete accepts.
    delete m.mServer;
    delete m.mPort;
    m = Module();
    m.mKernel = kernel;
    m.mReceive = kernel->AllocSysMemory(0, kReceiveSize, nullptr);
    IopSemaParam sema = {0, 0, 0x7fffffff};
    m.mWorkSema = kernel->CreateSema(&sema);
    IopThreadParam server = {0, ServerThread, kServerPriority, 0x1000, "Quillet requests"};
    IopThreadParam worker = {0, WorkerThread, kWorkerPriority, 0x1000, "Quillet transfers"};
    int serverThread = kernel->CreateThread(&server);
    int workerThread = kernel->CreateThread(&worker);
    if (!m.mReceive || m.mWorkSema < 0 || serverThread < 0 || workerThread < 0)
    {
        kernel->Printf("Quillet: the module cannot start (memory %p, semaphore %d, threads %d %d)\n", m.mReceive,
                       m.mWorkSema, serverThread, workerThread);
        return IOP_NO_RESIDENT_END;
    }
    // Built only after the check above, so a failed start leaves mServer null, which ExportRead
    // tests for and QuilletGetServer returns.
    m.mPort = new SifPort(kernel);
    m.mServer = new QuilletServer(*m.mPort);
    kernel->RegisterLibraryEntries(IOP_QUILLET_LIBRARY, kLibrary);
    kernel->StartThread(serverThread, nullptr);
    kernel->StartThread(workerThread, nullptr);
    return IOP_RESIDENT_END;
}
} // namespace

void QuilletRegisterModule()
{
    IopRegisterBuiltinModule(kQuilletModuleName, "", kModuleVersion, Start);
}

bool QuilletIsModuleFile(const char* path)
{
    if (!path)
    {
        return false;
    }
    // Ends up behind the last separator: in "cdrom0:\\QUILLET.IRX;1" it moves past the colon, then
    // past the backslash, leaving "QUILLET.IRX;1". The whole remainder is compared, so
    // "XQUILLET.IRX" does not match.
    const char* name = path;
    for (const char* c = path; *c; ++c)
    {
        if (*c == '\\' || *c == '/' || *c == ':')
        {
            name = c + 1;
        }
    }
    return strcasecmp(name, "QUILLET.IRX") == 0 || strcasecmp(name, "QUILLET.IRX;1") == 0;
}

QuilletServer* QuilletGetServer()
{
    return sModule.mServer;
}

void QuilletSetVersionAnswer(uint32_t version)
{
    sVersionAnswer = version;
}
