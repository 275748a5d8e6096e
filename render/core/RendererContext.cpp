/*
 * Holds the single renderer context and hands out a reference to it.
 */
#include "render/core/RendererContext.h"

namespace
{
constinit RendererContext gContext;
} // namespace

RendererContext& GetRendererContext()
{
    return gContext;
}
