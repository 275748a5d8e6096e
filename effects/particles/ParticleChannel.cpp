/*
 * Allocates the channel type that matches an index; the caller owns the result and must delete it.
 */
#include "effects/particles/ParticleChannel.h"

ParticleChannel* ParticleChannel::Create(int index)
{
    switch (index)
    {
        case kLife:
            return new LifeChannel();
        case kPosition:
            return new PositionChannel();
        case kVelocity:
            return new VelocityChannel();
        case kAngle:
            return new AngleChannel();
        case kSize:
            return new SizeChannel();
        case kColor:
            return new ColorChannel();
        default:
            return nullptr;
    }
}

// Must accept exactly the indices that the switch in Create handles, or a promised channel would
// come back null.
bool ParticleChannel::HasElementKind(int index)
{
    return index == kLife || index == kPosition || index == kVelocity || index == kAngle || index == kSize ||
           index == kColor;
}
