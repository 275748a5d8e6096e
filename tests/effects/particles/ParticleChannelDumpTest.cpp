/*
 * Steps one particle system for ten frames from a fixed seed and compares a text of its particle
 * channels with a recorded file. The test sets up the system, steps its state chain and appends
 * DumpState's text after each step; DumpState hands every float to Put. Because the whole run ends
 * up in one string, the first differing line of a failure names the frame's block, the particle
 * and the channel that moved. With DROVMARK_UPDATE_GOLDENS set to 1 the test writes the file and
 * compares nothing.
 */
#include "effects/particles/ParticleModifierColor.h"
#include "effects/particles/ParticleModifierPhysics.h"
#include "tests/effects/particles/ParticleTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// Every float as the shortest text that reads back to the same bits.
void Put(std::ostringstream& out, float value)
{
    char text[32];
    // Nine significant digits tell any two finite 32-bit floats apart: 0.5 prints as 0.5 and 0.1f
    // as 0.100000001.
    std::snprintf(text, sizeof(text), " %.9g", double(value));
    out << text;
}

std::string DumpState(const ParticleSystemState& state)
{
    std::ostringstream out;
    out << "count " << state.mCount << "\n";
    // Particles are written in slot order, so a change in which slot a particle takes alters the
    // text even when its values stay the same. An empty state leaves just "count 0".
    for (int i = 0; i < state.mCount; ++i)
    {
        const ParticleLife& life = state.GetLife()[i];
        out << i << " life";
        Put(out, life.mLifespan);
        Put(out, life.mAge);
        Put(out, life.mRandom);
        out << " position";
        for (int axis = 0; axis < 3; ++axis)
        {
            Put(out, state.GetPositions()[i][axis]);
        }
        out << " velocity";
        for (int axis = 0; axis < 3; ++axis)
        {
            Put(out, state.GetVelocities()[i][axis]);
        }
        out << " angle";
        Put(out, state.GetAngles()[i]);
        char colour[16];
        // Padding to eight digits keeps the leading zeros of a colour with a small top byte.
        std::snprintf(colour, sizeof(colour), " %08x", state.GetColours()[i].GetValue());
        out << " colour" << colour << "\n";
    }
    return out.str();
}

// One emitter with a variance on every draw, a moving place, gravity and a colour ramp, run for ten frames from a
// fixed seed: the text of its channels pins the order of every draw of the emission, shape and modifiers.
TEST_F(ParticleTest, ASeededRunMatchesItsRecordedChannels)
{
    Counted<ParticleSystemResource> resource = Create<ParticleSystemResource>();
    Counted<ParticleEmitter> emitter = Create<ParticleEmitter>();
    Counted<ParticleModifierPhysics> physics = Create<ParticleModifierPhysics>();
    Counted<ParticleModifierColor> color = Create<ParticleModifierColor>();
    ParticleSettings& settings = resource->GetSettings();
    settings.mLife = ParticleSysVar(0.35f, 0.1f);
    settings.mVelocity = ParticleSysVar(3.0f, 1.0f);
    settings.mRotation2D = ParticleSysVar(30.0f, 20.0f);
    settings.mAxisLock = ParticleAxisLock::kZ;
    ParticleEmitterSettings& emission = emitter->GetSettings();
    emission.mFlags = ParticleEmitterSettings::kSetRotation | ParticleEmitterSettings::kEmitOnSurface;
    emission.mEmitAxis = ParticleAxisLock::kY;
    emission.mParticleRate = ParticleSysVar(60.0f, 20.0f);
    emission.mBurst = ParticleSysVar(0.3f, 0.1f);
    emission.mPause = ParticleSysVar(0.1f, 0.05f);
    emission.mLength = 1.0f;
    emission.mWidth = 0.5f;
    emission.mHeight = 0.25f;
    emission.mVelocityFactor = 0.5f;
    emission.mNumberOfStartParticles = 2;
    emission.mOrientation.SetRotationZ(0.5f);
    physics->mGravity = Vector3(0.0f, 0.0f, -9.8f);
    physics->mFriction = 0.5f;
    resource->AddEmitter(emitter.Get());
    resource->AddModifier(color.Get());
    resource->AddModifier(physics.Get());
    Init(resource.Get());
    StateChain chain(resource.Get());
    std::string dump;
    for (int frame = 0; frame < 10; ++frame)
    {
        Matrix4x4 place = Matrix4x4::Identity;
        place.SetRotationX(0.1f * float(frame));
        // Frame 0 starts unrotated at (0, 0, 1); by frame 9 the rotation argument is 0.9 and x is
        // 1.8.
        place.SetTranslation(Vector3(0.2f * float(frame), 0.0f, 1.0f));
        // The ten steps add up to a third, close to the life value of 0.35 and the burst value of
        // 0.3 set above.
        chain.Step(1.0f / 30.0f, place);
        dump += "frame " + std::to_string(frame) + " ";
        dump += DumpState(*chain.Get());
    }
    const std::string path = std::string(DROVMARK_TEST_DATA) + "/effects/EmitterChannels.txt";
    const char* update = std::getenv("DROVMARK_UPDATE_GOLDENS");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        // Binary mode here and in the read below keeps line ends as plain "\n" on every platform,
        // so the comparison is byte for byte.
        std::ofstream(path, std::ios::binary) << dump;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path << " is missing; DROVMARK_UPDATE_GOLDENS=1 writes it";
    std::ostringstream recorded;
    recorded << file.rdbuf();
    EXPECT_EQ(dump, recorded.str());
}

} // namespace
