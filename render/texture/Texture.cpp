#include "render/texture/Texture.h"

DROVMARK_DEFINE_CLASS(Texture, Resource) {}

Texture::~Texture() = default;
