#pragma once

#include "anim/skeletal/KeyTrack.h"

#include <cstdint>

// The two keys of one key-track record around the last sample time, decoded and kept, so that a later sample between
// the same two keys decodes nothing: it selects its keys from the time table and interpolates what is kept (the
// slerp's arc included). When the record or the pair of keys differs from the kept ones (a seek backward, a loop's
// wrap, the next pair, another record) they are decoded again, so every sample gives the bits a fresh decode gives:
// KeyTrack::SampleTransform and SampleFloat are a fresh DecodedKeyPair.
//
// It keeps a pointer to the record, never its bytes: Reset it whenever the bytes behind that pointer may have changed
// (the owner's tracks loaded again, streamed out or moved). One belongs to each track of each animation instance, not
// to the resource, since many instances sample one resource's records at different times. Records must have passed
// KeyTrack::Measure. Allocates nothing. Main thread only.
class DecodedKeyPair
{
public:
    void Reset() { mRecord = nullptr; }

    // As KeyTrack::SampleTransform and KeyTrack::SampleFloat.
    void SampleTransform(const uint8_t* record, float t, Quaternion* rotation, Vector3* translation, Vector3* scale);
    void SampleFloat(const uint8_t* record, float t, float* value);

private:
    // The settled keys at time t, after the record's header (read again only for another record); false when the
    // record is not of the kind asked for or selects none.
    bool SelectKeys(const uint8_t* record, bool floatChannel, float t, KeyPair& keys);
    // Whether the values kept are those of these keys.
    bool Holds(const KeyPair& keys) const { return mDecoded && keys.mFirst == mFirst && keys.mSecond == mSecond; }
    void Keep(const KeyPair& keys);

    const uint8_t* mRecord = nullptr;
    KeyTrackHeader mHeader;
    // Where the channels start, past the time table.
    const uint8_t* mChannels = nullptr;
    bool mDecoded = false;
    int mFirst = 0;
    int mSecond = 0;
    KeyPairValues mValues;
    KeyTrackStreams mStreams;
};
