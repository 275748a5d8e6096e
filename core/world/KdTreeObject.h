#pragma once

#include "base/containers/RttiNode.h"

#include <cstdint>

class KdTreeNode;

// The part that an object kept in a kd-tree embeds: the tree node whose record list holds it, and the clip state the
// collecting queries leave on it. Collidable objects carry it after their collision interface. The tree itself
// belongs to the collision layer; the node reference is its only link from the object to the tree.
class KdTreeObject
{
    DROVMARK_DECLARE_TYPE_RECORD(KdTreeObject)

public:
    // Clip states: the object lies in a tree region wholly inside the query volume (no clipping needed), or its own
    // box was tested against the query shape.
    static constexpr uint32_t kClipNone = 0;
    static constexpr uint32_t kClipTested = 2;

    KdTreeObject() = default;
    KdTreeObject(const KdTreeObject&) = default;
    KdTreeObject& operator=(const KdTreeObject&) = default;
    virtual ~KdTreeObject();

    // The node, without the two low bits of the reference, which are not part of it.
    KdTreeNode* GetNode() const
    {
        return reinterpret_cast<KdTreeNode*>(reinterpret_cast<uintptr_t>(mNode) & ~uintptr_t(3));
    }

    KdTreeNode* mNode = nullptr;
    uint32_t mClipState = 0;
};
