#pragma once

#include "core/object/MsgBase.h"

// The two cache messages: MsgPrecache asks a resource to bring the data it draws with into memory ahead of use,
// MsgFreeCache lets it drop that data again. They carry nothing of their own; no engine code builds them itself, they
// reach their handlers (textures and animated textures) only through dispatch by message class.

class MsgPrecache : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgPrecache)

public:
    MsgPrecache() = default;
    using MsgBase::MsgBase;
};

class MsgFreeCache : public MsgBase
{
    DROVMARK_DECLARE_CLASS(MsgFreeCache)

public:
    MsgFreeCache() = default;
    using MsgBase::MsgBase;
};
