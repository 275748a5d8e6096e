#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/text/StyledText.h"
#include "render/texture/Texture.h"
#include "ui/widgets/MenuText.h"

#include <vector>

// A text widget that edits a float attribute of an engine object between 0 and 1 with a pressure-sensitive slider:
// left and right, held while the widget is selected and active, push the slide's velocity by the cube of the d-pad's
// pressure; the velocity decays each frame and the value is written to the attribute as it moves. The bar is the
// texture "Slider", its length a multiple (1 to 10) of the texture's width. The edited object is not held. Main thread
// only.
class MenuAttributeSlider : public MenuText
{
    DROVMARK_DECLARE_CLASS(MenuAttributeSlider)

public:
    MenuAttributeSlider();

    void Update(int32_t elapsedMs) override;
    void Draw() override;
    // The object may be null: the slider then edits nothing and starts at 0.
    void BindAttribute(CoreObject* object, const String& label, const String& attribute, float length, float speed);

    // One piece of the bar from x0 to x1 with its texel rectangle.
    struct BarPiece
    {
        float mX0;
        float mX1;
        float mU0;
        float mV0;
        float mU1;
        float mV1;
    };
    // The bar's pieces for a value, from its left end over its length: the fill (when at least one unit), the empty
    // track (unless full) and the two caps; the fill's smoothing column is the widget's.
    static void GetBarPieces(float value, float left, float length, std::vector<BarPiece>& out);

    StyledText mLabelText;
    String mAttributeName;
    CoreObject* mObject = nullptr;
    Counted<Texture> mSliderTexture;
    float mValue = 0.75f;
    float mSpeed = 1.0f;
    float mLength = 1.0f;
    float mVelocity = 0.0f;
};
