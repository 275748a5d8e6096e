/*
 * Checks how a set of behavior categories replaces placeholder entries of -20, and how a file with
 * an impossible entry count is refused. Load turns plain Category values into object file bytes,
 * puts them on a memory device, reads them into the fixture's own database and sends the set its
 * init message. The tests then compare the resulting entries exactly. The fixture swaps the global
 * context for the length of a test and puts it back at the end.
 */
#include "ai/bodies/AIPlayerBehaviorCategories.h"

#include "ai/AILibrary.h"
#include "base/files/FileSystem.h"
#include "core/object/AttributeRecord.h"
#include "core/object/CountedLists.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/objectfile/BinaryObjectFile.h"
#include "tests/support/GlobalStateGuards.h"
#include "tests/support/MemoryFileDevice.h"
#include "tests/support/SystemReportCapture.h"
#include "tools/corefile/CoreFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// What a test writes for one category. The value defaults to the same -20 that marks a placeholder
// entry, which lets a test show that only entries are replaced.
struct Category
{
    std::string name;
    float value = -20.0f;
    std::vector<float> entries;
    // Entries the count word claims beyond those written.
    uint32_t extraCount = 0;
};

// Sets of categories read from an object file on a memory device into the fixture's database.
class CategoriesFile : public testing::Test
{
protected:
    // The global context is copied in the initializer, before the body points it at this fixture's
    // database; copied later, it would restore the wrong database.
    CategoriesFile() : mSaved(gGlobalContext)
    {
        RegisterAI();
        gGlobalContext.mDatabase = mDatabase;
        mDevice = new MemoryFileDevice("mem:");
        EXPECT_TRUE(FileSystem::Mount("mem:", mDevice, false));
    }
    ~CategoriesFile() override
    {
        // The order matters: the loaded references go first, then the objects, then the database
        // that held them. The global context is restored last and until then still names the
        // deleted database, so nothing that uses it may run in between.
        ReleaseAll(mLoaded);
        mDatabase->RemoveAllObjects();
        delete mDatabase;
        gGlobalContext.Assign(mSaved);
    }

    // The set's record, loaded and set up; null when the load failed.
    AIPlayerBehaviorCategories* Load(const std::vector<Category>& categories)
    {
        std::vector<CoreFileData> records;
        for (const Category& category : categories)
        {
            CoreFileData data;
            // The record is written in the order name, value, entry count, entries. The reader
            // depends on that order, so a change to the layout has to be made here too.
            data.String(category.name).F32(category.value);
            // The claimed count may exceed the entries that follow, which is how a test makes a
            // damaged record. The type is 32 bits wide, so the sum would wrap if it passed
            // 0xffffffff.
            data.U32(static_cast<uint32_t>(category.entries.size()) + category.extraCount);
            for (float entry : category.entries)
            {
                data.F32(entry);
            }
            records.push_back(data);
        }
        CoreFileWriter writer;
        writer.AddRecord("AIPlayerBehaviorCategories")
            .AddEntry("General.Categories", kTypeCodeRecordArray,
                      MakeBinaryForm(1, AIPlayerBehaviorCategory::kFileWidth))
            .AddObject(1)
            .Set("General.Categories", CoreFileValue::Structs(records));
        std::string bytes;
        std::string error;
        EXPECT_TRUE(writer.Build(bytes, error)) << error;
        mDevice->SetFile("categories.core", bytes);
        // A read that succeeds but yields anything other than one object counts as a failed load
        // as well.
        if (!ReadBinaryFile("mem:categories.core", mDatabase, nullptr, &mLoaded, nullptr, nullptr) ||
            mLoaded.GetCount() != 1)
        {
            return nullptr;
        }
        auto* set = RttiCast<AIPlayerBehaviorCategories>(mLoaded[0]);
        if (set != nullptr)
        {
            // Sent before the set is returned, so the tests see the entries as they stand after
            // setup, not just after reading.
            MsgInit init;
            (void)set->SendMessage(init);
        }
        return set;
    }

    GlobalContext mSaved;
    MountTableGuard mMounts;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    MemoryFileDevice* mDevice = nullptr;
    // Holds the loaded objects until the destructor releases them, so a set returned by Load stays
    // usable to the end of the test without the caller taking a reference.
    Array<CoreObject*> mLoaded;
};

// Copies the entries into a vector so that EXPECT_EQ compares length and values in one step and
// prints both lists on failure. Floats are compared exactly, without a tolerance.
std::vector<float> Entries(const AIPlayerBehaviorCategory& category)
{
    return std::vector<float>(category.mEntries.begin(), category.mEntries.end());
}

} // namespace

// The first list's length sets the neutral value for every list, longer or shorter; only exact placeholders change,
// and a category's own value stays as loaded.
TEST_F(CategoriesFile, PlaceholdersTakeTheNeutralValueOfTheFirstListsLength)
{
    const float neutral = -3.912023f; // ln(1 / 50)
    // The first list has 5 entries, and the lists of 2 and 7 get the same neutral value, so their
    // own lengths play no part. The entry -20.000002f is the float next to -20 and must survive,
    // which rules out a comparison with a tolerance.
    AIPlayerBehaviorCategories* set = Load({
        {"Aggressive", -20.0f, {-20.0f, 0.5f, -20.0f, 1.0f, 2.0f}},
        {"Careful", 1.5f, {-20.0f, -20.000002f}},
        {"Sniper", -20.0f, {3.0f, -20.0f, 0.0f, 0.0f, 0.0f, 0.0f, -20.0f}},
    });
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->mCategories.GetCount(), 3);
    EXPECT_EQ(set->mCategories[0].mName, String("Aggressive"));
    EXPECT_EQ(set->mCategories[2].mName, String("Sniper"));
    EXPECT_EQ(Entries(set->mCategories[0]), (std::vector<float>{neutral, 0.5f, neutral, 1.0f, 2.0f}));
    EXPECT_EQ(Entries(set->mCategories[1]), (std::vector<float>{neutral, -20.000002f}));
    EXPECT_EQ(Entries(set->mCategories[2]), (std::vector<float>{3.0f, neutral, 0.0f, 0.0f, 0.0f, 0.0f, neutral}));
    EXPECT_EQ(set->mCategories[0].mValue, -20.0f);
    EXPECT_EQ(set->mCategories[1].mValue, 1.5f);
}

TEST_F(CategoriesFile, AnEmptyFirstListLeavesEveryPlaceholder)
{
    // An empty first list gives no length to work from, and the 2 entries of the second list are
    // not used in its place: its placeholders stay at -20.
    AIPlayerBehaviorCategories* set = Load({{"Empty", -20.0f, {}}, {"Full", -20.0f, {-20.0f, -20.0f}}});
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->mCategories[0].mEntries.IsEmpty());
    EXPECT_EQ(Entries(set->mCategories[1]), (std::vector<float>{-20.0f, -20.0f}));
}

// A count beyond what the record holds would read past it: the file is refused with a report, before anything is
// allocated for the count, and none of its objects stays.
TEST_F(CategoriesFile, ACountTheRecordCannotHoldRefusesTheFile)
{
    SystemReportCapture reports;
    // Added to the 2 real entries, these claim 18, 0x40000002 and 0xfffffff2. The second, times 4
    // bytes, is 0x100000008, which cut to 32 bits is 8: just the size of the 2 entries, so a size
    // check in 32 bits would let it pass. The third is -14 when read as a signed number.
    for (uint32_t extra : {16u, 0x40000000u, 0xfffffff0u})
    {
        SCOPED_TRACE(extra);
        // Drops the reports of the round before; otherwise its message would satisfy the check
        // even if this round reported nothing.
        SystemReportCapture::Clear();
        Category bad{"Bad", 0.0f, {1.0f, 2.0f}, extra};
        // The sound category comes first, so part of the set has been read when the bad count
        // turns up, and still the whole set must go.
        EXPECT_EQ(Load({{"Good", 0.0f, {-20.0f}}, bad}), nullptr);
        EXPECT_TRUE(SystemReportCapture::Contains("AIPlayerBehaviorCategory \"Bad\"")) << extra;
        EXPECT_TRUE(mLoaded.IsEmpty());
        // Looks in the database as well as in the list, since an object could be missing from one
        // and still be left in the other.
        EXPECT_EQ(mDatabase->FindFirstObjectOfClass(&AIPlayerBehaviorCategories::StaticClassDescriptor), nullptr);
    }
}
