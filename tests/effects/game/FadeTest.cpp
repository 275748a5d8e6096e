#include "effects/game/Fade.h"

#include "base/containers/Counted.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "effects/EffectsLibrary.h"
#include "tests/support/SystemReportCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

// A duration that is not a finite number would never end the fade, and the level waiting for it would never end: it
// is refused as the attribute is read, with a report, and the fade keeps the duration it had.
TEST(FadeResource, ADurationThatIsNotAFiniteNumberIsRefusedAsItIsRead)
{
    RegisterEffects();
    struct Case
    {
        float mDuration;
        float mKept;
        bool mReported;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, true},
        {std::numeric_limits<float>::infinity(), 1.0f, true},
        {-std::numeric_limits<float>::infinity(), 1.0f, true},
        {2.5f, 2.5f, false},
        {0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDuration);
        SystemReportCapture capture;
        SendCreateCallback create(nullptr);
        Counted<FadeResource> fade(
            RttiCast<FadeResource>(ClassRegistry::CreateObjectByName(String("FadeResource"), create)));
        ASSERT_TRUE(fade);
        fade->SetName(String("Fade out"));
        float duration = c.mDuration;
        EXPECT_TRUE(fade->SetAttributeValue("Settings.Duration", &duration, kTypeCodeFloat));
        EXPECT_EQ(fade->mDuration, c.mKept);
        EXPECT_EQ(SystemReportCapture::Contains("Fade out: a Duration that is not a finite number (" +
                                                std::string(c.mDuration != c.mDuration ? "nan"
                                                            : c.mDuration > 0          ? "inf"
                                                                                       : "-inf") +
                                                ") is refused; the fade lasts 1 seconds"),
                  c.mReported);
    }
}
