#pragma once

#include <cstdint>

class CheckpointStream;
struct AIObjectRef;

// The checkpoint forms the AI's records share. A reference is the 32-bit id of the object it names (0 when it names
// none) and reads back as that object's own reference; the stream may have been spoilt, so an id of an object that
// is no entity fails the stream ("Corrupt save game") instead of being taken as one. A region that names no waypoint
// is written in its full form: waypoint 65535, range 0 and no areas.

void WriteAIObjectRef(CheckpointStream& stream, const AIObjectRef& object);
// False, with the stream failed, for an id of anything but an entity; the reference is set only on success.
bool ReadAIObjectRef(CheckpointStream& stream, AIObjectRef& object);

void WriteNoRegion(CheckpointStream& stream);
// Reads a region's form and passes over its areas (at most 255, else the stream fails).
bool SkipRegion(CheckpointStream& stream);

// The plain values, little-endian as the stream keeps them.
void WriteInt(CheckpointStream& stream, int32_t value);
void WriteFloat(CheckpointStream& stream, float value);
bool ReadInt(CheckpointStream& stream, int32_t& value);
bool ReadFloat(CheckpointStream& stream, float& value);
