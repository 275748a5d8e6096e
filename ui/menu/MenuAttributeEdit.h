#pragma once

#include "base/containers/Array.h"
#include "base/containers/Counted.h"
#include "base/containers/String.h"
#include "core/object/ClassRegistration.h"
#include "render/text/StyledText.h"
#include "render/texture/Texture.h"
#include "ui/text/AnimatedStyledText.h"
#include "ui/widgets/MenuText.h"

// A text widget that edits an attribute of an engine object by stepping through a list of allowed values with left
// and right (a two-value list also toggles on activation), showing a display text for each. A video-mode attribute is
// applied at once and must be confirmed on a test screen within 15 s, else the previous mode comes back. The edited
// object is not held. Main thread only.
class MenuAttributeEdit : public MenuText
{
    DROVMARK_DECLARE_CLASS(MenuAttributeEdit)

public:
    MenuAttributeEdit();

    void Update(int32_t elapsedMs) override;
    void Draw() override;
    void Activate() override;
    // The list "Attribute|value;value|text;text"; a part missing is an empty list, reported.
    void SetAttribute(CoreObject* object, const String& list);
    // -1 the previous value, +1 the next, 0 the next with both arrows kicked.
    void Step(int direction);
    void EnableToggle(bool enabled) { mToggleEnabled = enabled; }
    // The attribute's value as text (empty without an object or such an attribute).
    String GetCurrentValue() const;
    // The display text of the value, or the value itself when it is not in the list.
    String GetShownText() const;

    Counted<Texture> mArrowTexture;
    StyledText mLabelText;
    AnimatedStyledText mValueText;
    CoreObject* mObject = nullptr;
    String mAttributeName;
    Array<String> mValues;
    Array<String> mValueTexts;
    float mMaxTextWidth = 0.0f;
    float mArrowOffset[2] = {0.0f, 0.0f};
    float mArrowVelocity[2] = {0.0f, 0.0f};
    bool mToggleEnabled = true;

private:
    // Sets the attribute from the text with the menu faded out, has the game system apply the video mode and skips the
    // long frame.
    void ApplyVideoAttribute(const String& value);
};
