#pragma once

#include "core/object/ClassRegistration.h"
#include "core/streaming/Resource.h"

#include <cstdint>

class HwTexture;

// A stand-in for the texture resource while its own code is on its way: the material layers hold textures by
// counted reference and ask each for its current hardware texture. It is replaced whole by the texture resource, and
// nothing here is meant to outlive that.
class Texture : public Resource
{
    DROVMARK_DECLARE_CLASS(Texture)

public:
    Texture() = default;
    ~Texture() override;

    uint32_t GetMemorySize() override { return sizeof(*this); }
    // The hardware texture of the resource; null while it is not loaded.
    virtual HwTexture* GetHwTexture() { return nullptr; }
    // Makes the texture the checkerboard that marks missing textures.
    void MakeCheckerTexture() {}

    // "TextureFile": where the texture's picture comes from.
    String mTextureFile;
};
