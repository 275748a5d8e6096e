#pragma once

#include "base/math/Matrix.h"

#include <cstdint>

// What one of the two VU1 output buffers holds after the passes composed so far: positions, culling marks, texture
// coordinates, colour, alpha and fog. The module composers keep one record per buffer and exchange the current and
// previous record at every pass, so that a pass reuses what it or the pass before left instead of computing it again.
// Two records in the renderer context (RendererContext.h), main thread only; composition is not re-entrant.
struct VuBufferState
{
    // Colour codes (the lighting results) and alpha codes (the alpha sources).
    static constexpr uint32_t kColourUnlit = 1;
    static constexpr uint32_t kAlphaNone = 1;
    static constexpr uint32_t kAlphaIntensity = 5;
    static constexpr uint32_t kAlphaFixed = 10;
    // Alpha scales.
    static constexpr uint32_t kScaleHalved = 1;
    static constexpr uint32_t kScaleAsProduced = 2;
    static constexpr uint32_t kScaleDoubled = 3;
    // Culling states.
    static constexpr uint32_t kCullNone = 0;
    static constexpr uint32_t kCullMarksCleared = 1;
    static constexpr uint32_t kCulledMode1 = 2;
    static constexpr uint32_t kCulledMode2 = 3;
    // Coordinate codes with a meaning of their own.
    static constexpr uint32_t kCoordinateProjection = 10;

    // Coordinate word: bits 0-7 the deformed flag, bits 8-11 the coordinate code.
    uint64_t mCoordinates;
    Matrix4x4 mProjection;
    // State word: the fields below.
    uint64_t mState;

    void Reset();

    uint32_t GetCoordinateCode() const { return uint32_t(mCoordinates >> 8 & 0xF); }
    bool IsDeformed() const { return (mCoordinates & 0xFF) != 0; }
    void SetCoordinates(uint32_t code, bool deformed) { mCoordinates = uint64_t(code & 0xF) << 8 | (deformed ? 1 : 0); }

    uint32_t GetColourCode() const { return Field(0, 4); }
    void SetColourCode(uint32_t value) { SetField(0, 4, value); }
    uint32_t GetAlphaCode() const { return Field(4, 4); }
    void SetAlphaCode(uint32_t value) { SetField(4, 4, value); }
    uint32_t GetAlphaScale() const { return Field(8, 2); }
    void SetAlphaScale(uint32_t value) { SetField(8, 2, value); }
    uint32_t GetAlphaValue() const { return Field(10, 8); }
    void SetAlphaValue(uint32_t value) { SetField(10, 8, value); }
    uint32_t GetFixedAlpha() const { return Field(18, 8); }
    void SetFixedAlpha(uint32_t value) { SetField(18, 8, value); }
    bool IsFadeApplied() const { return Field(26, 1) != 0; }
    void SetFadeApplied(bool value) { SetField(26, 1, value); }
    bool IsFogAlphaApplied() const { return Field(27, 1) != 0; }
    void SetFogAlphaApplied(bool value) { SetField(27, 1, value); }
    bool IsBacktestAlphaApplied() const { return Field(28, 1) != 0; }
    void SetBacktestAlphaApplied(bool value) { SetField(28, 1, value); }
    bool IsColourTimesAlpha() const { return Field(29, 1) != 0; }
    void SetColourTimesAlpha(bool value) { SetField(29, 1, value); }
    bool HasPositions() const { return Field(32, 1) != 0; }
    void SetPositions(bool value) { SetField(32, 1, value); }
    uint32_t GetCullingState() const { return Field(33, 2); }
    void SetCullingState(uint32_t value) { SetField(33, 2, value); }
    bool HasFog() const { return Field(35, 1) != 0; }
    void SetFog(bool value) { SetField(35, 1, value); }
    bool HasProjectorMarks() const { return Field(36, 1) != 0; }
    void SetProjectorMarks(bool value) { SetField(36, 1, value); }
    // Bits 32-63: positions, culling, fog and projector marks, taken over as one when positions are copied.
    void TakeUpperWord(const VuBufferState& other)
    {
        mState = (mState & 0xFFFFFFFFull) | (other.mState & ~0xFFFFFFFFull);
    }

    // The record of the buffer the current pass writes and of the one the last pass wrote.
    static VuBufferState& Current();
    static VuBufferState& Previous();
    static void Exchange();
    static void ResetBoth();

private:
    uint32_t Field(uint32_t shift, uint32_t bits) const { return uint32_t(mState >> shift) & ((1u << bits) - 1); }
    void SetField(uint32_t shift, uint32_t bits, uint32_t value)
    {
        uint64_t mask = uint64_t((1u << bits) - 1) << shift;
        mState = (mState & ~mask) | (uint64_t(value) << shift & mask);
    }
};
