#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// SDL reads its driver choices when a subsystem starts, so every test here picks the dummy drivers before it starts
// one: no display, no sound card and no controller of the machine's takes part.
class HostSdlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};
