#pragma once

#include "host/gs/GsOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Golden pictures: a picture read back from GS memory compared with a PNG under tests/data/golden/ (the name may
// hold a subfolder: "render/gouraud_strip"). Only test programs include this (DROVMARK_TEST_DATA is theirs).

// Compares with tests/data/golden/<name>.png. tolerance: the largest difference of a channel that still counts as
// equal; maxFraction: the share of pixels allowed beyond it. DROVMARK_UPDATE_GOLDENS=1 rewrites the golden instead.
inline void ExpectGolden(const char* name, const GsPicture& picture, int tolerance = 0, double maxFraction = 0.0)
{
    std::string path = std::string(DROVMARK_TEST_DATA) + "/golden/" + name + ".png";
    const char* update = std::getenv("DROVMARK_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        ASSERT_TRUE(GsWritePng(path.c_str(), picture.mWidth, picture.mHeight, picture.mRgba.data()));
        return;
    }
    GsPicture golden;
    ASSERT_TRUE(GsReadPng(path.c_str(), golden)) << path << " is missing; DROVMARK_UPDATE_GOLDENS=1 writes it";
    ASSERT_EQ(golden.mWidth, picture.mWidth);
    ASSERT_EQ(golden.mHeight, picture.mHeight);
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < picture.mRgba.size(); i += 4)
    {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c)
        {
            int d = std::abs(static_cast<int>(picture.mRgba[i + c]) - static_cast<int>(golden.mRgba[i + c]));
            largest = d > largest ? d : largest;
        }
        worst = largest > worst ? largest : worst;
        differing += largest > tolerance ? 1 : 0;
    }
    double fraction = static_cast<double>(differing) / static_cast<double>(picture.mRgba.size() / 4);
    EXPECT_LE(fraction, maxFraction) << name << ": " << differing << " pixels differ (worst channel difference "
                                     << worst << ")";
}
