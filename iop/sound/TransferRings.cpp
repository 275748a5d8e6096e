/*
 * Two byte-wide indexes per ring wrap from 255 to 0 by themselves. Add fills the slot at the write
 * index, Take steps the read index, and the busy bit outlives the take until Release clears it.
 */
#include "iop/sound/TransferRings.h"

void TransferRings::Clear()
{
    mA = {};
    mB = {};
}

bool TransferRings::Add(const TransferRequest& request)
{
    Ring& ring = InRingA(request.control) ? mA : mB;
    // One slot stays unused so that equal indexes can mean empty: with read 0 and write 255 the
    // sum wraps to 0, so 255 waiting requests fill the ring. A busy slot found otherwise was taken
    // but not yet released.
    if (uint8_t(ring.write + 1) == ring.read || (ring.slots[ring.write].control & kTransferBusy) != 0)
    {
        return false;
    }
    TransferRequest& slot = ring.slots[ring.write];
    slot = request;
    slot.control |= kTransferBusy;
    slot.cancelled = 0;
    ++ring.write;
    return true;
}

void TransferRings::CancelIn(Ring& ring, uint32_t tag)
{
    for (uint32_t i = 0; i < kSlots; ++i)
    {
        TransferRequest& slot = ring.slots[i];
        if ((slot.control & kTransferBusy) == 0 || slot.tag != tag)
        {
            continue;
        }
        // Waiting between the read and the write index: it simply is never taken. Otherwise the pipeline has it.
        bool waiting = uint8_t(i - ring.read) < uint8_t(ring.write - ring.read);
        // Without its kind the tag matches no later cancel.
        slot.tag &= ~kTagKindMask;
        if (waiting)
        {
            slot.control &= ~kTransferBusy;
        }
        else
        {
            slot.cancelled = 1;
        }
    }
}

void TransferRings::Cancel(uint32_t tag)
{
    // A request without completion cannot be named.
    if ((tag & kTagKindMask) == 0)
    {
        return;
    }
    bool streamTag = (tag & kTagKindMask) == kTagClearByte;
    CancelIn(streamTag ? mA : mB, tag);
}

TransferRequest* TransferRings::TakeFrom(Ring& ring)
{
    for (uint32_t looked = 0; looked < kSlots && ring.read != ring.write; ++looked)
    {
        TransferRequest& slot = ring.slots[ring.read++];
        if ((slot.control & kTransferBusy) != 0)
        {
            return &slot;
        }
    }
    return nullptr;
}

TransferRequest* TransferRings::Take()
{
    TransferRequest* request = TakeFrom(mA);
    return request ? request : TakeFrom(mB);
}

bool TransferRings::IsEmpty() const
{
    // A cancelled slot still counts here until Take has stepped past it.
    return mA.read == mA.write && mB.read == mB.write;
}
