// Shared values (metadata) that components publish and read while sampling: the declarations that the
// sample-flow graph collects and the stack of dependency states handed down every sampling call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <tuple>

namespace PVNLib
{

class SamplableComponent;

enum MetadataDeclarationKind : uint32_t
{
    METADATA_PROVIDES = 1,
    METADATA_REQUIRES = 2,
};

struct MetadataDeclaration
{
    const SamplableComponent* component = nullptr;
    uint32_t index = 0;
    uint64_t key = 0;
    uint32_t kind = 0;
    uint64_t size = 0;

    // Ordered by component address, index and kind.
    bool operator<(const MetadataDeclaration& other) const
    {
        return std::tie(component, index, kind) < std::tie(other.component, other.index, other.kind);
    }
};

using MetadataDeclarationSet = std::set<MetadataDeclaration>;

// One dependency state: a shared value published under a key; the entry does not own the bytes.
struct MetadataEntry
{
    uint64_t key;
    const void* value;
    uint64_t size;
};

constexpr std::size_t METADATA_STACK_SIZE = 32;

// Fixed array of dependency states, filled from the front; a key of 0 ends it. Handed down every
// sampling call by pointer; a null pointer stands for an empty stack. Every reader and writer stops at the
// first free entry, so what lies after it is never read.
struct MetadataStack
{
    MetadataEntry entries[METADATA_STACK_SIZE];

    // Every entry free.
    MetadataStack() : entries{} {}

    // A copy of `from`, every entry free when it is null.
    explicit MetadataStack(const MetadataStack* from) : entries{}
    {
        if (from != nullptr)
            std::copy(std::begin(from->entries), std::end(from->entries), std::begin(entries));
    }
};

// The value of the entry with the key, scanning from the front up to the first free entry; null when the
// key is absent or its entry has no value.
inline const void* find_metadata(const MetadataStack& stack, uint64_t key)
{
    for (const MetadataEntry& entry : stack.entries)
    {
        if (entry.key == 0)
            return nullptr;
        if (entry.key == key)
            return entry.value;
    }
    return nullptr;
}

// Points the entry of the key at a new value; RuntimeError "Cannot replace metadata due to the missing
// key." when the key is absent.
void replace_metadata(MetadataStack& stack, uint64_t key, const void* value);

} // namespace PVNLib
