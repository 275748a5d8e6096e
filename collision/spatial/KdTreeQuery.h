#pragma once

#include "base/system/Assert.h"
#include "collision/spatial/KdTreeResultBuffer.h"

// Holders that a caller makes on its own stack to run a kd-tree query and read the results straight from the query's
// buffer, without a list of its own: KdTreeQuery for KdTree::QueryVisitor, KdTreeSegmentQuery for
// KdTree::QuerySegment. Each takes its result buffer from the scratchpad stack when made and gives it back when
// destroyed; holders that live at the same time are destroyed in the reverse order of their making. Every result is
// kept, however many there are.
class KdTreeQuery : public KdTreeResultBuffer
{
public:
    KdTreeQuery() : KdTreeResultBuffer(nullptr) {}

    int GetCount() const { return GetResultCount(); }
    KdTreeObject* GetObject(int index) const
    {
        DROVMARK_ASSERT(index >= 0 && index < GetResultCount());
        return GetResult(index);
    }
};

class KdTreeSegmentQuery : public KdTreeQuery
{
};
