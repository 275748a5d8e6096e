/*
 * Builds triangle-list indices from fans, appending to what the list already holds.
 */
#include "render/vertex/UtilIndexArray.h"

constinit RttiNode UtilIndexArray::StaticRttiNode("UtilIndexArray", int32_t(sizeof(UtilIndexArray)), false,
                                                  &RttiNode::EmptyLazyInit);

void UtilIndexArray::AppendFan(int32_t vertexCount, uint16_t base, bool reverse)
{
    // Five vertices at base 10 give 10 11 12, 10 12 13 and 10 13 14.
    for (int32_t i = 0; i + 2 < vertexCount; ++i)
    {
        uint16_t near = uint16_t(base + 1 + i);
        uint16_t far = uint16_t(base + 2 + i);
        mIndices.Add(base);
        mIndices.Add(reverse ? far : near);
        mIndices.Add(reverse ? near : far);
    }
}
