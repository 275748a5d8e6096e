/*
 * Keeps one table of three function pointers through which draws prepare, upload and bind
 * textures. A null member is replaced by its default on install, so callers can call each pointer
 * without a test.
 */
#include "render/core/TextureBinding.h"

namespace
{
void PrepareTextureOnly(DrawPair& out, HwTexture* texture, bool)
{
    out.mTexture = texture;
    out.mPalette = nullptr;
}

bool UploadNothing(DrawPair*, int)
{
    return false;
}

void WriteNoRegisters(const DrawPair&, uint8_t*) {}

constexpr TextureBindingOperations kDefaults = {PrepareTextureOnly, UploadNothing, WriteNoRegisters};
TextureBindingOperations gOperations = kDefaults;
} // namespace

TextureBindingOperations SetTextureBindingOperations(const TextureBindingOperations& operations)
{
    // Copied before the overwrite, so that a caller can hand it back later to restore the earlier
    // operations.
    TextureBindingOperations previous = gOperations;
    gOperations.mPrepareDrawPair =
        operations.mPrepareDrawPair ? operations.mPrepareDrawPair : kDefaults.mPrepareDrawPair;
    gOperations.mMakeResident = operations.mMakeResident ? operations.mMakeResident : kDefaults.mMakeResident;
    gOperations.mWriteTextureRegisters =
        operations.mWriteTextureRegisters ? operations.mWriteTextureRegisters : kDefaults.mWriteTextureRegisters;
    return previous;
}

const TextureBindingOperations& GetTextureBindingOperations()
{
    // A reference to the live table: a later install shows through it.
    return gOperations;
}
