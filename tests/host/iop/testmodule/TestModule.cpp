// A small I/O processor module for the loader's tests: it serves one RPC server from a thread of its own.

#include "host/iop/IopKernelApi.h"
#include "tests/support/TestModuleProtocol.h"

#include <string.h>

namespace
{
const IopKernel* sKernel = nullptr;
int sArgc = 0;
// Only the pointer is kept, so the strings must stay valid for as long as the server may answer an
// info call.
char** sArgv = nullptr;
int sEntryThread = 0;
int sServerThread = 0;
uint8_t sReceive[256];
uint32_t sReply[64];

void* Dispatch(int function, void* buffer, int size)
{
    memset(sReply, 0, sizeof(sReply));
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    switch (function)
    {
        case TEST_MODULE_VERSION_CALL:
            sReply[0] = TEST_MODULE_VERSION;
            break;
        case TEST_MODULE_ECHO_CALL:
            for (int i = 0; i < size; ++i)
            {
                // Request and reply buffers are both 256 bytes, so the longest accepted request
                // still fits.
                reinterpret_cast<uint8_t*>(sReply)[i] = bytes[size - 1 - i];
            }
            break;
        case TEST_MODULE_INFO_CALL:
        {
            sReply[0] = uint32_t(sEntryThread);
            sReply[1] = uint32_t(sKernel->GetThreadId());
            sReply[2] = uint32_t(sArgc);
            char* text = reinterpret_cast<char*>(sReply + 4);
            // The text starts behind four words, which leaves 256 - 16 = 240 bytes. The used + 1 <
            // capacity tests keep the last one for the terminator, so a longer list is cut at 239
            // characters.
            size_t capacity = sizeof(sReply) - 16;
            size_t used = 0;
            for (int i = 0; i < sArgc; ++i)
            {
                // The separator goes before each argument but the first: "a" and "b" give "a|b".
                for (const char* c = i > 0 ? "|" : ""; *c && used + 1 < capacity; ++c)
                {
                    text[used++] = *c;
                }
                for (const char* c = sArgv[i]; *c && used + 1 < capacity; ++c)
                {
                    text[used++] = *c;
                }
            }
            text[used] = 0;
            break;
        }
        case TEST_MODULE_DMA_CALL:
        {
            uint32_t words[3];
            // The request is three words: the address to read from, the address to write to, and
            // the length in bytes.
            memcpy(words, bytes, sizeof(words));
            uint8_t* memory = static_cast<uint8_t*>(sKernel->AllocSysMemory(0, words[2], nullptr));
            if (!memory)
            {
                sReply[0] = uint32_t(IOP_ERROR_NO_MEMORY);
                break;
            }
            int read = sKernel->SifGetOtherData(memory, words[0], words[2]);
            sReply[0] = uint32_t(read);
            if (read == 0)
            {
                for (uint32_t i = 0; i < words[2]; ++i)
                {
                    // Changes each byte, with 255 wrapping to 0, so the caller can tell data that
                    // passed through here from data left as it was.
                    ++memory[i];
                }
                IopSifDmaTransfer transfer = {memory, words[1], words[2], 0};
                uint32_t id = sKernel->SifSetDma(&transfer, 1);
                // The transfer reads from the block freed below, so this waits until its status
                // turns negative. An ID of 0 means that no transfer was started, and there is
                // nothing to wait for.
                while (id && sKernel->SifDmaStat(id) >= 0)
                {
                }
                sReply[1] = id ? 1 : 0;
            }
            sKernel->FreeSysMemory(memory);
            break;
        }
        default:
            sKernel->Printf("TestModule: unknown call 0x%x\n", function);
            break;
    }
    return sReply;
}

void ServerThread(void*)
{
    // IopModuleStart stores the same ID after StartThread, so it does not matter which of the two
    // gets there first.
    sServerThread = sKernel->GetThreadId();
    int queue = sKernel->RpcCreateQueue();
    if (sKernel->RpcRegisterServer(queue, TEST_MODULE_SERVER, Dispatch, sReceive, sizeof(sReceive)) < 0)
    {
        sKernel->Printf("TestModule: the server is taken\n");
        return;
    }
    sKernel->RpcLoop(queue);
}
} // namespace

extern "C" IOP_MODULE_EXPORT const IopModuleInfo IopModuleInformation = {"TestModule", 0x0101};

extern "C" IOP_MODULE_EXPORT int IopModuleStart(int argc, char** argv, const IopKernel* kernel)
{
    sKernel = kernel;
    if (argc < 0)
    {
        kernel->Printf("TestModule: stop\n");
        // A thread must be dormant before it can be deleted, hence the termination first.
        kernel->TerminateThread(sServerThread);
        kernel->DeleteThread(sServerThread);
        kernel->RpcRemoveServer(TEST_MODULE_SERVER);
        return IOP_NO_RESIDENT_END;
    }
    for (int i = 1; i < argc; ++i)
    {
        // Leaves before anything has been created, so there is nothing to undo.
        if (strcmp(argv[i], "stay-out") == 0)
        {
            return IOP_NO_RESIDENT_END;
        }
    }
    // Stored before the thread starts, because the server may read them as soon as it runs.
    sArgc = argc;
    sArgv = argv;
    sEntryThread = kernel->GetThreadId();
    IopThreadParam param = {0x2000000, ServerThread, 40, 4096, "test module server"};
    int thread = kernel->CreateThread(&param);
    if (thread < 0 || kernel->StartThread(thread, nullptr) < 0)
    {
        return IOP_NO_RESIDENT_END;
    }
    sServerThread = thread;
    kernel->Printf("TestModule: started with %d arguments\n", argc - 1);
    return IOP_REMOVABLE_RESIDENT_END;
}
