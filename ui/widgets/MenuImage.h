#pragma once

#include "base/containers/Counted.h"
#include "core/object/ClassRegistration.h"
#include "render/core/HwLayer.h"
#include "render/texture/Texture.h"
#include "ui/widgets/MenuDrawObject.h"

// A rectangle of a texture's texels, drawn over the widget's display rectangle through the menu's screen transform, in
// the widget's draw colour; clamped or repeating along each axis. Without a texture, or one not resident, it draws
// nothing. Main thread only.
class MenuImage : public MenuDrawObject
{
    DROVMARK_DECLARE_CLASS(MenuImage)

public:
    MenuImage();

    void Draw() override;
    // Shows the texel rectangle (sx, sy, w, h) of the texture: one texel is one menu unit.
    void ShowTexels(Texture* texture, int sx, int sy, int w, int h);
    void SetImageTexture(Texture* texture) { mImage = Counted<Texture>(texture); }
    // Script method: repeat across, repeat down.
    void SetRepeat(bool across, bool down);

    // Left, top, right, bottom, 0..1 over the texture.
    MenuRectF mTexCoords{0.0f, 0.0f, 1.0f, 1.0f};
    HwLayer mLayer;
    Counted<Texture> mImage;
};
