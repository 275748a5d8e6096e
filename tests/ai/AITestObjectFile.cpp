/*
 * The constructor swaps the fixture's database into the global context, Load reads a built file
 * back through the memory device, and the destructor undoes the swap.
 */
#include "tests/ai/AITestObjectFile.h"

#include "ai/AILibrary.h"
#include "base/files/FileSystem.h"
#include "core/object/CountedLists.h"
#include "core/object/MsgBase.h"
#include "core/objectfile/BinaryObjectFile.h"

#include <string>

AIObjectFileTest::AIObjectFileTest() : mSaved(gGlobalContext)
{
    RegisterAI();
    gGlobalContext.mDatabase = mDatabase;
    mDevice = new MemoryFileDevice("mem:");
    EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
}

AIObjectFileTest::~AIObjectFileTest()
{
    // The loaded objects are released while their database still exists; the saved context returns
    // last, replacing the pointer to the deleted database.
    ReleaseAll(mLoaded);
    mDatabase->RemoveAllObjects();
    delete mDatabase;
    gGlobalContext.Assign(mSaved);
}

bool AIObjectFileTest::Load(CoreFileWriter& writer)
{
    std::string bytes;
    std::string error;
    EXPECT_TRUE(writer.Build(bytes, error)) << error;
    mDevice->SetFile("level.core", bytes);
    if (!ReadBinaryFile("mem:level.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr))
    {
        return false;
    }
    // Initialisation is a second pass, begun only after the whole file has been read.
    for (CoreObject* object : mLoaded)
    {
        MsgInit init;
        init.mTargetDatabase = mDatabase;
        (void)object->SendMessage(init);
    }
    return true;
}
