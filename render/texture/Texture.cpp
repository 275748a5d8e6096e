#include "render/texture/Texture.h"

#include "core/object/AttributeTypes.h"

DROVMARK_DEFINE_CLASS(Texture, Resource)
{
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_ATTRIBUTE(StringAttribute, "TextureFile", DROVMARK_MEMBER(mTextureFile), String());
}

Texture::~Texture() = default;
