#pragma once

#include "base/math/Matrix.h"
#include "render/core/HwLayer.h"
#include "render/core/MicroprogramCache.h"
#include "render/core/RenderState.h"
#include "render/core/TextureBinding.h"
#include "render/core/VuBufferState.h"

#include <cstdint>

// The renderer context's array-drawing records (the batch being built, the composition an array draw may reuse),
// kept in the context (RendererContext.h) and used by the drawing in render/vertex. Main thread only.

struct PrimitiveBatchState
{
    uint32_t mBatchLimit;
    uint32_t mStep;
    // The constant block's lighting quadwords go along: lighting modes 2-5, and the lights when there are any.
    uint8_t mLargerConstants;
    uint8_t mLights;
    ComposedProgram* mProgram;
    uint32_t mBatchCounter;
    // The layer records the parameters read: the renderer's current layer (stride 0) or a material's.
    const HwLayer* mLayerBase;
    uint32_t mLayerStride;
    const DrawPair* mTextureList;
    uint32_t mTextureCount;
    float mFadeFactor;
    uint8_t* mBatchStart;
    // Guest addresses of the first batch's parameter and constant data, sent again by reference for the second.
    uint32_t mParameterAddress;
    uint32_t mConstantAddress;
    uint32_t mParameterQwords;
    uint32_t mConstantQwords;
    uint8_t* mHeader;
    // The one-entry texture list of a draw that brings none.
    DrawPair mOwnPair;
};

// Everything the layer-pass composer reads for an array draw. A record is cleared byte by byte before it is filled,
// gaps included, so that two records compare byte by byte.
struct CompositionInputs
{
    int32_t mBlendMode;
    int32_t mCullMode;
    int32_t mLightingMode;
    int32_t mVertexAlphaSource;
    int32_t mDistanceFade;
    int32_t mTexCoordSource;
    float mCoordinateParameters[3];
    uint8_t mTextured;
    uint8_t mFixedAlpha;
    uint8_t mAlphaValue;
    uint8_t mNoFog;
    uint8_t mDoubleSidedLighting;
    uint8_t mHasTextureMatrix;
    uint8_t mHasCoordinateTransform;
    Matrix4x4 mTextureMatrix;
    float mCoordinateTransform[6];
    RenderStateBlock mRenderState;
    uint64_t mAlphaOnlyMask;
    int32_t mFogMode;
    uint8_t mFlags[10];
    int32_t mSelector;
    uint32_t mInitKind;
    uint8_t mLights;
    uint8_t mVertexColour;
    uint8_t mNeedsClipping;
};

// What the composition of those inputs left: the program and the state it changed.
struct CompositionResult
{
    ComposedProgram* mProgram;
    uint8_t mLights;
    uint8_t mLargerConstants;
    int32_t mLightingMode;
    int32_t mVertexAlphaSource;
    uint8_t mColourOnly;
    uint32_t mFoggedPassMask;
    VuBufferState mCurrent;
    VuBufferState mPrevious;
};

struct ReusedComposition
{
    bool mValid = false;
    // The cache's removal count when the program was found: a changed count may mean the program was freed.
    uint32_t mRemovals = 0;
    CompositionInputs mInputs;
    CompositionResult mResult;
};
