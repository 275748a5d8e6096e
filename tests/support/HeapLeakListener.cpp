/*
 * Takes a heap mark when a suite or a test starts and searches for leaks against it when that
 * suite or test ends. Registration happens during static initialisation, and only where the heap
 * tracks its blocks. A leak becomes a failure raised inside the end event, so it counts against
 * what is just ending.
 */
#include "tests/support/HeapLeakListener.h"

// Referenced by the test programs' link options (cmake/Drovmark.cmake), so that the registration below is linked in.
extern "C" void DrovmarkLinkHeapLeakListener() {}

namespace
{
// The framework owns a listener once it is appended.
[[maybe_unused]] const bool sRegistered = []
{
    if (Heap::kTracksBlocks)
    {
        testing::UnitTest::GetInstance()->listeners().Append(new HeapLeakListener);
    }
    return true;
}();

std::string Blocks(size_t count)
{
    return std::to_string(count) + (count == 1 ? " block" : " blocks");
}
} // namespace

void HeapLeakListener::OnTestSuiteStart(const testing::TestSuite&)
{
    mSuiteMark.emplace();
}

void HeapLeakListener::OnTestSuiteEnd(const testing::TestSuite& suite)
{
    // A leak reported by OnTestEnd has already failed the suite, so its blocks are not reported a
    // second time here.
    if (mSuiteMark && !suite.Failed())
    {
        std::vector<Heap::BlockRecord> leaks = mSuiteMark->FindLeaks();
        if (!leaks.empty())
        {
            ADD_FAILURE() << "The test suite " << suite.name() << " leaked " << Blocks(leaks.size())
                          << " of the heap in its set-up or tear-down:" << HeapLeakMark::Describe(leaks);
        }
    }
    mSuiteMark.reset();
}

void HeapLeakListener::OnTestStart(const testing::TestInfo&)
{
    mTestMark.emplace();
}

// The framework calls this after destroying the fixture object, so blocks its destructor frees are
// not counted.
void HeapLeakListener::OnTestEnd(const testing::TestInfo& test)
{
    const testing::TestResult* result = test.result();
    if (mTestMark && !result->Failed() && !result->Skipped())
    {
        std::vector<Heap::BlockRecord> leaks = mTestMark->FindLeaks();
        if (!leaks.empty())
        {
            ADD_FAILURE() << "The test leaked " << Blocks(leaks.size())
                          << " of the heap:" << HeapLeakMark::Describe(leaks);
        }
    }
    mTestMark.reset();
}
