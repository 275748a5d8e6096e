#pragma once

class ClassDescriptor;
class String;

// The class a resource names from the level's files, registered as the prefix followed by the name ("AIGoal" and
// "Patrol"): taken only when it can be made and derives from the base. Null for a name that names no class (quietly)
// and, with a report naming the owner ("the behaviour 'Soldier'"), for a class that is abstract, cannot be made or is
// of another family; a base that is not registered (null) takes no class at all.
ClassDescriptor* ResolveAIClass(const char* ownerKind, const String& ownerName, const char* prefix, const String& name,
                                const ClassDescriptor* base);
