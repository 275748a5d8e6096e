// An online plan as the host's option hands it over: any bytes. The reader takes a whole plan or refuses it with a
// reason that names the line; a plan it takes holds only what its keys allow.

#include "fuzz/FuzzHeapLeaks.h"
#include "fuzz/FuzzQuietSystem.h"
#include "online/main/OnlinePlan.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (CreateQuietSystem(), true);
    (void)quiet;
    return RunCheckingHeapLeaks(
        [&]
        {
            const std::string text(reinterpret_cast<const char*>(data), size);
            OnlinePlan plan;
            String why;
            if (plan.Parse(String(text.c_str()), "plan", why))
            {
                if (plan.mBots < 0 || plan.mBots > 15 || plan.mFrames < 0 || plan.mTimeLimit < 0 ||
                    plan.mLevel.GetLength() == 0 || plan.mModeScript.GetLength() == 0 ||
                    plan.mMission.GetLength() == 0 || plan.mMode < 1)
                {
                    std::abort();
                }
            }
            else if (std::string(why.GetText()).rfind("plan", 0) != 0)
            {
                std::abort();
            }
            return 0;
        });
}
