// Memory pool opened around each unit of work; nothing is autoreleased on this platform, so
// the pool is a stand-in that holds nothing.
#pragma once

namespace Zelk {

struct AutoreleasePool
{
};

AutoreleasePool* open_autorelease_pool();
// Releases the pool and clears the slot. Never throws.
void close_autorelease_pool(AutoreleasePool*& pool) noexcept;

}  // namespace Zelk
