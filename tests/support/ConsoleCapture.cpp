/*
 * Collects the process's standard output through GoogleTest's internal capture, which Take ends
 * and restarts so that later text goes to the next call.
 */
#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

ConsoleCapture::ConsoleCapture()
{
    testing::internal::CaptureStdout();
    mCapturing = true;
}

ConsoleCapture::~ConsoleCapture()
{
    if (mCapturing)
    {
        testing::internal::GetCapturedStdout();
    }
}

std::string ConsoleCapture::Take()
{
    std::string text = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return text;
}
