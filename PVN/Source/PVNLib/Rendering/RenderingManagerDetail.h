// Helpers shared by the source files of the rendering manager.
#pragma once

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"

#include <cstdint>

namespace PVNLib::RenderingManagerDetail
{

using QueueItem = RenderingStorage::QueueItem;
using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;

inline const void* address(const void* pointer)
{
    return pointer;
}

// The reference to a parked item that its loading request carries: the address of the storage's waiting copy.
inline uint64_t item_reference(const QueueItem* parked)
{
    return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(parked));
}

// The waiting item a loading answer refers to, or null when no waiting item has that address. The address is
// compared before anything is read through it.
inline const QueueItem* find_parked_item(const RenderingStorage& storage, uint64_t reference)
{
    for (const QueueItem& waiting : storage.get_waiting_for_images())
        if (item_reference(&waiting) == reference)
            return &waiting;
    return nullptr;
}

// Raises a counter for the length of a scope.
class DepthScope
{
public:
    explicit DepthScope(uint32_t& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    uint32_t& m_depth;
};

template <class E>
MethodEventHandler<E, RenderingManager> handler(bool (RenderingManager::*method)(Environment&, const E&),
                                                RenderingManager* manager)
{
    return MethodEventHandler<E, RenderingManager>(method, manager);
}

template <class E>
void remove_if_present(Environment& environment, const MethodEventHandler<E, RenderingManager>& event_handler)
{
    if (environment.has_handler(event_handler))
        environment.remove_handler(event_handler);
}

} // namespace PVNLib::RenderingManagerDetail
