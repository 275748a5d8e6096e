#pragma once

#include <cstdint>

class HwTexture;
class HwPalette;

// The texture and palette one pass of a draw samples; a null texture stands for an untextured pass. The primitive
// batches fill one per draw, make the list resident and write each pass's texture registers into its render-state
// parameters through these three operations. Texture residency (graphics-memory heaps, uploads) installs them; until
// it does, a draw prepares the texture alone, uploads nothing and leaves the registers of the render-state block as
// they are, which is what an untextured pass needs. Main thread only.
struct DrawPair
{
    HwTexture* mTexture;
    HwPalette* mPalette;
};

struct TextureBindingOperations
{
    // Fills out for the texture (null: untextured), with the inverted-alpha palette when asked.
    void (*mPrepareDrawPair)(DrawPair& out, HwTexture* texture, bool invertedAlpha);
    // Uploads what is not resident; true when anything was uploaded.
    bool (*mMakeResident)(DrawPair* pairs, int count);
    // Fills the texture registers of a render-state parameter block (three quadwords: the RENDERSTATE module's).
    void (*mWriteTextureRegisters)(const DrawPair& pair, uint8_t* block);
};

// Installs the operations (null members keep the defaults); returns the ones installed before.
TextureBindingOperations SetTextureBindingOperations(const TextureBindingOperations& operations);
const TextureBindingOperations& GetTextureBindingOperations();
