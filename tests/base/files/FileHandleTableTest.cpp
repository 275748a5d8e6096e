/*
 * Puts a table that owns its records through fixed and random sequences of adds, lookups and
 * removals, and checks that a handle reaches its own record and nothing else. Record counts the
 * live instances, so a leak or an early deletion shows up as a number, and the fixture collects
 * the table's reports so that each refused handle can be matched to one message. The first test
 * builds every kind of bad handle on purpose; the second compares the table with a std::map after
 * each random step.
 */
#include "base/files/FileHandleTable.h"

#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// A record that counts the live ones and notices a second destruction.
struct Record
{
    // Shared by all tests of the process, so SetUp sets it back to zero before each one.
    static inline int sLive = 0;

    explicit Record(int id) : mId(id) { ++sLive; }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record()
    {
        EXPECT_EQ(mAlive, kAlive) << "record " << mId << " destroyed twice";
        mAlive = 0;
        --sLive;
    }

    static constexpr uint32_t kAlive = 0xa11fe;
    uint32_t mAlive = kAlive;
    int mId;
};

using RecordTable = FileHandleTable<Record>;

class FileHandleTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Record::sLive = 0;
        ReportCapture::Reports().clear();
    }

    // The reports since the last call, and forgets them.
    static std::vector<std::string> TakeReports()
    {
        std::vector<std::string> reports;
        // Swapping takes the texts and leaves the shared list empty, so the next call sees only
        // newer reports.
        reports.swap(ReportCapture::Reports());
        return reports;
    }

    ReportCapture mCapture;
};

} // namespace

TEST_F(FileHandleTableTest, HandlesThatNameNoLiveRecordAreRefusedAndReportedOnce)
{
    RecordTable table("TestDevice");
    RecordTable other("OtherDevice");
    FileHandle closed = table.Add(std::make_unique<Record>(1));
    ASSERT_NE(table.Remove(closed), nullptr);
    FileHandle reused = table.Add(std::make_unique<Record>(2));
    // Record 2 still occupies the first slot, so this one gets a second slot. That slot is then
    // used again by record 4 and freed, which puts two uses between the stale handle and now.
    FileHandle stale = table.Add(std::make_unique<Record>(3));
    ASSERT_NE(table.Remove(stale), nullptr);
    FileHandle reuser = table.Add(std::make_unique<Record>(4));
    ASSERT_NE(table.Remove(reuser), nullptr);
    FileHandle foreign = other.Add(std::make_unique<Record>(5));
    // The slot of the first handle was used again, the second slot twice since its first handle.
    ASSERT_EQ(FileHandleTableBase::GetSlotIndex(reused), FileHandleTableBase::GetSlotIndex(closed));
    ASSERT_NE(reused, closed);
    ASSERT_EQ(FileHandleTableBase::GetSlotIndex(reuser), FileHandleTableBase::GetSlotIndex(stale));
    // Drops whatever the preparation reported, because the loop below expects exactly one report
    // per call.
    TakeReports();

    struct Case
    {
        const char* mName;
        FileHandle mHandle;
        const char* mReport;
    };
    // Two slots have been in use so far, so adding 2 to the handle in the first one names a slot
    // beyond both.
    const Case cases[] = {
        {"closed while its slot is free", reuser, "names a file that was closed"},
        {"closed before its slot was used again", closed, "the slot holds another file now"},
        {"closed before its slot was used and freed again", stale, "its file was closed long ago"},
        {"of another table", foreign, "is not a handle of this device"},
        {"past the last slot", reused + 2, "names a file slot this device never had"},
        {"zero", 0, "is not a handle of this device"},
        {"negative", -2, "is not a handle of this device"},
        {"made up", FileHandle(0x123456789abcdefLL), "is not a handle of this device"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mName);
        EXPECT_EQ(table.Find(test.mHandle), nullptr);
        std::vector<std::string> reports = TakeReports();
        // Stops the test on a wrong count, since reports[0] is read next.
        ASSERT_EQ(reports.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(reports[0].rfind("(TestDevice) File handle 0x", 0), 0u) << reports[0];
        EXPECT_NE(reports[0].find(test.mReport), std::string::npos) << reports[0];
        EXPECT_EQ(table.Remove(test.mHandle), nullptr);
        EXPECT_EQ(TakeReports().size(), 1u);
    }
    // The records behind the live handles are untouched by all of that.
    ASSERT_NE(table.Find(reused), nullptr);
    EXPECT_EQ(table.Find(reused)->mId, 2);
    EXPECT_EQ(other.Find(foreign)->mId, 5);
    EXPECT_EQ(table.GetCount(), 1);
    // Records 2 and 5 remain. Records 1, 3 and 4 went with the pointers that Remove returned.
    EXPECT_EQ(Record::sLive, 2);

    // No handle at all is no error.
    EXPECT_EQ(table.Find(kNoFileHandle), nullptr);
    EXPECT_EQ(table.Remove(kNoFileHandle), nullptr);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(FileHandleTableTest, AgreesWithAReferenceUnderRandomOpensAndCloses)
{
    // The fixed seed gives the same sequence on each run, so a step number in a failure can be
    // reproduced.
    std::mt19937_64 random(20240611);
    {
        RecordTable table("TestDevice");
        RecordTable foreignTable("OtherDevice");
        std::map<FileHandle, int> live;
        std::vector<FileHandle> dead;
        std::set<FileHandle> issued;
        int nextId = 0;
        for (int step = 0; step < 4000; ++step)
        {
            SCOPED_TRACE(step);
            // With 39 live handles, actions 0 to 4 open, 5 and 6 close, and 7 to 9 try a bad
            // handle. With 40, only 0 to 2 open and 3 to 6 close. A close with nothing live falls
            // through to the bad handles.
            int action = int(random() % 10);
            // Opens win a little while the table is small, closes once it has grown: the slots fill and empty again.
            bool open = action < (live.size() < 40 ? 5 : 3);
            if (open)
            {
                FileHandle handle = table.Add(std::make_unique<Record>(nextId));
                ASSERT_NE(handle, kNoFileHandle);
                ASSERT_NE(handle, 0);
                // Nothing is ever taken out of this set, so a handle must not come back even after
                // its file was closed.
                ASSERT_TRUE(issued.insert(handle).second) << "a handle was given out twice";
                live[handle] = nextId++;
            }
            else if (action < 7 && !live.empty())
            {
                auto chosen = std::next(live.begin(), long(random() % live.size()));
                std::unique_ptr<Record> record = table.Remove(chosen->first);
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->mId, chosen->second);
                // The key is copied before the erase, which invalidates the iterator.
                dead.push_back(chosen->first);
                live.erase(chosen);
            }
            else
            {
                // A handle that names nothing: closed, from another table, or a number made up.
                FileHandle bad = kNoFileHandle;
                int kind = int(random() % 3);
                // While nothing has been closed yet, kind 0 ends in the last branch and uses a
                // made-up number.
                if (kind == 0 && !dead.empty())
                {
                    bad = dead[random() % dead.size()];
                }
                else if (kind == 1)
                {
                    // The other table keeps these records, so they count in the sum after the
                    // loop.
                    bad = foreignTable.Add(std::make_unique<Record>(-1));
                }
                else
                {
                    bad = FileHandle(random() >> 1);
                }
                ASSERT_EQ(live.count(bad), 0u);
                bool remove = random() % 2 == 0;
                EXPECT_EQ(remove ? table.Remove(bad).get() : table.Find(bad), nullptr);
                EXPECT_EQ(TakeReports().size(), 1u);
            }
            ASSERT_EQ(table.GetCount(), int(live.size()));
            for (const auto& [handle, id] : live)
            {
                const Record* record = table.Find(handle);
                ASSERT_NE(record, nullptr);
                ASSERT_EQ(record->mId, id);
            }
            Array<FileHandle> handles;
            table.GetHandles(handles);
            ASSERT_EQ(handles.GetCount(), int(live.size()));
            for (FileHandle handle : handles)
            {
                ASSERT_EQ(live.count(handle), 1u);
            }
        }
        // Lookups of live handles must stay silent. A report from an earlier valid step would also
        // have spoiled the next count of one above.
        EXPECT_TRUE(TakeReports().empty());
        EXPECT_EQ(Record::sLive, int(live.size()) + foreignTable.GetCount());
    }
    // The tables delete what was still in them.
    EXPECT_EQ(Record::sLive, 0);
}
