#pragma once

#include "tests/support/HeapLeakCheck.h"

#include <gtest/gtest.h>
#include <optional>

// Fails a test that leaks blocks of the engine's heap (tests/support/HeapLeakCheck.h), and a test suite whose set-up
// and tear-down together do. Every test program that links test_support runs it (cmake/Drovmark.cmake makes the
// linker take this file's registration); it checks in the sanitizer build, where the heap keeps its live blocks.
//
// A test that failed or was skipped is not checked: its failure may well have skipped its clean-up.
class HeapLeakListener : public testing::EmptyTestEventListener
{
public:
    void OnTestSuiteStart(const testing::TestSuite& suite) override;
    void OnTestSuiteEnd(const testing::TestSuite& suite) override;
    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

private:
    std::optional<HeapLeakMark> mSuiteMark;
    std::optional<HeapLeakMark> mTestMark;
};
