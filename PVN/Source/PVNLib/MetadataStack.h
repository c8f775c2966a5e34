// Declarations of shared values (metadata) that components publish and read while sampling.
#pragma once

#include <cstdint>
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

} // namespace PVNLib
