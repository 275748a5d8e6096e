#include "render/core/DirectKickModules.h"

#include "host/gs/Vu1.h"
#include "render/core/Vu1Memory.h"
#include "render/core/VuModuleId.h"

#include <algorithm>

namespace
{
// The packet's count quadword at TOPS + 0x0B5 (its x word: the packet's quadwords rounded up to four), the packet
// after it. An output buffer takes at most 180 quadwords copied in fours.
constexpr uint32_t kKickCount = kVu1Components;
constexpr uint32_t kKickPacket = kVu1Components + 1;
constexpr uint32_t kKickMaxQwords = kVu1OutputBufferQwords / 4 * 4;

void InitDirect(Vu1& vu)
{
    uint32_t tops = vu.GetTop();
    vu.SetVi(kVuRegTops, tops);
    vu.SetVi(kVuRegParameters, tops + kVu1Parameters);
}

void DirectKickToGs(Vu1& vu)
{
    uint32_t tops = vu.GetTop();
    vu.SetVi(kVuRegTops, tops);
    uint32_t base = vu.Data(kVu1OutputBaseWordAddress).w[3] & kVu1HalfQwords;
    uint32_t count = std::min(vu.Data(tops + kKickCount).w[0], kKickMaxQwords);
    for (uint32_t i = 0; i < count; ++i)
    {
        vu.Data(base + i) = vu.Data(tops + kKickPacket + i);
    }
    vu.Xgkick(base);
    vu.Data(kVu1OutputBaseWordAddress).w[3] = (base + kVu1HalfQwords) & kVu1HalfQwords;
}
} // namespace

void RegisterDirectKickModuleRoutines()
{
    Vu1::RegisterHostCall(VuModuleHostCall(VuModuleId::InitDirect), InitDirect);
    Vu1::RegisterHostCall(VuModuleHostCall(VuModuleId::DirectKickToGs), DirectKickToGs);
}
