#include "ui/hud/HeadSet.h"

namespace
{
// The host has no USB headset until online play brings one: nothing is there and nothing is drawn.
class NoHeadSet final : public HeadSet
{
public:
    bool IsPresent() const override { return false; }
    void DrawIndicator(const Vector2& /*position*/) override {}
};

NoHeadSet gNoHeadSet;
HeadSet* gHeadSet = &gNoHeadSet;
} // namespace

HeadSet& GetHeadSet()
{
    return *gHeadSet;
}

HeadSet* SetHeadSet(HeadSet* headset)
{
    HeadSet* previous = gHeadSet == &gNoHeadSet ? nullptr : gHeadSet;
    gHeadSet = headset != nullptr ? headset : &gNoHeadSet;
    return previous;
}
