#include "host/system/HostTimers.h"

#include "host/system/HostDisplayClock.h"
#include "host/system/HostSystem.h"
#include "tests/support/GlobalStateGuards.h"

#include <gtest/gtest.h>

// Timer 0 counts the display's lines only in mode 0x83 (horizontal blanks, counting on); its count is written and
// read back, holds in other modes, and wraps at 16 bits.
TEST(HostTimers, TimerZeroCountsLinesInHblankModeOnly)
{
    TimeGuard time;
    InterruptStateGuard interrupts;
    HostStartDisplayClock(HostVideoStandard::Pal);
    // PAL lines are 5898240 / 313 cycles long.
    const uint64_t line = 5898240 / 313 + 1;
    struct Case
    {
        const char* mName;
        uint32_t mMode;
        uint32_t mWritten;
        uint32_t mAfterTenLines;
    };
    const Case cases[] = {{"horizontal blanks, counting", 0x83, 100, 110},
                          {"counting off", 0x03, 100, 100},
                          {"bus clock", 0x80, 100, 100},
                          {"wraps at 16 bits", 0x83, 0xFFFB, 5},
                          {"written value is 16 bits", 0x83, 0x12345, 0x2345 + 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        HostWriteTimer0Mode(c.mMode);
        HostWriteTimer0Count(c.mWritten);
        EXPECT_EQ(HostReadTimer0Mode(), c.mMode);
        EXPECT_EQ(HostReadTimer0Count(), c.mWritten & kHostTimerCountMask);
        // From anywhere inside a line, ten line starts later.
        uint64_t lines = HostGetDisplayLineCount();
        while (HostGetDisplayLineCount() < lines + 10)
        {
            HostAdvanceCycles(line / 7);
        }
        EXPECT_EQ(HostReadTimer0Count(), c.mAfterTenLines);
    }
    // A mode change keeps what was counted.
    HostWriteTimer0Mode(0x83);
    HostWriteTimer0Count(7);
    HostAdvanceCycles(3 * line);
    HostWriteTimer0Mode(0x03);
    EXPECT_EQ(HostReadTimer0Count(), 10u);
}
