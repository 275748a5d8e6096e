#pragma once

#include "base/containers/RttiNode.h"

#include <cstdint>

class KdTreeNode;

// The part that an object kept in a kd-tree embeds: the tree node whose record list holds it, and the clip state the
// collecting queries leave on it. Collidable objects carry it after their collision interface. The tree itself
// belongs to the collision layer.
class KdTreeObject
{
    DROVMARK_DECLARE_TYPE_RECORD(KdTreeObject)

public:
    KdTreeObject() = default;
    KdTreeObject(const KdTreeObject&) = default;
    KdTreeObject& operator=(const KdTreeObject&) = default;
    virtual ~KdTreeObject();

    KdTreeNode* mNode = nullptr;
    uint32_t mClipState = 0;
};
