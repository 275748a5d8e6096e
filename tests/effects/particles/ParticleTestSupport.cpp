/*
 * Sets up and takes down the world that particle tests run in, builds the objects they need, and
 * steps a chain of states by hand. The constructor swaps in a fresh class registry and database
 * through the global context, and the destructor undoes this. Stepping passes the chain's head
 * through the resource's static passes in a fixed order.
 */
#include "tests/effects/particles/ParticleTestSupport.h"

#include "base/math/Random.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/object/ObjectReferenceTracker.h"
#include "effects/EffectsLibrary.h"
#include "render/core/SurfaceInfo.h"
#include "render/texture/Texture.h"

// The context is copied here, before the body replaces its database.
ParticleTest::ParticleTest() : mSaved(gGlobalContext)
{
    // Cleared before RegisterEffects, so that registration starts from an empty registry.
    ClassRegistry::Destroy();
    ObjectReferenceTracker::Reset();
    RegisterEffects();
    mDatabase = ClassRegistry::CreateObjectDatabase();
    gGlobalContext.mDatabase = mDatabase;
    SetRandomSeed(kSeed);
}

ParticleTest::~ParticleTest()
{
    // The database goes first, while the registry that created it still exists.
    delete mDatabase;
    gGlobalContext.Assign(mSaved);
    ObjectReferenceTracker::Destroy();
    ClassRegistry::Destroy();
}

Counted<ParticleSystemResource> ParticleTest::MakeResource()
{
    return Counted<ParticleSystemResource>(new ParticleSystemResource());
}

Counted<ParticleEmitter> ParticleTest::MakeEmitter()
{
    return Counted<ParticleEmitter>(new ParticleEmitter());
}

Counted<Material> ParticleTest::MakeMaterial(int width, int height)
{
    Counted<Texture> texture(new Texture());
    texture->SetSurfaceDescription(SurfaceInfo{width, height, 0, 0}, 1);
    Counted<Material> material(new Material());
    Material::Layer layer;
    layer.mState.mTextured = 1;
    layer.SetTexture(texture.Get());
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(material->InsertLayer(0, layer));
    material->UpdateLayerSummary();
    return material;
}

void ParticleTest::Init(CoreObject* object)
{
    MsgInit init(nullptr, mDatabase);
    object->SendMessage(init);
}

CoreObject* ParticleTest::CreateByClass(ClassDescriptor* descriptor)
{
    SendCreateCallback callback(mDatabase);
    return ClassRegistry::CreateObject(descriptor, callback);
}

int StateChain::Length() const
{
    int length = 0;
    // Walks with plain pointers because each state owns the next; an empty chain gives 0.
    for (ParticleSystemState* state = mHead.get(); state != nullptr; state = state->mNext.get())
    {
        ++length;
    }
    return length;
}

bool StateChain::Step(float dt, const Matrix4x4& transform, ParticleBurstQueue* queue)
{
    bool alive = false;
    // Only this pass receives the time step and the alive flag, so the answer is settled before
    // dead particles are removed.
    ParticleSystemResource::UpdateEmitters(mResource, transform, mHead.get(), queue, alive, dt);
    ParticleSystemResource::InitNewParticles(mResource, mHead.get());
    ParticleSystemResource::KillDeadParticles(mResource, mHead.get());
    ParticleSystemResource::ApplyModifiers(mResource, mHead.get());
    bool valid = false;
    // The bounds are computed to exercise the pass and then dropped.
    Box bounds = Box::Empty;
    ParticleSystemResource::UpdateBounds(mResource, mHead.get(), valid, bounds);
    return alive;
}
