#include "Zelk_Platform/AutoreleasePool.h"

namespace Zelk
{

NativeAutoreleasePool* open_autorelease_pool()
{
    static NativeAutoreleasePool pool;
    return &pool;
}

void close_autorelease_pool(NativeAutoreleasePool*& pool) noexcept
{
    pool = nullptr;
}

} // namespace Zelk
