#pragma once

#include "ai/bodies/game/AIBodyFacetsZor.h"
#include "ai/bodies/game/AIBodyZor.h"
#include "core/object/FloatRange.h"

class AIPeekArea;

// The body a soldier takes at a piece of cover with peek positions: it stands where the area says, faces away from
// the cover, and aims and looks within the union of the allowed positions' heading ranges (none allowed, or no
// area: no heading limit) and a quarter turn of pitch either way. The area is not counted; its removal unbinds it
// (SetPeekArea with null) before it goes, so the body never reads an area that is gone. Made by the area by class
// name. Main thread only.
class AIBodyPeekArea : public AIBodyZor
{
    DROVMARK_DECLARE_CLASS(AIBodyPeekArea)

public:
    // 5: no position.
    static constexpr int32_t kNoPosition = 5;

    AIBodyPeekArea();

    // Stores the area and computes the ranges from the positions it allows; null unbinds it.
    virtual void SetPeekArea(AIPeekArea* area);
    AIPeekArea* GetPeekArea() const { return mArea; }
    // The user's stance becomes the stance request; then the user is stored.
    void SetActor(Actor* actor) override;
    // The game body's reset, and the peek button pair too.
    void BeginUpdate(const AIFrameTime& frameTime) override;
    Vector3 GetPosition() const override;
    // The area's heading turned half round: away from the cover.
    float GetHeading() const override;
    AIObjectRef GetObjectRef() const override;
    AIBodyWeaponFacet* GetWeaponFacet() override { return &mWeapons; }
    const AIBodyWeaponFacet* GetWeaponFacet() const override { return &mWeapons; }
    AIBodyLookFacet* GetLookFacet() override { return &mLook; }
    const AIBodyLookFacet* GetLookFacet() const override { return &mLook; }
    AIWeaponFacetZor* GetGameWeapons() override { return &mWeapons; }

    // The peek positions, 0 to 4 in the area resource's order.
    bool IsPositionAllowed(int32_t position) const;
    static FloatRange GetPositionHeadingRange(int32_t position);
    // 4 standing for the two standing positions, 2 crouched for every other value.
    static int32_t GetPositionStance(int32_t position);
    static float GetPositionLean(int32_t position, bool softer);
    // The allowed position whose range centre is nearest the heading relative to the body (the first on a tie, none
    // half a turn away or more), or kNoPosition.
    int32_t ChoosePeekPosition(float heading) const;

    const FloatRange& GetWeaponHeadingRange() const { return mWeaponHeadingRange; }
    const FloatRange& GetWeaponPitchRange() const { return mWeaponPitchRange; }
    const FloatRange& GetLookHeadingRange() const { return mLookHeadingRange; }
    const FloatRange& GetLookPitchRange() const { return mLookPitchRange; }

private:
    class PeekWeapons : public AIWeaponFacetZor
    {
    public:
        explicit PeekWeapons(AIBodyPeekArea& body) : AIWeaponFacetZor(body), mPeekBody(body) {}
        void GetAimRanges(FloatRange& heading, FloatRange& pitch) const override
        {
            heading = mPeekBody.mWeaponHeadingRange;
            pitch = mPeekBody.mWeaponPitchRange;
        }

    private:
        AIBodyPeekArea& mPeekBody;
    };
    class PeekLook : public AILookFacetZor
    {
    public:
        explicit PeekLook(AIBodyPeekArea& body) : AILookFacetZor(body), mPeekBody(body) {}
        void GetLookRanges(FloatRange& heading, FloatRange& pitch) const override
        {
            heading = mPeekBody.mLookHeadingRange;
            pitch = mPeekBody.mLookPitchRange;
        }

    private:
        AIBodyPeekArea& mPeekBody;
    };

    AIPeekArea* mArea = nullptr;
    FloatRange mWeaponHeadingRange;
    FloatRange mWeaponPitchRange;
    FloatRange mLookHeadingRange;
    FloatRange mLookPitchRange;
    PeekWeapons mWeapons;
    PeekLook mLook;
};
