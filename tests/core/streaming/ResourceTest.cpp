/*
 * Exercises resources on their own and through an object database: making instances by class name,
 * the name and no-streaming attributes, moving pointers with a memory block, and loading a named
 * object from a file. The load test first writes a file of three objects, two of which share a
 * name, and then looks one up through the fixture's database. Objects made directly through the
 * class registry get a reference from the test, which has to release it.
 */
#include "core/streaming/Resource.h"

#include "core/object/ClassRegistry.h"
#include "tests/core/ObjectFileTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace CoreFileType;

template <typename T>
T* Make()
{
    SendCreateCallback callback(nullptr);
    CoreObject* object = ClassRegistry::CreateObject(&T::StaticClassDescriptor, callback);
    // This reference belongs to the caller, who gives it back with Release.
    object->AddRef();
    return static_cast<T*>(object);
}

void WriteResources(CoreFileWriter& writer)
{
    CoreFileWriter::Record& record = writer.AddRecord("OfResource");
    record.AddEntry("General.Name", Code("STR "), kText).AddEntry("General.No streaming", Code("BOOL"), SizeWord(1, 1));
    record.AddObject(1).Set("General.Name", CoreFileValue::Text("Twin"));
    record.AddObject(2).Set("General.Name", CoreFileValue::Text("Other"));
    // The later twin is told apart by its flag.
    record.AddObject(3)
        .Set("General.Name", CoreFileValue::Text("Twin"))
        .Set("General.No streaming", CoreFileValue::Bytes({1}));
}

} // namespace

TEST_F(ObjectFileTest, InstancesAreMadeByTheResourceClassName)
{
    OfResource* resource = Make<OfResource>();
    CoreObject* instance = resource->CreateInstance(mDatabase, true);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetClassDescriptor(), &OfInstance::StaticClassDescriptor);
    EXPECT_TRUE(mDatabase->Contains(instance));
    // "LodOfResource" has no "LodOfInstance": the name without "Lod" is used.
    LodOfResource* lod = Make<LodOfResource>();
    CoreObject* lodInstance = lod->CreateInstance(nullptr, true);
    ASSERT_NE(lodInstance, nullptr);
    EXPECT_EQ(lodInstance->GetClassDescriptor(), &OfInstance::StaticClassDescriptor);
    // With a null database no database holds this instance, so the test takes one reference and
    // drops it again instead of leaving the object behind.
    lodInstance->AddRef();
    lodInstance->Release();
    lod->Release();
    resource->Release();
}

TEST(Resource, NamesAndTheNoStreamingFlag)
{
    SendCreateCallback callback(nullptr);
    OfResource* resource =
        static_cast<OfResource*>(ClassRegistry::CreateObject(&OfResource::StaticClassDescriptor, callback));
    resource->AddRef();
    EXPECT_STREQ(resource->GetName().GetText(), "OfResource");
    EXPECT_TRUE(resource->SetName("Crate"));
    EXPECT_STREQ(resource->GetName().GetText(), "Crate");
    EXPECT_EQ(resource->GetStreamNode(), -1);
    // Another flag is set first, so that the comparisons below also show that the attribute
    // changes its own bit and leaves the rest of the word alone.
    resource->SetReferenceFlags(ObjectFlagStreamed, true);
    uint32_t before = resource->GetReferenceWord();
    bool on = true;
    ASSERT_TRUE(resource->SetAttributeValue("General.No streaming", &on, kTypeCodeBool));
    EXPECT_EQ(resource->GetReferenceWord(), before | ObjectFlagNoStreaming);
    bool read = false;
    ASSERT_TRUE(resource->GetAttributeValue("General.No streaming", &read, kTypeCodeBool));
    EXPECT_TRUE(read);
    on = false;
    resource->SetAttributeValue("General.No streaming", &on, kTypeCodeBool);
    EXPECT_EQ(resource->GetReferenceWord(), before);
    resource->Release();
}

// The old block is half open: offset 5 becomes newBlock + 5, while the pointer at offset 16, one
// past the last byte, stays where it was, and so does null.
TEST(Resource, RelocatePointerMovesOnlyPointersIntoTheBlock)
{
    char oldBlock[16];
    char newBlock[16];
    MemoryMove move{oldBlock, oldBlock + 16, newBlock};
    void* start = oldBlock;
    void* inside = oldBlock + 5;
    void* end = oldBlock + 16;
    void* none = nullptr;
    RelocatePointer(move, &start);
    RelocatePointer(move, &inside);
    RelocatePointer(move, &end);
    RelocatePointer(move, &none);
    EXPECT_EQ(start, newBlock);
    EXPECT_EQ(inside, newBlock + 5);
    EXPECT_EQ(end, oldBlock + 16);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ObjectFileTest, AMissingResourceIsLoadedThroughATemporaryDatabase)
{
    CoreFileWriter writer;
    WriteResources(writer);
    WriteCore(writer, "res/crates");

    CoreObject* found =
        mDatabase->FindOrLoadObject(&OfResource::StaticClassDescriptor, "Twin", "res/crates", false, true);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(static_cast<OfResource*>(found)->GetNoStreaming()) << "the later of two matches";
    EXPECT_EQ(CountObjects(&OfResource::StaticClassDescriptor), 3) << "the database took over the whole file";
    EXPECT_TRUE(found->IsFlagged());
    EXPECT_EQ(found->GetReferenceCount(), 1) << "the database's own";
    // Loading works through a temporary database, so the global pointer has to be back on the
    // fixture's database afterwards.
    EXPECT_EQ(gGlobalContext.mDatabase, mDatabase);
    ResourceManager* manager =
        static_cast<ResourceManager*>(mDatabase->FindManagerOfClass(&ResourceManager::StaticClassDescriptor));
    ASSERT_NE(manager, nullptr);
    // Called directly, LoadObject does not return the Twin that is already present. It reads the
    // file again, and the second set of three objects brings the count to 6.
    CoreObject* again = manager->LoadObject(mDatabase, &OfResource::StaticClassDescriptor, "Twin", "res/crates", false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, found);
    EXPECT_EQ(CountObjects(&OfResource::StaticClassDescriptor), 6);

    // A file without the object, and a missing file, leave the database as it was.
    EXPECT_EQ(manager->LoadObject(mDatabase, &OfResource::StaticClassDescriptor, "Nobody", "res/crates", true),
              nullptr);
    EXPECT_EQ(manager->LoadObject(mDatabase, &OfResource::StaticClassDescriptor, "Twin", "res/missing", true), nullptr);
    EXPECT_EQ(CountObjects(&OfResource::StaticClassDescriptor), 6);
    EXPECT_EQ(gGlobalContext.mDatabase, mDatabase);
}
