/*
 * Turns elapsed time into new particles of a ParticleSystemState, one running instance per
 * emitter. Start works out the local matrix and resets; after that each Emit counts the timers
 * down through UpdateTimer and, while emitting, pays out the particles owed. A single-shot emitter
 * instead sends a queue of one point to EmitAtPoints when a burst begins. Both ways end in
 * CreateParticle, which writes the state's channels. The timer word, accumulator and previous
 * position carry over between updates, so Start must come before the first Emit. Adding, dropping
 * or moving a random draw changes the particles made after it.
 */
#include "effects/particles/ParticleEmitterInstance.h"

#include "base/math/Box.h"
#include "base/math/Polygon2D.h"
#include "base/math/Random.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleEmitter.h"
#include "effects/particles/ParticleSettings.h"
#include "effects/particles/ParticleSystemState.h"
#include "effects/particles/ParticleVisibilityInfo.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kDegreesToRadians = 0.017453294f;
// The most particles one call may try to create: with the capacity check it keeps a rate, a start count or an
// accumulator that is huge or not finite from looping without end.
constexpr int kMaxAttemptsPerCall = 4096;

// One signed draw, 2r - 1 in [-1, 1).
float SignedDraw()
{
    return 2.0f * RandomFloat() - 1.0f;
}

// Drops the translation but keeps any scale in the rows, which then scales both the offsets and
// the speeds of new particles.
Matrix3x3 RotationOf(const Matrix4x4& m)
{
    Matrix3x3 rotation;
    for (int r = 0; r < 3; ++r)
    {
        rotation.SetRow(r, m.GetRow3(r));
    }
    return rotation;
}

// Row vector times matrix, matching matrices that keep their translation in row 3: (0, 0, 1) comes
// out as row 2.
Vector3 TimesRotation(const Vector3& v, const Matrix3x3& rotation)
{
    return Vector3(v.x * rotation(0, 0) + v.y * rotation(1, 0) + v.z * rotation(2, 0),
                   v.x * rotation(0, 1) + v.y * rotation(1, 1) + v.z * rotation(2, 1),
                   v.x * rotation(0, 2) + v.y * rotation(1, 2) + v.z * rotation(2, 2));
}

// What a new particle is made from besides the draws.
struct Birth
{
    float mLifespan;
    // As a share of the lifespan: 0.5 seconds into a life of 2 is 0.25.
    float mAge;
    // Drawn before the particle is made; also varies its speed and size.
    float mS1;
    Vector3 mPositionBase;
    // Borrowed, as is the Euler source: both must outlive the CreateParticle call, and the callers
    // point them at their own locals.
    const Matrix3x3* mRotation;
    Vector3 mExtraVelocity;
    // Apart from mRotation because the two callers differ: Emit passes the world rotation for
    // both, EmitAtPoints takes the angle from the local matrix alone.
    const Matrix3x3* mEulerSource;
};

} // namespace

ParticleEmitterInstance::ParticleEmitterInstance(const ParticleEmitterSettings* settings) : mSettings(settings) {}

ParticleEmitterInstance::~ParticleEmitterInstance()
{
    DeleteChain(mNext);
}

void ParticleEmitterInstance::DeleteChain(std::unique_ptr<ParticleEmitterInstance>& head)
{
    while (head != nullptr)
    {
        // The rest of the chain is taken out first, so the instance destroyed by the next line has
        // an empty mNext and its destructor does not descend further.
        std::unique_ptr<ParticleEmitterInstance> next = std::move(head->mNext);
        head = std::move(next);
    }
}

void ParticleEmitterInstance::ResetChain(ParticleEmitterInstance* first)
{
    for (ParticleEmitterInstance* instance = first; instance != nullptr; instance = instance->mNext.get())
    {
        instance->Reset();
    }
}

// Replaces whatever duration was left, longer or shorter. With 0 seconds each instance finishes at
// its next Emit that has a positive time step.
void ParticleEmitterInstance::SetStopDelayChain(ParticleEmitterInstance* first, float seconds)
{
    for (ParticleEmitterInstance* instance = first; instance != nullptr; instance = instance->mNext.get())
    {
        instance->mRemaining = seconds;
    }
}

// An empty chain counts as not alive.
bool ParticleEmitterInstance::IsAnyAlive(const ParticleEmitterInstance* first)
{
    for (const ParticleEmitterInstance* instance = first; instance != nullptr; instance = instance->mNext.get())
    {
        if (!instance->IsFinished())
        {
            return true;
        }
    }
    return false;
}

void ParticleEmitterInstance::Start(ParticleSystemState& state, const Matrix4x4& resourceOrientation)
{
    state.mChannelMask |= ParticleSystemState::kRequiredChannels;
    if ((mSettings->mFlags & ParticleEmitterSettings::kSetRotation) != 0)
    {
        state.mChannelMask |= ParticleChannel::Bit(ParticleChannel::kAngle);
    }
    // Row-vector order: the emitter's own orientation applies first, then the inverse of the
    // resource's. Emit puts the system matrix behind both.
    Matrix4x4 inverse;
    inverse.InverseAffine(resourceOrientation);
    mLocalMatrix = Matrix4x4::Multiply(mSettings->mOrientation, inverse);
    Reset();
}

void ParticleEmitterInstance::Reset()
{
    // Emission takes its shape, surface, inversion and rotation flags from this copy, so a change
    // to them in the shared settings shows only after a reset. IsSingleShot and IsNearCamera read
    // the settings directly.
    mFlags = mSettings->mFlags;
    // Compares equal to 0, so the first UpdateTimer takes the kStart transition at once.
    mTimer = -0.0f;
    // A duration of 0 is no limit; it also lifts a stop delay left from StopEmitting, which would otherwise finish a
    // restarted endless emitter again at its first update.
    mRemaining = mSettings->mDuration.mValue != 0.0f ? mSettings->mDuration.Draw() : FLT_MAX;
    mAccumulator = float(mSettings->mNumberOfStartParticles);
    mPreviousPosition = Vector3(0.0f, 0.0f, 0.0f);
    // kNotStarted tells Emit to replace the zero previous position with the real one, so the first
    // update sees no jump from the origin.
    mTimerState = kStart | kNotStarted;
}

bool ParticleEmitterInstance::IsSingleShot() const
{
    return (mSettings->mFlags & ParticleEmitterSettings::kSingleShot) != 0;
}

uint32_t ParticleEmitterInstance::UpdateTimer(float dt)
{
    // std::max keeps its first argument when the other is NaN, so a timer that is not a number runs out at once.
    mTimer = std::max(0.0f, mTimer - dt);
    // After a reset the word is 0x55. If the delay draws 0, one call goes to 0x24 and on to 0x32
    // and answers kEmitting; with a delay of 1.5 it stops at 0x24. The loop repeats only while
    // waiting, so a pause of 0 still costs one update without emission. Time overshot past 0 is
    // not carried into the next phase.
    if (mTimer == 0.0f)
    {
        do
        {
            switch (mTimerState & kTransitionMask)
            {
                case kStart:
                    mAccumulator = float(mSettings->mNumberOfStartParticles);
                    mTimer = mSettings->mDelay.Draw();
                    mTimerState = kBeginBurst | kWaiting;
                    break;
                case kBeginBurst:
                    // Only the value is tested: a burst of value 0 is endless whatever its
                    // variance, and then takes no draw.
                    mTimer = mSettings->mBurst.mValue == 0.0f ? FLT_MAX : mSettings->mBurst.Draw();
                    mTimerState = kBeginPause | kEmitting;
                    break;
                case kBeginPause:
                    mTimer = mSettings->mPause.Draw();
                    mTimerState = kBeginBurst | kPausing;
                    break;
                case kFinish:
                    // The timer stays at 0, so later calls land here again and the emitter stays
                    // finished until a reset.
                    mTimerState = kFinish | kFinished;
                    break;
                default:
                    break;
            }
        } while ((mTimerState & kActivityMask) == kWaiting && mTimer == 0.0f);
    }
    return mTimerState & kActivityMask;
}

namespace
{

// Makes one particle (see ParticleEmitterInstance::Emit for the order of the draws); false, with nothing drawn, when
// the state is full.
bool CreateParticle(const ParticleEmitterInstance& emitter, ParticleSystemState& state, const Birth& birth)
{
    const int i = state.AddParticle();
    if (i < 0)
    {
        return false;
    }
    const ParticleEmitterSettings& settings = *emitter.mSettings;
    const ParticleSettings& system = *state.mSettings;

    // The size runs from 0.1 up to 1, so the signed value keeps clear of 0; a draw of 0.5 gives
    // 0.55.
    const float magnitude = 0.1f + 0.9f * RandomFloat();
    // The state after the first step is the second step's "before" state: its top bit is the sign.
    const bool negative = (Random() & 0x8000u) != 0;
    state.GetLife()[i] = ParticleLife{birth.mLifespan, birth.mAge, negative ? -magnitude : magnitude};

    // The first draw belongs to the angle out of the plane, the second to the angle off the axis.
    // With a variance of 15 around 0, a draw of 0.5 is 7.5 degrees, about 0.131 radians.
    const float s = SignedDraw();
    const float sPrime = SignedDraw();
    const float a = (settings.mOffPlane.mValue + s * settings.mOffPlane.mVariance) * kDegreesToRadians;
    const float b = (settings.mOffAxis.mValue + sPrime * settings.mOffAxis.mVariance) * kDegreesToRadians;
    float sa = 0.0f;
    float ca = 0.0f;
    float sb = 0.0f;
    float cb = 0.0f;
    FastSinCos(sa, ca, a);
    FastSinCos(sb, cb, b);
    Vector3 direction;
    // With both angles 0 the direction is the emit axis itself. The sine of the first angle goes
    // to the component outside the emit plane: y for the x and z axes, z for the y axis.
    switch (settings.mEmitAxis)
    {
        case ParticleAxisLock::kX:
            direction = Vector3(ca * cb, sa, ca * sb);
            break;
        case ParticleAxisLock::kY:
            direction = Vector3(ca * sb, ca * cb, sa);
            break;
        default:
            direction = Vector3(ca * sb, sa, ca * cb);
            break;
    }
    const float extents[3] = {settings.mLength, settings.mWidth, settings.mHeight};
    const Vector3 offset =
        EmitterShapeOffset((emitter.mFlags & ParticleEmitterSettings::kSpherical) != 0,
                           (emitter.mFlags & ParticleEmitterSettings::kEmitOnSurface) != 0, direction, extents);

    // The sign turns the speed only, not the offset: with a positive velocity, particles on a
    // sphere's surface then start there and move towards its centre.
    const float sign = (emitter.mFlags & ParticleEmitterSettings::kEmitInversed) != 0 ? -1.0f : 1.0f;
    const float speed = (system.mVelocity.mValue + birth.mS1 * system.mVelocity.mVariance) * sign;
    state.GetVelocities()[i] = birth.mExtraVelocity + TimesRotation(direction, *birth.mRotation) * speed;
    state.GetPositions()[i] = TimesRotation(offset, *birth.mRotation) + birth.mPositionBase;

    // A channel the state does not hold comes back null. Skipping the angles also skips their
    // draw, so the channel mask affects the random sequence.
    if (float* angles = state.GetAngles())
    {
        float base = 0.0f;
        if ((emitter.mFlags & ParticleEmitterSettings::kSetRotation) != 0)
        {
            float euler[3] = {};
            birth.mEulerSource->ToEuler(euler[0], euler[1], euler[2]);
            switch (system.mAxisLock)
            {
                case ParticleAxisLock::kX:
                    base = euler[0];
                    break;
                case ParticleAxisLock::kZ:
                    base = euler[2];
                    break;
                default:
                    base = euler[1];
                    break;
            }
        }
        const float sDoublePrime = SignedDraw();
        angles[i] =
            base + (system.mRotation2D.mValue + sDoublePrime * system.mRotation2D.mVariance) * kDegreesToRadians;
    }
    if (Colour* colours = state.GetColours())
    {
        colours[i] = system.mColorValue;
    }
    if (float* sizes = state.GetSizes())
    {
        // The draw that set the lifespan is used again for speed and size: at 0.5 each lies half
        // its variance above its value, so with positive variances long-lived particles are also
        // fast and large.
        sizes[i] = system.mSize.mValue + birth.mS1 * system.mSize.mVariance;
    }
    return true;
}

} // namespace

void ParticleEmitterInstance::Emit(const Matrix4x4& systemMatrix, ParticleVisibilityInfo& visibility,
                                   ParticleSystemState& state, const ParticleTimes& times)
{
    const float dt = times.mCurrent - times.mPrevious;
    // Written as a negation so that a step that is not a number also returns; a step of 0 would
    // break the division by dt below.
    if (!(dt > 0.0f))
    {
        return;
    }
    mRemaining -= dt;
    if (mRemaining <= 0.0f)
    {
        // An empty timer with the kFinish transition makes the UpdateTimer call below finish the
        // emitter within this same update, before anything is emitted.
        mTimer = 0.0f;
        mTimerState = kFinish | (mTimerState & kActivityMask);
    }
    const Matrix4x4 world = Matrix4x4::Multiply(mLocalMatrix, systemMatrix);
    const Vector3 position = world.GetTranslation();
    const uint32_t before = mTimerState & kActivityMask;
    if (before == kNotStarted)
    {
        mPreviousPosition = position;
    }
    const uint32_t activity = UpdateTimer(dt);
    if (activity == kEmitting && !IsSingleShot())
    {
        if (visibility.mEnabled && !IsNearCamera(systemMatrix, visibility))
        {
            // Out of range the position still follows the emitter, so the distance covered
            // meanwhile does not count as movement when emission resumes. The accumulator is not
            // charged for this time either.
            mPreviousPosition = position;
            return;
        }
        mAccumulator += dt * mSettings->mParticleRate.Draw();
        const Vector3 d = mPreviousPosition - position;
        // Divided as written (d / owed, factor x d / dt), so that the positions and velocities keep their bits.
        const Vector3 step(d.x / mAccumulator, d.y / mAccumulator, d.z / mAccumulator);
        const Vector3 scaled = d * mSettings->mVelocityFactor;
        const Vector3 inherited(scaled.x / dt, scaled.y / dt, scaled.z / dt);
        // Fixed before the loop lowers the accumulator. With 0.5 left over, a rate of 30 and a
        // step of 0.1 seconds, 3.5 are owed: three births follow at ages of about 0.1, 0.071 and
        // 0.043, and 0.5 stays for the next update. If nothing is owed the divisions are not
        // finite, but the loop, their only user, does not run.
        const float tStep = dt / mAccumulator;
        float t = times.mPrevious;
        const Matrix3x3 rotation = RotationOf(world);
        int attempts = 0;
        while (mAccumulator > 1.0f)
        {
            mAccumulator -= 1.0f;
            ++attempts;
            // A full state takes no more this update: what is still owed is dropped with the whole particles below.
            if (state.mCount >= state.mCapacity || attempts > kMaxAttemptsPerCall)
            {
                mAccumulator = 0.0f;
                break;
            }
            const float age = times.mCurrent - t;
            const float s1 = SignedDraw();
            const float lifespan = state.mSettings->mLife.mValue + s1 * state.mSettings->mLife.mVariance;
            // A particle whose life would already be over by the end of this update is not made,
            // though its draw and its share of the accumulator are spent.
            if (age < lifespan)
            {
                const Birth birth{lifespan, age / lifespan, s1, mPreviousPosition, &rotation, inherited, &rotation};
                (void)CreateParticle(*this, state, birth);
            }
            mPreviousPosition += step;
            t += tStep;
        }
        if (!state.mRespawn && attempts == 0)
        {
            mTimerState = (mTimerState & kTransitionMask) | kFinished;
        }
        mAccumulator -= std::floor(mAccumulator);
    }
    else if (IsSingleShot() && before != kEmitting && activity == kEmitting)
    {
        // Reached only on the update in which the activity turns to kEmitting, so once per burst.
        // This point and direction make the basis in EmitAtPoints the identity, which leaves the
        // emitter's own placement unchanged.
        ParticleBurstQueue queue;
        (void)queue.Add(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
        EmitAtPoints(systemMatrix, queue, visibility, state, times);
    }
    mPreviousPosition = position;
}

void ParticleEmitterInstance::EmitAtPoints(const Matrix4x4& systemMatrix, const ParticleBurstQueue& queue,
                                           ParticleVisibilityInfo& visibility, ParticleSystemState& state,
                                           const ParticleTimes& times)
{
    const float dt = times.mCurrent - times.mPrevious;
    const Matrix3x3 eulerSource = RotationOf(mLocalMatrix);
    // Keeps a count outside the queue's range from indexing past its arrays.
    const int points = std::clamp(queue.mCount, 0, ParticleBurstQueue::kCapacity);
    for (int k = 0; k < points; ++k)
    {
        const Vector3 p(queue.mPositions[k].x, queue.mPositions[k].y, queue.mPositions[k].z);
        const Vector3 n(queue.mDirections[k].x, queue.mDirections[k].y, queue.mDirections[k].z);
        // Both candidates are perpendicular to n. Taking the one built from the larger of y and z
        // avoids a zero vector: for n = (0, 0, 1) the second would be (0, 0, 0), while the first
        // gives (-1, 0, 0), and rows 0 and 1 become the x and y axes.
        Vector3 tangent = std::fabs(n.y) < std::fabs(n.z) ? Vector3(-n.z, 0.0f, n.x) : Vector3(-n.y, n.x, 0.0f);
        tangent.Normalise();
        const Vector3 row0 = Vector3(0.0f, 0.0f, 0.0f) - tangent;
        const Vector3 row1 = Vector3::Cross(n, row0);
        Matrix4x4 basis = Matrix4x4::Identity;
        basis.SetRow(0, Vector4(row0.x, row0.y, row0.z, 0.0f));
        basis.SetRow(1, Vector4(row1.x, row1.y, row1.z, 0.0f));
        basis.SetRow(2, Vector4(n.x, n.y, n.z, 0.0f));
        basis.SetRow(3, Vector4(p.x, p.y, p.z, 1.0f));
        if (visibility.mEnabled && !IsNearCamera(basis, visibility))
        {
            continue;
        }
        // The emitter's local placement applies first, then the point's basis, then the system's
        // matrix.
        const Matrix4x4 m = Matrix4x4::Multiply(Matrix4x4::Multiply(mLocalMatrix, basis), systemMatrix);
        const Matrix3x3 rotation = RotationOf(m);
        const Vector3 base = m.GetTranslation();
        const int count = std::min(mSettings->mNumberOfStartParticles, kMaxAttemptsPerCall);
        for (int j = 0; j < count; ++j)
        {
            // A full state takes nothing more from this point; the attempts left count as made.
            if (state.mCount >= state.mCapacity)
            {
                break;
            }
            const float s1 = SignedDraw();
            const float lifespan = state.mSettings->mLife.mValue + s1 * state.mSettings->mLife.mVariance;
            // Burst particles start at age 0 whatever the step; the step only rules out lives that
            // would not outlast this update.
            if (dt < lifespan)
            {
                const Birth birth{lifespan, 0.0f, s1, base, &rotation, Vector3(0.0f, 0.0f, 0.0f), &eulerSource};
                (void)CreateParticle(*this, state, birth);
            }
        }
    }
}

bool ParticleEmitterInstance::IsNearCamera(const Matrix4x4& matrix, const ParticleVisibilityInfo& visibility) const
{
    if (!visibility.mEnabled)
    {
        return true;
    }
    const ParticleEmitterSettings& settings = *mSettings;
    // A sphere adds its radius squared, a box the square of its full diagonal. With a fade-out of
    // 3 and a sphere of length 4 the outer reach is 5, the root of 9 + 16.
    float extent2 = settings.mLength * settings.mLength;
    if ((settings.mFlags & ParticleEmitterSettings::kSpherical) == 0)
    {
        extent2 += settings.mWidth * settings.mWidth + settings.mHeight * settings.mHeight;
    }
    const float outer2 = visibility.mFadeOut * visibility.mFadeOut + extent2;
    const float inner2 = visibility.mFadeIn * visibility.mFadeIn;
    const Vector3 centre = Matrix4x4::Multiply(mLocalMatrix, matrix).GetTranslation();
    const Sphere sphere(centre, std::sqrt(outer2));
    constexpr uint32_t kAllPlanes = 0xFFFFFFFFu;
    // The renderer keeps no zoom factor (views are drawn at 1.0), so a view that meets the sphere scales by 1 too.
    constexpr float kRendererZoom = 1.0f;
    // One volume in range is enough, and no volumes means false. The distance must lie strictly
    // between the two limits, so a camera closer than the fade-in distance does not count.
    for (const ConvexVolume& volume : visibility.mVolumes)
    {
        const float zoom = volume.IntersectsSphere(sphere, kAllPlanes) ? kRendererZoom : 1.0f;
        const float d2 = (volume.mOrigin - centre).LengthSquared();
        if (d2 < zoom * outer2 && zoom * inner2 < d2)
        {
            return true;
        }
    }
    return false;
}

Vector3 EmitterShapeOffset(bool spherical, bool onSurface, const Vector3& direction, const float* extents)
{
    if (spherical)
    {
        // The surface case takes no draw, the inside case one. That draw scales the distance
        // evenly from 0 to the radius, so particles lie denser towards the centre.
        return onSurface ? direction * extents[0] : direction * RandomFloat() * extents[0];
    }
    // Separate statements fix the order of the draws, which constructor arguments would leave to
    // the compiler. For an extent of 4, a signed draw of 0.5 gives 1, within -2 to 2.
    const float x = SignedDraw() * extents[0] / 2.0f;
    const float y = SignedDraw() * extents[1] / 2.0f;
    const float z = SignedDraw() * extents[2] / 2.0f;
    Vector3 offset(x, y, z);
    if (onSurface)
    {
        // Bits 16-17 of the state before the step pick the axis from (x, y, z, x); bit 24 the side.
        const uint32_t bits = Random();
        constexpr int kAxes[4] = {0, 1, 2, 0};
        // The x axis fills two of the four entries, so its faces are picked by twice as many
        // values as those of y or z. Bits of 0x101 choose axis 1 and the positive side: y becomes
        // half the width, while x and z keep their draws.
        const int axis = kAxes[bits & 3u];
        const float side = (bits & 0x100u) != 0 ? 1.0f : -1.0f;
        offset[axis] = side * extents[axis] / 2.0f;
    }
    return offset;
}
