// The physics world of a level: 100 unit boxes (5 x 5 columns, 4 layers, each turned a little about z and set off a
// little from its column) fall onto a box floor 20 x 20 and pile up there. One iteration builds the scene afresh
// (untimed) and steps it the argument's number of 1/120 s sub-steps: 120 is the fall and the first impacts, all bodies
// awake; 720 also covers the settling until the long sleep window closes. "us_per_step" is the mean time of one
// sub-step on one thread; "awake" the bodies still awake at the end.
//
// While the pile settles (some 230 sub-steps in) the rigid-body library reports, once, "LCP internal error, s <= 0":
// its solver gives up on one sub-step's system and leaves the rest of its unknowns at 0 for that sub-step. That is
// the library's own limit, not a setting out of range: the masses (1), the world's CFM (0.001) and ERP (0.4), the
// contacts' friction (250), bounce (0.4) and depths (under 0.02) are all in range, and the normals are unit length.
// The cause is that every touching pair of awake boxes is joined twice, once from each box's own query, at the same
// point with opposite normals (as the physics world is specified to do): two equal rows in the solver's system,
// which its pivoting cannot always step past. Contacts made from one side only, or a softer contact CFM of 0.01, end
// the message, and change what the world does.

#include "base/math/Matrix.h"
#include "collision/physics/PhysicsInstance.h"
#include "collision/physics/PhysicsLibrary.h"
#include "collision/physics/PhysicsWorld.h"
#include "collision/resources/CollisionResourceBox.h"
#include "collision/world/CollisionInstance.h"
#include "collision/world/CollisionWorld.h"
#include "core/object/ClassRegistry.h"
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr int kColumns = 5;
constexpr int kLayers = 4;
constexpr float kSpacing = 1.5f;
constexpr float kFirstHeight = 1.0f;
constexpr float kMicrosecondsPerSecond = 1e6f;

class Pile
{
public:
    Pile()
    {
        RegisterCollisionPhysics();
        mSaved.Assign(gGlobalContext);
        gGlobalContext.mDatabase = mDatabase;
        gGlobalContext.mCollisionInterface = mCollision;
        mDatabase->AddObject(mCollision);
        mDatabase->AddObject(mPhysics);

        auto* floorShape = new CollisionResourceBox();
        floorShape->SetLocalBounds(Box(Vector3(-10.0f, -10.0f, -1.0f), Vector3(10.0f, 10.0f, 0.0f)));
        auto* floor = new CollisionInstance();
        floor->SetResource(floorShape, kAttributeReasonDefault);
        floor->SetChanged();
        mDatabase->AddObject(floor);

        auto* unitBox = new CollisionResourceBox();
        unitBox->SetLocalBounds(Box(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f)));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> turn(-0.4f, 0.4f);
        std::uniform_real_distribution<float> offset(-0.3f, 0.3f);
        const float centre = 0.5f * kSpacing * static_cast<float>(kColumns - 1);
        for (int layer = 0; layer < kLayers; ++layer)
        {
            for (int row = 0; row < kColumns; ++row)
            {
                for (int column = 0; column < kColumns; ++column)
                {
                    Matrix4x4 placement = Matrix4x4::Identity;
                    placement.SetRotationZ(turn(random));
                    placement.SetRow3(3, Vector3(kSpacing * static_cast<float>(column) - centre + offset(random),
                                                 kSpacing * static_cast<float>(row) - centre + offset(random),
                                                 kFirstHeight + kSpacing * static_cast<float>(layer)));
                    auto* box = new PhysicsInstance();
                    box->SetResource(unitBox, kAttributeReasonDefault);
                    box->SetLocalTransform(placement);
                    box->SetChanged();
                    mDatabase->AddObject(box);
                }
            }
        }
        mPhysics->AddRef();
    }
    ~Pile()
    {
        delete mDatabase;
        mPhysics->Release();
        gGlobalContext.Assign(mSaved);
    }
    Pile(const Pile&) = delete;
    Pile& operator=(const Pile&) = delete;

    int CountAwake() const
    {
        int awake = 0;
        for (int i = 0; i < mPhysics->GetInstanceCount(); ++i)
        {
            awake += mPhysics->GetInstance(i)->IsActive() ? 1 : 0;
        }
        return awake;
    }

    GlobalContext mSaved;
    ObjectDatabase* mDatabase = new ObjectDatabase();
    CollisionWorld* mCollision = new CollisionWorld();
    PhysicsWorld* mPhysics = new PhysicsWorld();
};

void BoxPile(benchmark::State& state)
{
    const int steps = static_cast<int>(state.range(0));
    int awake = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Pile* pile = new Pile();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
        {
            pile->mPhysics->Step(PhysicsWorld::kSubStep);
        }
        state.PauseTiming();
        awake = pile->CountAwake();
        delete pile;
        state.ResumeTiming();
    }
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(steps) / kMicrosecondsPerSecond,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["awake"] = awake;
}
BENCHMARK(BoxPile)->Arg(120)->Arg(720)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
