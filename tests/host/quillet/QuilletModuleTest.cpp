/*
 * Reaches the file module the way another I/O processor module does: it looks up the export table
 * by name, takes functions from it by number and calls them from a thread of the simulated kernel.
 * Files are opened through the server's own call interface, and the resulting handle goes into a
 * read request for the library. The end of a read shows only in a completion word that the server
 * clears, so the test sets that word first and then polls.
 */
#include "host/quillet/QuilletModule.h"

#include "host/quillet/QuilletServer.h"
#include "tests/support/IopTestSupport.h"
#include "tests/support/QuilletTestSupport.h"

#include <cstring>

namespace
{
// The file module's library as another module finds it: by name, then by export number.
struct Library
{
    IopQuilletReadFunction mRead = nullptr;
    IopQuilletAllocateFunction mAllocate = nullptr;
    IopQuilletFreeFunction mFree = nullptr;
};

Library FindLibrary()
{
    // When the library is not registered the pointers stay null, so a caller must check them
    // before use.
    Library library;
    auto* table = static_cast<const void* const*>(IopGetKernel()->QueryLibraryEntries(IOP_QUILLET_LIBRARY));
    if (table)
    {
        library.mRead = reinterpret_cast<IopQuilletReadFunction>(table[IOP_QUILLET_EXPORT_READ]);
        library.mAllocate = reinterpret_cast<IopQuilletAllocateFunction>(table[IOP_QUILLET_EXPORT_ALLOCATE]);
        library.mFree = reinterpret_cast<IopQuilletFreeFunction>(table[IOP_QUILLET_EXPORT_FREE]);
    }
    return library;
}

struct Reader
{
    Library mLibrary;
    IopQuilletRead mRequest = {};
    // Starts at -1 so that a thread that never ran differs from a refused read.
    int mAccepted = -1;
};

void ReadOnAThread(void* argument)
{
    auto* reader = static_cast<Reader*>(argument);
    reader->mAccepted = reader->mLibrary.mRead(&reader->mRequest);
}

class QuilletModuleTest : public IopTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the module registers with its kernel, and the disc
        // folder is set before the module is there to use it.
        IopTest::SetUp();
        ASSERT_TRUE(mDisc.WriteFile("MUSIC.MSS", Pattern(10000)));
        HostCdvdSetDiscFolder(mDisc.GetPath().c_str());
        QuilletRegisterModule();
        ASSERT_NE(QuilletGetServer(), nullptr);
    }

    void TearDown() override
    {
        IopTest::TearDown();
        HostCdvdSetDiscFolder(nullptr);
    }

    static std::string Pattern(size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
        {
            // 251 is prime, so a run of 251 bytes holds no value twice and data from a wrong
            // offset shows. Offset 2048 starts with 2048 * 7 % 251 = 29, not 0.
            bytes[i] = char(i * 7 % 251);
        }
        return bytes;
    }

    // Opens the file as the main program's file layer would; its handle.
    int32_t Open(const char* path)
    {
        uint32_t record[64] = {};
        record[1] = 1;
        record[2] = 1;
        // The name starts at byte 20, after five words, and its terminator is copied with it.
        std::memcpy(reinterpret_cast<char*>(record) + 20, path, std::strlen(path) + 1);
        uint32_t reply[16] = {};
        QuilletGetServer()->Call(kQuilletOpenCall, record, sizeof(record), reply, sizeof(reply));
        return int32_t(reply[0]);
    }

    HostTemporaryFolder mDisc;
};
} // namespace

TEST_F(QuilletModuleTest, TheLibraryReadsIntoIopMemoryAndLendsItsMemory)
{
    Library library = FindLibrary();
    ASSERT_NE(library.mRead, nullptr);
    ASSERT_NE(library.mAllocate, nullptr);
    ASSERT_NE(library.mFree, nullptr);
    auto* table = static_cast<const void* const*>(mKernel->QueryLibraryEntries(IOP_QUILLET_LIBRARY));
    // The slots below the first export used here must be empty.
    for (int i = 0; i < IOP_QUILLET_EXPORT_READ; ++i)
    {
        EXPECT_EQ(table[i], nullptr) << i;
    }

    void* record = library.mAllocate(80, IOP_QUILLET_ALLOCATE_RECORD, 0, 0, 0);
    void* buffer = library.mAllocate(0x8000, IOP_QUILLET_ALLOCATE_BUFFER, 0, 0, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(buffer, nullptr);
    uint32_t recordAddress = mKernel->IopAddress(record);
    uint32_t bufferAddress = mKernel->IopAddress(buffer);
    EXPECT_NE(recordAddress, 0u);
    EXPECT_NE(bufferAddress, 0u);
    // A request for the whole memory cannot fit beside the two blocks already lent, and failure is
    // a null pointer.
    EXPECT_EQ(library.mAllocate(kIopMemorySize, IOP_QUILLET_ALLOCATE_BUFFER, 0, 0, 0), nullptr);

    int32_t file = Open("\\MUSIC.MSS;1");
    ASSERT_GT(file, 0);
    // The record's first word is the completion word. It is given a non-zero value before each
    // read so that 0 can only come from the server.
    int32_t* done = static_cast<int32_t*>(record);
    *done = 2048;
    // The thread works on this object by address, so it has to stay alive until the read is over.
    Reader reader;
    reader.mLibrary = library;
    reader.mRequest = {
        IOP_QUILLET_READ_TO_IOP << 16 | 100, 1, uint32_t(file), 2048, 4096, bufferAddress, recordAddress};
    Spawn(ReadOnAThread, 46, &reader);
    Poll(4);
    EXPECT_EQ(reader.mAccepted, 1);
    EXPECT_EQ(*done, 0);
    EXPECT_EQ(std::string(static_cast<char*>(buffer), 4096), Pattern(10000).substr(2048, 4096));

    // Held in flight by the test knob, then let go.
    QuilletGetServer()->HoldReads(true);
    *done = 4096;
    // mAccepted still holds 1 from the first read, so this half judges by the completion word
    // alone.
    Spawn(ReadOnAThread, 46, &reader);
    Poll(10);
    EXPECT_EQ(*done, 4096);
    QuilletGetServer()->HoldReads(false);
    Poll(4);
    EXPECT_EQ(*done, 0);

    EXPECT_EQ(library.mFree(buffer, 0, 0), 0);
    // Freeing a block twice gives a negative result rather than success.
    EXPECT_LT(library.mFree(buffer, 0, 0), 0);
    EXPECT_EQ(library.mFree(record, 0, 0), 0);
}
