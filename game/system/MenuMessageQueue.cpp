/*
 * Keeps one counted reference to the current queue object and lends it out as a bare pointer.
 */
#include "game/system/MenuMessageQueue.h"

#include "base/containers/Counted.h"
#include "core/object/CoreObject.h"

namespace
{
Counted<CoreObject> gMenuMessageQueue;
} // namespace

CoreObject* GetMenuMessageQueue()
{
    return gMenuMessageQueue.Get();
}

void SetMenuMessageQueue(CoreObject* queue)
{
    gMenuMessageQueue.Reset(queue);
}
