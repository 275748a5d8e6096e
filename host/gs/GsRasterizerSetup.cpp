// Primitive setup and the walk over spans. At submission a primitive's vertices become edge equations, with the fill
// rule folded in, and attribute planes; in a tile, DrawInRect finds each row's span from those equations and hands
// it to sampling and the pixel operations, or to the fused span.
//
// What must stay true: a pixel's coverage and attributes come from the primitive's own equations at that pixel,
// never from a walk that started somewhere else, so that any split into tiles draws the same pixels with the same
// values.

#include "host/gs/GsPixelOps.h"
#include "host/gs/GsRasterizerInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using namespace GsRaster;

namespace
{
// Ranges that keep every conversion to integers defined, far beyond anything a picture can use.
constexpr double kAttrLimit = 1099511627776.0; // 2^40
constexpr double kFloatLimit = 1e30;

double Clamp(double v, double limit)
{
    if (!(v > -limit))
    {
        return -limit;
    }
    return v < limit ? v : limit;
}

int64_t ToFixed(double v)
{
    return static_cast<int64_t>(Clamp(v, kAttrLimit) * 65536.0);
}

float ToFloat(double v)
{
    return static_cast<float>(Clamp(v, kFloatLimit));
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
    {
        --q;
    }
    return q;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

// Register values from outside can hold any bit pattern; keep the arithmetic on them finite.
double Finite(float value)
{
    if (!(value == value))
    {
        return 0.0;
    }
    if (value > 1e30f)
    {
        return 1e30;
    }
    if (value < -1e30f)
    {
        return -1e30;
    }
    return value;
}

// What the spans of a primitive share: the steps along a row, and the attributes whose value is the same at every
// pixel, found once for all its spans.
struct SpanPlan
{
    SpanAttrs mStart;
    // Bit 1 << attribute: each span finds its value at its first pixel.
    uint32_t mVarying;
};

constexpr uint32_t AttrBit(uint32_t attr)
{
    return 1u << attr;
}

// Where each attribute's value at a span's first pixel goes.
struct FixedAttr
{
    uint32_t mAttr;
    int64_t SpanAttrs::*mValue;
};

struct FloatAttr
{
    uint32_t mAttr;
    float SpanAttrs::*mValue;
};

constexpr FixedAttr kFixedAttrs[] = {
    {kGsAttrR, &SpanAttrs::mR}, {kGsAttrG, &SpanAttrs::mG}, {kGsAttrB, &SpanAttrs::mB}, {kGsAttrA, &SpanAttrs::mA},
    {kGsAttrZ, &SpanAttrs::mZ}, {kGsAttrF, &SpanAttrs::mF}, {kGsAttrU, &SpanAttrs::mU}, {kGsAttrV, &SpanAttrs::mV},
};

constexpr FloatAttr kFloatAttrs[] = {
    {kGsAttrQ, &SpanAttrs::mQ},
    {kGsAttrS, &SpanAttrs::mS},
    {kGsAttrT, &SpanAttrs::mT},
};

// The attributes at pixel (x, y), as far as the plan says they vary.
void StartSpan(const SpanPlan& plan, const GsRasterPrimitive& p, double x, double y, SpanAttrs& at)
{
    at = plan.mStart;
    auto value = [&](uint32_t attr) { return p.mPlane[attr][0] + p.mPlane[attr][1] * x + p.mPlane[attr][2] * y; };
    for (const FixedAttr& fixed : kFixedAttrs)
    {
        if ((plan.mVarying & AttrBit(fixed.mAttr)) != 0)
        {
            at.*fixed.mValue = ToFixed(value(fixed.mAttr));
        }
    }
    for (const FloatAttr& single : kFloatAttrs)
    {
        if ((plan.mVarying & AttrBit(single.mAttr)) != 0)
        {
            at.*single.mValue = ToFloat(value(single.mAttr));
        }
    }
}

// The steps of the attributes the pixel flags use, and which of them each span must find. A fixed-point attribute
// with no slope has its constant's value at every pixel (the products with the slope are zeros, and a zero's sign is
// lost in the conversion); the floats, where a zero's sign counts, are found at each span.
SpanPlan PlanSpans(const GsRasterPrimitive& p, uint32_t flags, bool persp)
{
    SpanPlan plan{};
    auto sloped = [&](uint32_t attr) { return p.mPlane[attr][1] != 0.0 || p.mPlane[attr][2] != 0.0; };
    auto useFixed = [&](uint32_t attr, int64_t& start)
    {
        start = ToFixed(p.mPlane[attr][0]);
        plan.mVarying |= sloped(attr) ? AttrBit(attr) : 0;
    };
    auto findAtEachSpan = [&](uint32_t attr) { plan.mVarying |= AttrBit(attr); };
    SpanAttrs& at = plan.mStart;
    useFixed(kGsAttrR, at.mR);
    useFixed(kGsAttrG, at.mG);
    useFixed(kGsAttrB, at.mB);
    useFixed(kGsAttrA, at.mA);
    if ((flags & kSpanGouraud) != 0)
    {
        at.mDr = ToFixed(p.mPlane[kGsAttrR][1]);
        at.mDg = ToFixed(p.mPlane[kGsAttrG][1]);
        at.mDb = ToFixed(p.mPlane[kGsAttrB][1]);
        at.mDa = ToFixed(p.mPlane[kGsAttrA][1]);
    }
    if ((flags & (kSpanZRead | kSpanZWrite)) != 0)
    {
        useFixed(kGsAttrZ, at.mZ);
        at.mDz = ToFixed(p.mPlane[kGsAttrZ][1]);
    }
    if ((flags & kSpanFog) != 0)
    {
        useFixed(kGsAttrF, at.mF);
        at.mDf = ToFixed(p.mPlane[kGsAttrF][1]);
    }
    if ((flags & kSpanTex) == 0)
    {
        return plan;
    }
    findAtEachSpan(kGsAttrQ);
    at.mDq = ToFloat(p.mPlane[kGsAttrQ][1]);
    if (persp)
    {
        findAtEachSpan(kGsAttrS);
        findAtEachSpan(kGsAttrT);
        at.mDs = ToFloat(p.mPlane[kGsAttrS][1]);
        at.mDt = ToFloat(p.mPlane[kGsAttrT][1]);
    }
    else
    {
        useFixed(kGsAttrU, at.mU);
        useFixed(kGsAttrV, at.mV);
        at.mDu = ToFixed(p.mPlane[kGsAttrU][1]);
        at.mDv = ToFixed(p.mPlane[kGsAttrV][1]);
    }
    return plan;
}
} // namespace

void GsPrepareDrawState(GsDrawState& st)
{
    // Blend selectors as coefficients: A - B = sourceAB Cs + destAB Cd, D = sourceD Cs + destD Cd.
    st.mBlendSourceAB = (st.mBlendA == 0 ? 1 : 0) - (st.mBlendB == 0 ? 1 : 0);
    st.mBlendDestAB = (st.mBlendA == 1 ? 1 : 0) - (st.mBlendB == 1 ? 1 : 0);
    st.mBlendSourceD = st.mBlendD == 0 ? 1 : 0;
    st.mBlendDestD = st.mBlendD == 1 ? 1 : 0;
    // The level and filter are the same for every pixel when the level of detail is K alone, or when there is one
    // level and magnification and minification filter alike.
    bool minBilinear = st.mMmin == 1 || st.mMmin >= 4;
    st.mFixedSampling = st.mLcm || (st.mMxl == 0 && minBilinear == (st.mMmag != 0));
    LevelChoice choice = ChooseLevel(st, 1.0f);
    st.mFixedLevel = choice.mLevel;
    st.mFixedBilinear = choice.mBilinear;
}

void GsRasterizer::ConvertVertices(const GsVertex* from, size_t count, GsRasterVertex* to)
{
    for (size_t i = 0; i < count; ++i)
    {
        const GsVertex& v = from[i];
        GsRasterVertex& r = to[i];
        r.mX = static_cast<int32_t>(v.mX);
        r.mY = static_cast<int32_t>(v.mY);
        r.mZ = static_cast<double>(v.mZ);
        r.mF = v.mF;
        r.mR = v.mR;
        r.mG = v.mG;
        r.mB = v.mB;
        r.mA = v.mA;
        r.mS = Finite(v.mS);
        r.mT = Finite(v.mT);
        r.mQ = Finite(v.mQ);
        r.mU = v.mU / 16.0;
        r.mV = v.mV / 16.0;
    }
}

void GsRasterizer::SetupPrimitive(const QueuedPrimitive& q, const GsRasterVertex* const* corners,
                                  const GsDrawState& state, GsRasterPrimitive& p)
{
    GsRasterVertex v[3];
    const uint32_t count = q.mKind == kKindTriangle ? 3 : 2;
    for (uint32_t i = 0; i < count; ++i)
    {
        v[i] = *corners[i];
        v[i].mX -= q.mOffsetX;
        v[i].mY -= q.mOffsetY;
    }
    if (q.mSpriteStq)
    {
        for (uint32_t i = 0; i < 2; ++i)
        {
            double scale = v[i].mQ != 0.0 ? 1.0 / v[i].mQ : 0.0;
            v[i].mU = v[i].mS * scale * state.mTexture.mLevels[0].mWidth;
            v[i].mV = v[i].mT * scale * state.mTexture.mLevels[0].mHeight;
        }
    }
    p.mKind = q.mKind;
    p.mPrim = q.mPrim;
    p.mState = q.mState;
    const bool textured = (q.mPrim & kPrimTme) != 0;
    const bool gouraud = (q.mPrim & kPrimIip) != 0;
    if (q.mKind == kKindTriangle)
    {
        SetupTriangle(p, v, gouraud, textured);
    }
    else if (q.mKind == kKindSprite)
    {
        SetupSprite(p, v, textured);
    }
    else
    {
        SetupLine(p, v, gouraud, textured);
    }
    p.mMinX = std::max({p.mMinX, state.mScissor[0], 0});
    p.mMaxX = std::min({p.mMaxX, state.mScissor[1], 2047});
    p.mMinY = std::max({p.mMinY, state.mScissor[2], 0});
    p.mMaxY = std::min({p.mMaxY, state.mScissor[3], 2047});
}

void GsRasterizer::SetupTriangle(GsRasterPrimitive& p, const GsRasterVertex* v, bool gouraud, bool textured)
{
    int64_t x0 = v[0].mX, y0 = v[0].mY, x1 = v[1].mX, y1 = v[1].mY, x2 = v[2].mX, y2 = v[2].mY;
    int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0)
    {
        p.mMinX = 1;
        p.mMaxX = 0;
        return;
    }
    int64_t sign = area > 0 ? 1 : -1;
    const int64_t xs[3] = {x0, x1, x2};
    const int64_t ys[3] = {y0, y1, y2};
    for (int e = 0; e < 3; ++e)
    {
        int64_t xa = xs[e], ya = ys[e], xb = xs[(e + 1) % 3], yb = ys[(e + 1) % 3];
        int64_t a = -sign * (yb - ya);
        int64_t b = sign * (xb - xa);
        int64_t c = -a * xa - b * ya;
        // Samples on an edge belong to the triangle when the edge is a left or a top edge.
        bool topLeft = a > 0 || (a == 0 && b > 0);
        p.mEdge[e][0] = a;
        p.mEdge[e][1] = b;
        p.mEdge[e][2] = topLeft ? c : c - 1;
    }
    p.mMinX = static_cast<int32_t>(CeilDiv(std::min({x0, x1, x2}), 16));
    p.mMaxX = static_cast<int32_t>(FloorDiv(std::max({x0, x1, x2}), 16));
    p.mMinY = static_cast<int32_t>(CeilDiv(std::min({y0, y1, y2}), 16));
    p.mMaxY = static_cast<int32_t>(FloorDiv(std::max({y0, y1, y2}), 16));

    double fx0 = static_cast<double>(x0) / 16.0, fy0 = static_cast<double>(y0) / 16.0;
    double dx1 = static_cast<double>(x1 - x0) / 16.0, dy1 = static_cast<double>(y1 - y0) / 16.0;
    double dx2 = static_cast<double>(x2 - x0) / 16.0, dy2 = static_cast<double>(y2 - y0) / 16.0;
    double det = dx1 * dy2 - dx2 * dy1;
    auto plane = [&](uint32_t attr, double p0, double p1, double p2)
    {
        double ddx = ((p1 - p0) * dy2 - (p2 - p0) * dy1) / det;
        double ddy = ((p2 - p0) * dx1 - (p1 - p0) * dx2) / det;
        p.mPlane[attr][0] = p0 - ddx * fx0 - ddy * fy0;
        p.mPlane[attr][1] = ddx;
        p.mPlane[attr][2] = ddy;
    };
    auto flat = [&](uint32_t attr, double value)
    {
        p.mPlane[attr][0] = value;
        p.mPlane[attr][1] = 0.0;
        p.mPlane[attr][2] = 0.0;
    };
    if (gouraud)
    {
        plane(kGsAttrR, v[0].mR, v[1].mR, v[2].mR);
        plane(kGsAttrG, v[0].mG, v[1].mG, v[2].mG);
        plane(kGsAttrB, v[0].mB, v[1].mB, v[2].mB);
        plane(kGsAttrA, v[0].mA, v[1].mA, v[2].mA);
    }
    else
    {
        // Flat shading takes the colour of the vertex that completed the primitive.
        flat(kGsAttrR, v[2].mR);
        flat(kGsAttrG, v[2].mG);
        flat(kGsAttrB, v[2].mB);
        flat(kGsAttrA, v[2].mA);
    }
    plane(kGsAttrZ, v[0].mZ, v[1].mZ, v[2].mZ);
    plane(kGsAttrF, v[0].mF, v[1].mF, v[2].mF);
    if (textured)
    {
        plane(kGsAttrS, v[0].mS, v[1].mS, v[2].mS);
        plane(kGsAttrT, v[0].mT, v[1].mT, v[2].mT);
        plane(kGsAttrQ, v[0].mQ, v[1].mQ, v[2].mQ);
        plane(kGsAttrU, v[0].mU, v[1].mU, v[2].mU);
        plane(kGsAttrV, v[0].mV, v[1].mV, v[2].mV);
    }
}

void GsRasterizer::SetupSprite(GsRasterPrimitive& p, const GsRasterVertex* v, bool textured)
{
    const GsRasterVertex& last = v[1];
    int64_t xa = v[0].mX, xb = v[1].mX, ya = v[0].mY, yb = v[1].mY;
    double ua = v[0].mU, ub = v[1].mU, va = v[0].mV, vb = v[1].mV;
    if (xa > xb)
    {
        std::swap(xa, xb);
        std::swap(ua, ub);
    }
    if (ya > yb)
    {
        std::swap(ya, yb);
        std::swap(va, vb);
    }
    // Pixels whose sample point lies in [start, end) on both axes.
    p.mMinX = static_cast<int32_t>(CeilDiv(xa, 16));
    p.mMaxX = static_cast<int32_t>(CeilDiv(xb, 16) - 1);
    p.mMinY = static_cast<int32_t>(CeilDiv(ya, 16));
    p.mMaxY = static_cast<int32_t>(CeilDiv(yb, 16) - 1);
    for (uint32_t attr = 0; attr < kGsAttrCount; ++attr)
    {
        p.mPlane[attr][0] = 0.0;
        p.mPlane[attr][1] = 0.0;
        p.mPlane[attr][2] = 0.0;
    }
    // Everything but the texture coordinates comes from the second vertex.
    p.mPlane[kGsAttrR][0] = last.mR;
    p.mPlane[kGsAttrG][0] = last.mG;
    p.mPlane[kGsAttrB][0] = last.mB;
    p.mPlane[kGsAttrA][0] = last.mA;
    p.mPlane[kGsAttrZ][0] = last.mZ;
    p.mPlane[kGsAttrF][0] = last.mF;
    p.mPlane[kGsAttrQ][0] = last.mQ;
    if (textured && xb > xa && yb > ya)
    {
        // Texture coordinates run linearly from edge to edge (u, v in texels; the caller has divided S and T by Q).
        double du = (ub - ua) * 16.0 / static_cast<double>(xb - xa);
        double dv = (vb - va) * 16.0 / static_cast<double>(yb - ya);
        p.mPlane[kGsAttrU][0] = ua - du * static_cast<double>(xa) / 16.0;
        p.mPlane[kGsAttrU][1] = du;
        p.mPlane[kGsAttrV][0] = va - dv * static_cast<double>(ya) / 16.0;
        p.mPlane[kGsAttrV][2] = dv;
    }
}

void GsRasterizer::SetupLine(GsRasterPrimitive& p, const GsRasterVertex* v, bool gouraud, bool textured)
{
    int64_t x0 = v[0].mX, y0 = v[0].mY, x1 = v[1].mX, y1 = v[1].mY;
    if (x0 == x1 && y0 == y1)
    {
        p.mMinX = 1;
        p.mMaxX = 0;
        return;
    }
    bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // Walk the major axis upwards; t runs from the lower end to the upper end.
    bool reversed = xMajor ? x1 < x0 : y1 < y0;
    const GsRasterVertex& from = reversed ? v[1] : v[0];
    const GsRasterVertex& to = reversed ? v[0] : v[1];
    p.mLine[0] = from.mX;
    p.mLine[1] = from.mY;
    p.mLine[2] = to.mX;
    p.mLine[3] = to.mY;
    auto ramp = [&](uint32_t attr, double a, double b)
    {
        p.mPlane[attr][0] = a;
        p.mPlane[attr][1] = b - a;
        p.mPlane[attr][2] = 0.0;
    };
    if (gouraud)
    {
        ramp(kGsAttrR, from.mR, to.mR);
        ramp(kGsAttrG, from.mG, to.mG);
        ramp(kGsAttrB, from.mB, to.mB);
        ramp(kGsAttrA, from.mA, to.mA);
    }
    else
    {
        ramp(kGsAttrR, v[1].mR, v[1].mR);
        ramp(kGsAttrG, v[1].mG, v[1].mG);
        ramp(kGsAttrB, v[1].mB, v[1].mB);
        ramp(kGsAttrA, v[1].mA, v[1].mA);
    }
    ramp(kGsAttrZ, from.mZ, to.mZ);
    ramp(kGsAttrF, from.mF, to.mF);
    ramp(kGsAttrS, textured ? from.mS : 0.0, textured ? to.mS : 0.0);
    ramp(kGsAttrT, textured ? from.mT : 0.0, textured ? to.mT : 0.0);
    ramp(kGsAttrQ, textured ? from.mQ : 0.0, textured ? to.mQ : 0.0);
    ramp(kGsAttrU, textured ? from.mU : 0.0, textured ? to.mU : 0.0);
    ramp(kGsAttrV, textured ? from.mV : 0.0, textured ? to.mV : 0.0);
    int64_t minX = std::min(x0, x1), maxX = std::max(x0, x1), minY = std::min(y0, y1), maxY = std::max(y0, y1);
    p.mMinX = static_cast<int32_t>(FloorDiv(minX, 16) - 1);
    p.mMaxX = static_cast<int32_t>(FloorDiv(maxX, 16) + 1);
    p.mMinY = static_cast<int32_t>(FloorDiv(minY, 16) - 1);
    p.mMaxY = static_cast<int32_t>(FloorDiv(maxY, 16) + 1);
}

bool GsRaster::LineMayReach(const GsRasterPrimitive& p, int x0, int y0, int x1, int y1)
{
    const int64_t ax0 = p.mLine[0];
    const int64_t ay0 = p.mLine[1];
    const int64_t ax1 = p.mLine[2];
    const int64_t ay1 = p.mLine[3];
    const bool xMajor = std::llabs(ax1 - ax0) >= std::llabs(ay1 - ay0);
    const int64_t a0 = xMajor ? ax0 : ay0;
    const int64_t a1 = xMajor ? ax1 : ay1;
    const int64_t b0 = xMajor ? ay0 : ax0;
    const int64_t b1 = xMajor ? ay1 : ax1;
    if (a1 <= a0)
    {
        return true;
    }
    // The steps along the major axis inside the rectangle, and the minor coordinates at the first and last: the minor
    // coordinate is linear in the step, so those two bound it (a pixel more either side covers the rounding).
    const int64_t first = std::max<int64_t>(CeilDiv(a0, 16), xMajor ? x0 : y0);
    const int64_t last = std::min<int64_t>(CeilDiv(a1, 16) - 1, xMajor ? x1 : y1);
    if (first > last)
    {
        return false;
    }
    const auto minor = [&](int64_t m)
    {
        const double t = static_cast<double>(m * 16 - a0) / static_cast<double>(a1 - a0);
        return std::floor((static_cast<double>(b0) + t * static_cast<double>(b1 - b0)) / 16.0 + 0.5);
    };
    const double n0 = minor(first);
    const double n1 = minor(last);
    const double lo = std::min(n0, n1) - 1.0;
    const double hi = std::max(n0, n1) + 1.0;
    return hi >= static_cast<double>(xMajor ? y0 : x0) && lo <= static_cast<double>(xMajor ? y1 : x1);
}

DrawCounts GsRaster::DrawInRect(uint8_t* memory, const GsDrawState& st, const GsRasterPrimitive& p, int cx0, int cy0,
                                int cx1, int cy1, DrawPaths paths)
{
    DrawCounts counts{};
    if (st.mZte && st.mZtst == 0)
    {
        return counts;
    }
    SpanScratch scratch;
    SpanContext context{&st,
                        &p,
                        memory,
                        static_cast<float>(st.mTexture.mLevels[0].mWidth),
                        static_cast<float>(st.mTexture.mLevels[0].mHeight),
                        &scratch,
                        paths.mVector,
                        paths.mVector && paths.mWide && GsHostHasAvx2(),
                        paths.mVector && paths.mPassThrough,
                        paths.mVector && paths.mTexelForPixel};
    uint32_t flags = PixelFlags(st, p);
    const bool common = paths.mCommon && IsCommonPixelState(st, flags);
    PixelFunction pixels = (common ? kCommonPixelFunctions : kPixelFunctions)[flags];
    const PixelFunction blendedDepth =
        common && paths.mBlendedDepth && paths.mVector ? ChooseBlendedDepthSpan(st, flags) : nullptr;
    if (blendedDepth != nullptr)
    {
        pixels = blendedDepth;
    }
    bool textured = (flags & kSpanTex) != 0;
    bool persp = (p.mPrim & kPrimFst) == 0;
    uint32_t texels[kMaxSpan];
    // Set by StartSpan before every use.
    SpanAttrs at;
    const SpanPlan plan = PlanSpans(p, flags, persp);
    if (common && paths.mFill && IsFillable(p, flags))
    {
        // A sprite's colour and depth are those of its last vertex, the same at every pixel.
        StartSpan(plan, p, static_cast<double>(cx0), static_cast<double>(cy0), at);
        if (FillRect(memory, st, (flags & kSpanZWrite) != 0, SpanColour(at), at.mZ >> 16, cx0, cy0, cx1, cy1))
        {
            const uint32_t rows = static_cast<uint32_t>(cy1 - cy0 + 1);
            return DrawCounts{rows, 0, rows, rows, 0};
        }
    }
    FusedParams fusedParams{};
    FusedFunction fusedSpan = paths.mFused && paths.mVector
                                  ? ChooseFusedSpan(st, p, flags, persp, paths.mFusedDepth, context.mWide, fusedParams)
                                  : nullptr;
    if ((flags & (kSpanZRead | kSpanZWrite)) != 0 && (st.mFbp - st.mZbp) % kGsPageCount == 0)
    {
        // Frame and depth on the same page in every tile: the pixels' reads and writes must interleave as they
        // come, which the fused span's passes do not.
        fusedSpan = nullptr;
    }
    if (p.mKind == kKindLine)
    {
        // Lines step along their major axis; every pixel is found from the line's own equation, so a tile sees the
        // same pixels as any other split would.
        int64_t ax0 = p.mLine[0];
        int64_t ay0 = p.mLine[1];
        int64_t ax1 = p.mLine[2];
        int64_t ay1 = p.mLine[3];
        bool xMajor = std::llabs(ax1 - ax0) >= std::llabs(ay1 - ay0);
        int64_t a0 = xMajor ? ax0 : ay0;
        int64_t a1 = xMajor ? ax1 : ay1;
        int64_t b0 = xMajor ? ay0 : ax0;
        int64_t b1 = xMajor ? ay1 : ax1;
        int64_t first = CeilDiv(a0, 16);
        int64_t last = CeilDiv(a1, 16) - 1;
        int64_t lo = xMajor ? cx0 : cy0;
        int64_t hi = xMajor ? cx1 : cy1;
        first = std::max(first, lo);
        last = std::min(last, hi);
        for (int64_t m = first; m <= last; ++m)
        {
            double t = static_cast<double>(m * 16 - a0) / static_cast<double>(a1 - a0);
            double minor = static_cast<double>(b0) + t * static_cast<double>(b1 - b0);
            int64_t n = static_cast<int64_t>(std::floor(minor / 16.0 + 0.5));
            int px = static_cast<int>(xMajor ? m : n);
            int py = static_cast<int>(xMajor ? n : m);
            if (px < cx0 || px > cx1 || py < cy0 || py > cy1)
            {
                continue;
            }
            StartSpan(plan, p, t, 0.0, at);
            if (textured)
            {
                SampleTexels(context, at, 1, persp, texels);
            }
            pixels(context, py, px, px, at, texels);
            ++counts.mSpans;
            counts.mCommonSpans += common ? 1 : 0;
            counts.mBlendedDepthSpans += blendedDepth != nullptr ? 1 : 0;
        }
        return counts;
    }
    for (int y = cy0; y <= cy1; ++y)
    {
        int64_t xs = cx0;
        int64_t xe = cx1;
        if (p.mKind == kKindTriangle)
        {
            int64_t yy = static_cast<int64_t>(y) * 16;
            bool empty = false;
            for (int e = 0; e < 3; ++e)
            {
                int64_t a = p.mEdge[e][0];
                int64_t k = p.mEdge[e][1] * yy + p.mEdge[e][2];
                if (a > 0)
                {
                    xs = std::max(xs, CeilDiv(-k, a * 16));
                }
                else if (a < 0)
                {
                    xe = std::min(xe, FloorDiv(k, -a * 16));
                }
                else if (k < 0)
                {
                    empty = true;
                }
            }
            if (empty || xs > xe)
            {
                continue;
            }
        }
        StartSpan(plan, p, static_cast<double>(xs), static_cast<double>(y), at);
        ++counts.mSpans;
        if (fusedSpan != nullptr)
        {
            LevelChoice choice;
            int count = static_cast<int>(xe - xs + 1);
            if (SpanLevel(st, at, count, choice) && choice.mBilinear)
            {
                fusedSpan(context, fusedParams, y, static_cast<int>(xs), count, choice.mLevel, at);
                ++counts.mFusedSpans;
                continue;
            }
        }
        if (textured)
        {
            SampleTexels(context, at, static_cast<int>(xe - xs + 1), persp, texels);
        }
        pixels(context, y, static_cast<int>(xs), static_cast<int>(xe), at, texels);
        counts.mCommonSpans += common ? 1 : 0;
        counts.mBlendedDepthSpans += blendedDepth != nullptr ? 1 : 0;
    }
    return counts;
}
