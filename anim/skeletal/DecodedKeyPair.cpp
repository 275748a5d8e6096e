/*
 * Samples a key-track record through a cache of one key pair. A call first selects the keys at its
 * time, decodes only when the cached pair differs, and then interpolates with the new fraction.
 * The cached values mean nothing until Keep has run for the current record.
 */
#include "anim/skeletal/DecodedKeyPair.h"

bool DecodedKeyPair::SelectKeys(const uint8_t* record, bool floatChannel, float t, KeyPair& keys)
{
    if (record != mRecord)
    {
        mRecord = record;
        mHeader = KeyTrack::ReadHeader(record);
        // Key numbers repeat from record to record, so the kept pair and the stream headers must
        // both go with the old record.
        mDecoded = false;
        mStreams.mRead = false;
    }
    if (mHeader.IsFloatChannel() != floatChannel)
    {
        return false;
    }
    const uint8_t* cursor = record + mHeader.mDataOffset;
    if (!KeyTrack::SelectKeys(mHeader, cursor, t, keys))
    {
        return false;
    }
    mChannels = cursor;
    return true;
}

void DecodedKeyPair::Keep(const KeyPair& keys)
{
    mDecoded = true;
    mFirst = keys.mFirst;
    mSecond = keys.mSecond;
}

void DecodedKeyPair::SampleTransform(const uint8_t* record, float t, Quaternion* rotation, Vector3* translation,
                                     Vector3* scale)
{
    KeyPair keys;
    if (!SelectKeys(record, false, t, keys))
    {
        return;
    }
    if (!Holds(keys))
    {
        // Neighbouring pairs share a key: moving from keys 3 and 4 to 4 and 5 lets a stream reuse
        // key 4.
        KeyPair held;
        held.mFirst = mFirst;
        held.mSecond = mSecond;
        KeyTrack::DecodeTransformKeys(mHeader, mChannels, keys, mDecoded ? &held : nullptr, mValues, mStreams);
        Keep(keys);
    }
    KeyTrack::SampleTransformKeys(mValues, keys.mFraction, rotation, translation, scale);
}

void DecodedKeyPair::SampleFloat(const uint8_t* record, float t, float* value)
{
    KeyPair keys;
    if (!SelectKeys(record, true, t, keys))
    {
        return;
    }
    if (!Holds(keys))
    {
        KeyTrack::DecodeFloatKeys(mHeader, mChannels, keys, mValues);
        Keep(keys);
    }
    KeyTrack::SampleFloatKeys(mValues, keys.mFraction, value);
}
