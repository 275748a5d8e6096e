/*
 * The null entry ends the list, so new classes go before it.
 */
#include "render/texture/TextureRegistration.h"

#include "render/texture/Texture.h"

ClassDescriptor* const kTextureClasses[] = {
    &Texture::StaticClassDescriptor,
    &TextureManager::StaticClassDescriptor,
    nullptr,
};
