/*
 * Turns names passed by scripts into live actors, players, squads and spline movers in the level.
 * The creating functions take the world database, look the resource or path up by name there, make
 * an instance, and name and initialise it before handing it back. CreatePlayer is layered on
 * CreateActor: it empties the player's entry, lets CreateActor place the new actor, then ties
 * actor, first-person view and statistics together. The two name counters and the squad formation
 * function are state of the whole program, not of a ScriptInterface object, so they outlast a
 * level.
 */
#include "base/system/Report.h"
#include "core/object/ClassRegistry.h"
#include "core/object/MsgBase.h"
#include "core/object/ObjectDatabase.h"
#include "core/streaming/Resource.h"
#include "entity/actor/Actor.h"
#include "entity/animated/EntityResource.h"
#include "entity/core/EntityFlags.h"
#include "entity/paths/ObjectOnSplineMover.h"
#include "entity/paths/PathInstance.h"
#include "entity/vehicles/WheeledVehicleSplineMover.h"
#include "entity/view/FirstPerson.h"
#include "game/description/GamePlayInfo.h"
#include "game/description/PlayerEntry.h"
#include "game/script/ScriptInterface.h"
#include "weapons/SpawnPoint.h"

#include <cfloat>

// The script functions that put actors and players into the level.

namespace
{
// The comparison is strict: a point at exactly 5.0 from the nearest player's actor is accepted
// without another draw.
constexpr float kPlayerClearance = 5.0f;
// The class is matched by name at run time, so this code needs no header of the library that
// defines it.
constexpr char kSquadResourceClassName[] = "AISquadResource";
// Null until SetSquadFormationFunction installs one; CreateSquad tests it before each call.
ScriptInterface::SquadFormationFunction gSquadFormationFunction = nullptr;
constexpr int kSpawnRedraws = 5;

// Run on across levels for the whole program.
int gNextActorName = 0;
int gNextSquadName = 0;

// The names are handed out in table order, so reordering entries changes which unnamed actor gets
// which name.
constexpr const char* kActorNames[] = {
    "Smith",    "Johnson",      "Williams",  "Jones",    "Brown",     "Davis",     "Miller",   "Wilson",
    "Moore",    "Taylor",       "Anderson",  "Thomas",   "Jackson",   "White",     "Harris",   "Martin",
    "Thompson", "Garcia",       "Martinez",  "Robinson", "Clark",     "Rodriguez", "Lewis",    "Lee",
    "Walker",   "Hall",         "Allen",     "Young",    "Hernandez", "King",      "Wright",   "Lopez",
    "Hill",     "Scott",        "Green",     "Adams",    "Baker",     "Gonzalez",  "Nelson",   "Carter",
    "Mitchell", "Perez",        "Roberts",   "Turner",   "Campbell",  "Parker",    "Evans",    "Edwards",
    "Collins",  "Stewart",      "Sanchez",   "Morris",   "Reed",      "Cook",      "Morgan",   "Bell",
    "Murphy",   "Bailey",       "Rivera",    "Cooper",   "Cox",       "Howard",    "Ward",     "Torres",
    "Gray",     "Ramirez",      "James",     "Watson",   "Brooks",    "Kelly",     "Sanders",  "Price",
    "Bennett",  "Wood",         "Barnes",    "Ross",     "Coleman",   "Jenkins",   "Powers",   "Powell",
    "Long",     "Hughes",       "Ryan",      "Butler",   "Simmons",   "Foster",    "Gonzales", "Bryant",
    "Russell",  "Griffin",      "Diaz",      "Hayes",    "Brasko",    "Tolm",      "Wendrix",  "v.d. Marsel",
    "Ottrinck", "v.d. Vannick", "Ruimsteed", "Tarq",
};
// NextActorName wraps with a literal 100. A table of another length fails to compile here, a
// reminder to change both together.
static_assert(sizeof(kActorNames) / sizeof(kActorNames[0]) == 100);

// NextSquadName wraps with a literal 26, the number of entries here. No assertion guards this
// table, so its length and that number must be changed together.
constexpr const char* kSquadNames[] = {
    "Alpha",   "Bravo", "Charlie", "Delta",  "Echo",     "Foxtrot", "Golf",   "Hotel",  "India",
    "Juliett", "Kilo",  "Lima",    "Mike",   "November", "Oscar",   "Papa",   "Quebec", "Romeo",
    "Sierra",  "Tango", "Uniform", "Victor", "Whiskey",  "X-ray",   "Yankee", "Zulu",
};

// An empty name counts as no spawn point and never reaches the database. A null database is
// handled too, so callers can pass GetWorldDatabase() straight in.
SpawnPoint* FindSpawnPoint(ObjectDatabase* database, const String& name)
{
    if (database == nullptr || name.GetLength() == 0)
    {
        return nullptr;
    }
    return RttiCast<SpawnPoint>(database->FindObject(&SpawnPoint::StaticClassDescriptor, name, String(), false));
}

// The smallest distance from the point to a player's actor; the largest float without one.
float DistanceToPlayers(GameSystem& game, const Vector3& point)
{
    // Starting at the largest float means that with no player actors the distance is never below
    // the clearance, so the first spawn point stands.
    float nearest = FLT_MAX;
    for (int i = 0; i < game.GetPlayerCount(); ++i)
    {
        // An entry may have no actor, for instance while CreatePlayer is replacing it; such
        // entries are skipped.
        if (Entity* actor = game.GetPlayerEntry(i).mActor)
        {
            nearest = std::min(nearest, (actor->GetWorldTransform().GetTranslation() - point).Length());
        }
    }
    return nearest;
}
} // namespace

String ScriptInterface::NextActorName()
{
    // The name is read before the counter moves. At 99 the counter goes to (99 + 1) % 100 = 0, so
    // the 101st call answers "Smith" again: generated names are not unique.
    const char* name = kActorNames[gNextActorName];
    gNextActorName = (gNextActorName + 1) % 100;
    return String(name);
}

String ScriptInterface::NextSquadName()
{
    // Same scheme as NextActorName with its own counter: after "Zulu" at 25 comes "Alpha" again.
    const char* name = kSquadNames[gNextSquadName];
    gNextSquadName = (gNextSquadName + 1) % 26;
    return String(name);
}

// The order matters: spawn point and resource are both resolved before anything is made, so a bad
// name leaves the level untouched. The instance then gets its flags, joins the spawned objects, is
// named and receives MsgInit, and is moved to its spawn point last.
CoreObject* ScriptInterface::CreateActor(const String& name, const String& relation1, const String& resourceName,
                                         const String& aiName, const String& relation2, const String& relation3,
                                         const String& spawnPointName)
{
    ObjectDatabase* database = GetWorldDatabase();
    SpawnPoint* point = FindSpawnPoint(database, spawnPointName);
    if (point == nullptr || database == nullptr)
    {
        return nullptr;
    }
    uint32_t flags = 0;
    // The three relation texts are joined with blanks and parsed as one list of words, so it
    // doesn't matter which parameter carries which word, and an empty one just leaves extra
    // blanks.
    String relations;
    relations.Format("%s %s %s", relation1.GetText(), relation2.GetText(), relation3.GetText());
    (void)ParseRelationFlags(relations, flags);
    // Set after parsing, so the object counts as an actor whatever the script wrote.
    flags |= kEntityActor;

    // An unknown resource creates nothing: the script gets nil, not a half-made object.
    auto* resource = resourceName.GetLength() != 0
                         ? RttiCast<EntityResource>(database->FindObject(&EntityResource::StaticClassDescriptor,
                                                                         resourceName, String(), false))
                         : nullptr;
    if (resource == nullptr)
    {
        ReportUnder("ScriptInterface", "CreateActor: no entity resource \"%s\"", resourceName.GetText());
        return nullptr;
    }
    CoreObject* instance = resource->CreateInstance(database, false);
    if (instance == nullptr)
    {
        return nullptr;
    }
    auto* entity = RttiCast<Entity>(instance);
    if (entity != nullptr)
    {
        entity->SetFlags(flags);
    }
    AddSpawnedObject(instance);
    auto* actor = RttiCast<Actor>(instance);
    // A resource may yield something other than an Actor. It is still initialised and returned,
    // but gets neither the name nor the spawn point's position.
    if (actor == nullptr)
    {
        MsgInit init(nullptr, database);
        instance->SendMessage(init);
        return instance;
    }
    (void)actor->SetName(name.GetLength() != 0 ? name : NextActorName());
    // Sent after the flags and the name are set, so that whatever handles the message finds both
    // in place.
    MsgInit init(nullptr, database);
    actor->SendMessage(init);

    // Away from the players: a point closer than the clearance is drawn again, the fifth one kept whatever it is.
    Vector3 position = point->GetWorldTransform().GetTranslation();
    float nearest = DistanceToPlayers(*this, position);
    // The parsed flags choose the sides to draw for. An enemy sets both first and second; an actor
    // with none of these flags sets neither.
    const bool first = (flags & (SpawnPoint::kUcf | kEntityEnemy)) != 0;
    const bool second = (flags & (SpawnPoint::kDraskari | kEntityEnemy)) != 0;
    // With distances 3.0 at the script's point, then 4.0 and 6.0 at drawn ones, two draws are made
    // and the third point is used. If all stay below 5.0, the loop ends after drawn reaches 5,
    // with the last point kept.
    for (int drawn = 0; nearest < kPlayerClearance && drawn < kSpawnRedraws; ++drawn)
    {
        SpawnPoint* redrawn = FindSpawnPoint(database, FindRandomSpawnPoint(first, second));
        // A drawn name that finds no point keeps the point the actor has.
        if (redrawn == nullptr)
        {
            break;
        }
        // Point, position and distance must change together: the heading is read from the point
        // after the loop, the position from the variable.
        point = redrawn;
        position = point->GetWorldTransform().GetTranslation();
        nearest = DistanceToPlayers(*this, position);
    }
    // Upright, facing the point's heading.
    Quaternion rotation;
    // Only the heading is taken over, as a turn about the z axis, so a tilted spawn point doesn't
    // tilt the actor.
    rotation.FromAxisAngle(Vector3(0.0f, 0.0f, 1.0f), point->GetHeading());
    (void)actor->Teleport(position, rotation, true);
    // The AI named for an actor of the AI kind (asleep until woken) comes with the AI library.
    (void)aiName;
    return actor;
}

// Replaces whatever actor the entry had. If CreateActor fails, the old actor is already gone and
// the entry stays without one, so the script has to call again with valid names.
CoreObject* ScriptInterface::CreatePlayer(int32_t index, const String& name, const String& resource,
                                          const String& faction, const String& spawnPoint)
{
    GamePlayInfo* game = GetGamePlayInfo();
    PlayerEntry* entry = game != nullptr ? game->GetPlayer(index) : nullptr;
    if (entry == nullptr)
    {
        return nullptr;
    }
    // The counted reference keeps the old actor alive while the entry lets go of it, so that it
    // can still be removed from the database. Clearing the entry first also keeps the old actor
    // out of the distance check in CreateActor.
    if (Counted<Actor> previous = entry->mActor; previous.Get() != nullptr)
    {
        game->SetPlayerActor(index, nullptr, nullptr);
        RemoveFromDatabase(previous.Get());
    }
    else
    {
        game->SetPlayerActor(index, nullptr, nullptr);
    }
    // A joystick of -1 means no pad. Such a player is either an AI controlled on this machine or a
    // remote player, decided below.
    const bool local = entry->mJoystick != -1;
    String relation;
    String aiName;
    if (local)
    {
        relation = "Player ";
    }
    else if (game->IsLocalControlled(index) && entry->mControlType.EqualsNoCase("AI"))
    {
        relation = "AI ";
        aiName = entry->mName;
    }
    else
    {
        relation = "Player Remote ";
    }
    // The relation words end up in one text: for a pad player of faction F it is "Humanoid F
    // Player ".
    auto* actor =
        RttiCast<Actor>(CreateActor(name, String("Humanoid"), resource, aiName, faction, relation, spawnPoint));
    if (actor == nullptr)
    {
        return nullptr;
    }
    // Stays null for players without a pad; the entry is then linked to the actor alone.
    Counted<FirstPerson> view;
    if (local && GetWorldDatabase() != nullptr)
    {
        SendCreateCallback callback(nullptr);
        view.Reset(
            static_cast<FirstPerson*>(ClassRegistry::CreateObject(&FirstPerson::StaticClassDescriptor, callback)));
        if (view.Get() != nullptr)
        {
            GetWorldDatabase()->AddObject(view.Get());
        }
    }
    // Links actor and view to the entry before the view is initialised and the viewports are set
    // up.
    game->SetPlayerActor(index, actor, view.Get());
    // Fetched again after the entry was changed, so the statistics below come from its current
    // state.
    entry = game->GetPlayer(index);
    if (local && view.Get() != nullptr)
    {
        // Adds to the flags CreateActor gave; assigning the bit alone would lose the faction and
        // actor bits.
        actor->SetFlags(actor->GetFlags() | kEntityLocalPlayer);
        (void)view->SetName(actor->GetName());
        view->SetOwner(actor);
        MsgInit init(nullptr, GetWorldDatabase());
        view->SendMessage(init);
        // The actor was initialised in CreateActor before it had the local-player flag or a view.
        // Its mover is therefore dropped and made anew here, once both are in place.
        actor->ReleaseMover();
        actor->EnsureMover();
        SetupPlayerViewports();
    }
    ActorStatistics* statistics = entry->mStatistics.Get();
    // Set even when null; the link back from the statistics is made only when there are some.
    actor->SetStatistics(statistics);
    if (statistics != nullptr)
    {
        statistics->SetOwner(actor);
    }
    return actor;
}

void ScriptInterface::Teleport(CoreObject* object, const String& spawnPoint)
{
    auto* actor = RttiCast<Actor>(object);
    if (actor == nullptr)
    {
        return;
    }
    // A first-person view's own teleport comes with the view's placement; the actor is moved.
    actor->TeleportToSpawnPoint(spawnPoint);
}

void ScriptInterface::AddBuddyToPlayer(CoreObject* player, CoreObject* buddy)
{
    auto* buddyActor = RttiCast<Actor>(buddy);
    // Buddies are kept by the first-person view, so a player without one, such as a remote player,
    // can't be given any.
    FirstPerson* view = player != nullptr ? FirstPerson::FindForActor(player) : nullptr;
    if (buddyActor == nullptr || view == nullptr)
    {
        return;
    }
    // Adding the same buddy twice leaves the list unchanged.
    for (Actor* known : view->GetBuddies())
    {
        if (known == buddyActor)
        {
            return;
        }
    }
    (void)view->AddBuddy(buddyActor);
}

CoreObject* ScriptInterface::CreateSquad(const String& name, const String& resourceName, const String& formation)
{
    ObjectDatabase* database = GetWorldDatabase();
    if (database == nullptr || resourceName.GetLength() == 0)
    {
        return nullptr;
    }
    // The squad classes are the AI library's: its resource is found by its class name.
    auto* resource =
        RttiCast<Resource>(database->FindObject(&Resource::StaticClassDescriptor, resourceName, String(), false));
    // The lookup accepts any Resource, so this test is what turns away an entity resource that
    // happens to bear the given name. Classes derived from the squad resource pass.
    if (resource == nullptr || !resource->GetClassDescriptor()->IsKindOfName(kSquadResourceClassName))
    {
        return nullptr;
    }
    // A squad lives outside the level's database: whoever asked for it holds it.
    CoreObject* squad = resource->CreateInstance(database, false);
    if (squad == nullptr)
    {
        return nullptr;
    }
    (void)squad->SetName(name.GetLength() != 0 ? name : NextSquadName());
    // Runs after naming, so the installed function sees the squad's final name.
    if (gSquadFormationFunction != nullptr)
    {
        gSquadFormationFunction(squad, formation);
    }
    return squad;
}

// Answers the function that was installed before, so a caller can put it back later; passing null
// uninstalls.
ScriptInterface::SquadFormationFunction ScriptInterface::SetSquadFormationFunction(SquadFormationFunction function)
{
    SquadFormationFunction previous = gSquadFormationFunction;
    gSquadFormationFunction = function;
    return previous;
}

namespace
{

// A mover of the class in the level's database, named after its path and set on it; made without a path (with a
// report) when the level has no PathInstance of the name, since the script may give it one.
ObjectOnSplineMover* MakeSplineMover(ObjectDatabase* world, ClassDescriptor* descriptor, const String& path,
                                     const char* function)
{
    // Checked first because both the path lookup and the creation callback need the level's
    // database.
    if (world == nullptr)
    {
        ReportUnder("ScriptInterface", "%s: there is no level to put a mover into", function);
        return nullptr;
    }
    auto* instance = RttiCast<PathInstance>(
        path.GetLength() != 0 ? world->FindObject(&PathInstance::StaticClassDescriptor, path, String(), false)
                              : nullptr);
    if (instance == nullptr)
    {
        ReportUnder("ScriptInterface", "PathInstance '%s' not found !", path.GetText());
    }
    // The callback ties the new mover to the level's database as it is created, unlike a squad,
    // which is kept outside it.
    AddToDatabaseInitCallback add(world);
    auto* mover = RttiCast<ObjectOnSplineMover>(ClassRegistry::CreateObject(descriptor, add));
    if (mover == nullptr)
    {
        return nullptr;
    }
    (void)mover->SetName(path);
    // The path may be null here when the name was not found; the mover still carries the requested
    // name.
    mover->SetPath(instance);
    return mover;
}

} // namespace

// Differs from the wheeled-vehicle function below only in the class made and the name used in
// reports.
CoreObject* ScriptInterface::CreateSplineMover(const String& path)
{
    return MakeSplineMover(GetWorldDatabase(), &ObjectOnSplineMover::StaticClassDescriptor, path, "CreateSplineMover");
}

CoreObject* ScriptInterface::CreateWheeledVehicleSplineMover(const String& path)
{
    return MakeSplineMover(GetWorldDatabase(), &WheeledVehicleSplineMover::StaticClassDescriptor, path,
                           "CreateWheeledVehicleSplineMover");
}
