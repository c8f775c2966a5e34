// Memory pool opened around each unit of work; nothing is autoreleased on this platform, so the native pool
// is a stand-in that holds nothing.
#pragma once

namespace Zelk
{

struct NativeAutoreleasePool
{
};

NativeAutoreleasePool* open_autorelease_pool();
// Releases the pool and clears the slot. Never throws.
void close_autorelease_pool(NativeAutoreleasePool*& pool) noexcept;

// Holds one pool: construction opens it, destruction releases it (also when the scope is left by an
// exception), and renew releases it and opens a new one in its place.
class AutoreleasePool
{
public:
    AutoreleasePool() : m_pool(open_autorelease_pool()) {}
    ~AutoreleasePool() { close_autorelease_pool(m_pool); }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void renew()
    {
        close_autorelease_pool(m_pool);
        m_pool = open_autorelease_pool();
    }

private:
    NativeAutoreleasePool* m_pool;
};

} // namespace Zelk
