#include "Zelk_Platform/AutoreleasePool.h"

namespace Zelk
{

AutoreleasePool* open_autorelease_pool()
{
    static AutoreleasePool pool;
    return &pool;
}

void close_autorelease_pool(AutoreleasePool*& pool) noexcept
{
    pool = nullptr;
}

} // namespace Zelk
