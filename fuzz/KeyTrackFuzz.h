#pragma once

#include <cstddef>
#include <cstdint>

// The key-track half of anim_fuzzer: the input is a keyed animation's track data (count, byte size, records) as files
// hold it. Whatever the bytes, the resource either refuses them or keeps records that lie wholly inside what it
// copied; every kept record then samples at times taken from the input into a pose of every channel kind, through an
// instance, without reading or writing outside the records and the pose.
int FuzzKeyTracks(const uint8_t* data, size_t size);
