/*
 * Runs one placed particle effect from spawning to drawing. Spawn, OnInit, StartEmitting,
 * ActivateAt and Update all switch it through SetActive: turning on builds the chain of states,
 * decides whether the system is finite and enters the instance in the manager's list, and turning
 * off frees the states and the burst queue. The manager then calls Update and UpdateBounds, which
 * hand the resource and the chain to the static walks of ParticleSystemResource. The resource has
 * to be set before activation, since the states are built from it.
 */
#include "effects/particles/ParticleSystemInstance.h"

#include "base/math/Quaternion.h"
#include "core/object/AttributeTypes.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/StreamingRequest.h"
#include "effects/particles/ParticleBurstQueue.h"
#include "effects/particles/ParticleDrawing.h"
#include "effects/particles/ParticleSystemManager.h"
#include "effects/particles/ParticleSystemResource.h"
#include "effects/particles/ParticleSystemState.h"
#include "mesh/drawable/RenderView.h"

DROVMARK_DEFINE_CLASS(ParticleSystemInstance, GeometryObject)
{
    DROVMARK_CLASS_FLAGS(kClassFlags);
    DROVMARK_MESSAGE_HANDLER(MsgInit, OnInit);
    DROVMARK_MESSAGE_HANDLER(MsgUpdate, OnUpdate);
    DROVMARK_ATTRIBUTE_CATEGORY("General");
    DROVMARK_BOOL_ATTRIBUTE("Active", mActive, true);
    DROVMARK_BOOL_ATTRIBUTE("AutoDisable", mAutoDisable, true);
    DROVMARK_RESOURCE_REFERENCE_ATTRIBUTE("Resource", ParticleSystemResource,
                                          DROVMARK_ACCESSORS(GetResource, SetResource));
    DROVMARK_OBJECT_REFERENCE_ATTRIBUTE("Instance", ParticleSystemInstance,
                                        DROVMARK_ACCESSORS(GetInstance, SetInstance));
    DROVMARK_SCRIPT_METHOD(StartEmitting, "", "");
    DROVMARK_SCRIPT_METHOD(StopEmitting, "f", "");
    DROVMARK_SCRIPT_METHOD(IsEmitting, "", "b");
}

ParticleSystemInstance::ParticleSystemInstance() : mRenderState(DrawableRenderState::GetDefault()) {}

ParticleSystemInstance::~ParticleSystemInstance()
{
    // The manager's list holds bare pointers, so a destroyed instance has to leave it or the next
    // walk would reach freed memory.
    if (mListedBy != nullptr)
    {
        mListedBy->Forget(this);
    }
    ParticleSystemState::DeleteChain(mState);
    mBurstQueue.reset();
}

ParticleSystemInstance* ParticleSystemInstance::Spawn(ParticleSystemResource* resource, const Matrix4x4& transform,
                                                      bool activate, bool autoDisable, bool startEmitting,
                                                      bool addToDatabase)
{
    if (resource == nullptr)
    {
        return nullptr;
    }
    ObjectDatabase* database = gGlobalContext.mDatabase;
    CoreObject* object = nullptr;
    // Without a database the request to be added cannot be met, and the instance is made through
    // the plain create callback.
    if (addToDatabase && database != nullptr)
    {
        AddToDatabaseCallback callback(database);
        object = ClassRegistry::CreateObject(&StaticClassDescriptor, callback);
    }
    else
    {
        SendCreateCallback callback(database);
        object = ClassRegistry::CreateObject(&StaticClassDescriptor, callback);
    }
    auto* instance = RttiCast<ParticleSystemInstance>(object);
    if (instance == nullptr)
    {
        return nullptr;
    }
    instance->mAutoDisable = autoDisable;
    // Set before SetActive and MsgInit below, because both build states only when a resource is
    // present.
    instance->SetResource(resource);
    Matrix4x4 placed = instance->GetLocalTransform();
    placed.SetRow(3, Vector4(transform.GetTranslation(), 1.0f));
    instance->SetLocalTransform(placed);
    instance->SetChanged();
    // The rotation alone: rows scaled by the transform would make the quaternion of another turn.
    Matrix4x4 turnOnly = Matrix4x4::Identity;
    for (int row = 0; row < 3; ++row)
    {
        const Vector3 axis = transform.GetRow3(row);
        const float length = axis.Length();
        // A row of length zero keeps its identity row, which avoids a division by zero; a row (0,
        // 2, 0) becomes (0, 1, 0).
        if (length > 0.0f)
        {
            turnOnly.SetRow(row, Vector4(axis * (1.0f / length), 0.0f));
        }
    }
    Quaternion rotation;
    rotation.FromMatrix4x4(turnOnly);
    Matrix3x3 turn;
    rotation.ToMatrix3x3(turn);
    for (int row = 0; row < 3; ++row)
    {
        placed.SetRow(row, Vector4(turn(row, 0), turn(row, 1), turn(row, 2), 0.0f));
    }
    instance->SetLocalTransform(placed);
    instance->SetChanged();
    instance->SetActive(activate);
    MsgInit init(instance, database);
    instance->SendMessage(init);
    // StartEmitting switches the instance on by itself, so it ends active here even when activate
    // is false.
    if (startEmitting)
    {
        instance->StartEmitting();
    }
    else
    {
        instance->StopEmitting(0.0f);
    }
    return instance;
}

ParticleSystemManager* ParticleSystemInstance::FindManager()
{
    ObjectDatabase* database = gGlobalContext.mDatabase;
    if (database == nullptr)
    {
        return nullptr;
    }
    return RttiCast<ParticleSystemManager>(database->GetClassManager(&StaticClassDescriptor));
}

// Leaves the instance on the manager's list: the manager's Update skips entries that are not
// active and drops them after its walk, so switching off in the middle of a walk moves no entries.
void ParticleSystemInstance::Deactivate()
{
    if (mResource != nullptr && mState != nullptr)
    {
        ParticleSystemState::DeleteChain(mState);
    }
    mBurstQueue.reset();
    mActive = false;
}

void ParticleSystemInstance::Activate(bool on)
{
    mFinite = false;
    if (mResource != nullptr && mState == nullptr)
    {
        ParticleSystemResource::CreateStates(mResource.Get(), mState);
        mFinite = ParticleSystemResource::IsFinite(mResource.Get());
    }
    // The burst queue exists exactly while mFinite is set. UpdateEmitters goes by its presence:
    // with a queue the emitters fire only at queued points, without one they emit by themselves.
    if (mFinite)
    {
        if (mBurstQueue == nullptr)
        {
            mBurstQueue = std::make_unique<ParticleBurstQueue>();
        }
    }
    else
    {
        mBurstQueue.reset();
    }
    if (ParticleSystemManager* manager = FindManager())
    {
        manager->Activate(this);
    }
    mUpdateNow = true;
    mActive = on;
}

// Switching on an instance that already runs with states returns early, so its living particles
// and emitter times are kept rather than built anew.
void ParticleSystemInstance::SetActive(bool on)
{
    if (mActive && mState != nullptr)
    {
        if (on)
        {
            return;
        }
        Deactivate();
        return;
    }
    if (!mActive && !on)
    {
        Deactivate();
        return;
    }
    // Inactive and switched on, or active without states whatever asked.
    Activate(on);
}

void ParticleSystemInstance::OnInit(MsgInit& message)
{
    Refresh(message);
    if (mResource != nullptr)
    {
        Array<ParticleSystemResource*> seen;
        // Cycles are cut before SetActive, which builds one state for each place in the tree.
        ParticleSystemResource::RemoveCyclicChildren(mResource.Get(), seen);
        mRenderState = mResource->GetRenderState();
        SetActive(mActive);
    }
    mAutoDisable = true;
}

void ParticleSystemInstance::OnUpdate(MsgUpdate&) {}

void ParticleSystemInstance::Update(float dt)
{
    if (mActive)
    {
        if (mState == nullptr)
        {
            // An active instance can still lack states, for example after its flag was set
            // directly. The states stay null when there is no resource or it is faulty; the walk
            // then visits nothing and alive remains false.
            SetActive(true);
        }
        if (mActive)
        {
            bool alive = false;
            const Matrix4x4 world = GetWorldTransform();
            ParticleSystemResource::UpdateEmitters(mResource.Get(), world, mState.get(), mBurstQueue.get(), alive, dt);
            // One system of the tree that still emits or holds particles is enough to keep the
            // whole instance on.
            if (!alive && mAutoDisable)
            {
                SetActive(false);
            }
        }
    }
    // Emptied only after the whole tree has been walked, so that all its systems see the same
    // points and no point is emitted again in the next step.
    if (mBurstQueue != nullptr && mBurstQueue->mCount > 0)
    {
        mBurstQueue->mCount = 0;
    }
}

// The box is gathered in world space first and then taken back into the instance's own space.
// Without a valid box the node becomes invisible, which also stops the manager from treating it as
// due, and the local box keeps its last value.
void ParticleSystemInstance::UpdateBounds()
{
    mWorldBounds = Box::Empty;
    bool valid = false;
    ParticleSystemResource::UpdateBounds(mResource.Get(), mState.get(), valid, mWorldBounds);
    SetVisible(valid);
    if (valid)
    {
        mLocalBounds = mWorldBounds;
        mLocalBounds.Transform(GetInverseWorldTransform());
    }
    SetChanged();
}

void ParticleSystemInstance::StartEmitting()
{
    if (mResource == nullptr)
    {
        return;
    }
    // Comes first because activation creates the states and the queue and settles mFinite, which
    // picks the branch below.
    SetActive(true);
    mUpdateNow = true;
    if (!mFinite)
    {
        ParticleSystemResource::StartEmitting(mResource.Get(), mState.get());
    }
    else if (mBurstQueue != nullptr)
    {
        (void)mBurstQueue->Add(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)); // a full queue drops it
    }
}

void ParticleSystemInstance::StopEmitting(float delay)
{
    // A finite system needs no stopping: it emits only for queued points.
    if (mResource != nullptr && !mFinite)
    {
        ParticleSystemResource::StopEmitting(mResource.Get(), mState.get(), delay);
    }
}

bool ParticleSystemInstance::IsEmitting()
{
    return mResource != nullptr && ParticleSystemResource::IsEmitting(mResource.Get(), mState.get());
}

void ParticleSystemInstance::ActivateAt(const Vector3& position, const Vector3& direction)
{
    // A running instance is left alone, so bursts queued earlier in the same frame stay in the
    // queue.
    if (!mActive)
    {
        SetActive(true);
    }
    if (mBurstQueue != nullptr)
    {
        mUpdateNow = true;
        (void)mBurstQueue->Add(position, direction); // a full queue drops the point
    }
}

void ParticleSystemInstance::SetResource(ParticleSystemResource* const& resource, int)
{
    if (resource != mResource.Get())
    {
        mResource = Counted<ParticleSystemResource>(resource);
    }
}

void ParticleSystemInstance::SetInstance(ParticleSystemInstance* const& instance, int)
{
    // A counted reference to itself would keep the instance alive for good.
    if (instance == this)
    {
        return;
    }
    if (instance != mInstance.Get())
    {
        mInstance = Counted<ParticleSystemInstance>(instance);
    }
    mRenderState = mInstance != nullptr ? mInstance->mRenderState : DrawableRenderState::GetDefault();
    if (mInstance != nullptr)
    {
        // An instance shows either its own resource or another instance, so taking the reference
        // gives up the resource.
        SetResource(nullptr);
    }
}

String ParticleSystemInstance::GetName() const
{
    return mName.GetLength() != 0 ? mName : GeometryObject::GetName();
}

bool ParticleSystemInstance::SetName(const String& name)
{
    mName = name;
    return true;
}

void ParticleSystemInstance::AddToDrawList(RenderView*, Array<DrawRecord>& records)
{
    const ParticleSystemInstance* shown = mInstance != nullptr ? mInstance.Get() : this;
    if (shown->mResource == nullptr || shown->mState == nullptr ||
        !ParticleSystemResource::HasParticles(shown->mResource.Get(), shown->mState.get()))
    {
        return;
    }
    DrawRecord record;
    // The record names this instance, not the shown one, so the particles are sorted and drawn at
    // this instance's place.
    record.mDrawable = this;
    records.Add(record);
    GetBounds(records.GetLast().mBounds);
}

void ParticleSystemInstance::Draw(RenderView* view)
{
    ParticleSystemInstance* shown = mInstance != nullptr ? mInstance.Get() : this;
    if (shown->mResource != nullptr && shown->mState != nullptr)
    {
        // States and transform come from the shown instance, the light from this one. Only one
        // reference is followed: an instance that itself shows another has no resource and draws
        // nothing.
        ParticleDrawing::Draw(shown->mResource.Get(), view, shown->GetWorldTransform(), shown->mState.get(),
                              GetLightInfo());
    }
    if (view != nullptr)
    {
        CopyLinkFrom(view);
    }
}

void ParticleSystemInstance::Prefetch(StreamingRequest* request)
{
    if (request != nullptr && mResource != nullptr)
    {
        request->Submit(mResource.Get());
    }
}

bool ParticleSystemInstance::SetRenderState(const DrawableRenderState& state)
{
    mRenderState = state;
    return true;
}
