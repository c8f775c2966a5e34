// Memory pool opened around each unit of work; nothing is autoreleased on this platform, so
// the pool is a stand-in that holds nothing.
#pragma once

namespace Zelk
{

struct AutoreleasePool
{
};

AutoreleasePool* open_autorelease_pool();
// Releases the pool and clears the slot. Never throws.
void close_autorelease_pool(AutoreleasePool*& pool) noexcept;

// A pool open for the scope's life, closed also when the scope is left by an exception.
class AutoreleasePoolScope
{
public:
    AutoreleasePoolScope() : m_pool(open_autorelease_pool()) {}
    ~AutoreleasePoolScope() { close_autorelease_pool(m_pool); }
    AutoreleasePoolScope(const AutoreleasePoolScope&) = delete;
    AutoreleasePoolScope& operator=(const AutoreleasePoolScope&) = delete;

private:
    AutoreleasePool* m_pool;
};

} // namespace Zelk
