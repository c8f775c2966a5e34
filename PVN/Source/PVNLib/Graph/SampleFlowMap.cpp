#include "PVNLib/Graph/SampleFlowMap.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <vector>

namespace PVNLib
{

namespace
{

// Metadata index of the loops' iteration entries.
constexpr uint32_t LOOP_METADATA_INDEX = 1;
// Indices of the pixel column and row entries of the render loops.
constexpr uint32_t PIXEL_X_INDEX = 2;
constexpr uint32_t PIXEL_Y_INDEX = 3;


void count_keys(const SampleFlowMapVertexData& consumer, SampleFlowMapVertexData& source, const ConnectionPoint* point)
{
    const uint64_t weight = (point != nullptr && point->has_perks(POINT_PERK_DOUBLE_WEIGHT)) ? 2 : 1;
    if (point != nullptr && point->has_perks(POINT_PERK_OWN_KEY))
        source.m_key_counts[reinterpret_cast<uintptr_t>(point)] += weight;
    if (point != nullptr && !point->has_perks(POINT_PERK_FORWARDS_KEYS))
        return;
    const bool mixes = point != nullptr && point->has_perks(POINT_PERK_MIXES_KEY);
    for (const auto& entry : consumer.m_key_counts)
        source.m_key_counts[mixes ? mix_sample_key(entry.first, point) : entry.first] += weight;
}

} // namespace

SampleFlowMapVertexData::SampleFlowMapVertexData(SamplableComponent& component) : m_component(&component)
{
    const SamplableComponent* owner = SampleFlowMap::get_pixel_metadata_owner();
    for (uint32_t index : {PIXEL_X_INDEX, PIXEL_Y_INDEX})
        m_provided.insert(
            MetadataDeclaration{owner, index, SampleFlowMap::get_metadata_key(owner, index), METADATA_PROVIDES, 4});
    component.collect_shared_values(m_provided, m_required);
}

const SamplableComponent* SampleFlowMap::get_pixel_metadata_owner()
{
    // The owner value under which the render passes push the pixel coordinates; never a component's address.
    return reinterpret_cast<const SamplableComponent*>(static_cast<uintptr_t>(PIXEL_METADATA_OWNER));
}

uint64_t SampleFlowMap::get_metadata_key(const void* owner, uint32_t index)
{
    return make_shared_value_key(reinterpret_cast<uintptr_t>(owner), index);
}

void SampleFlowMap::compute()
{
    const std::vector<Vertex*> order = get_topological_order();

    // Upwards: what a source requires, its consumers require too; depth grows by one per flow.
    for (Vertex* vertex : order)
        for (const Edge& consumer : vertex->targets)
        {
            SampleFlowMapVertexData& target = consumer.first->data;
            target.m_required.insert(vertex->data.m_required.begin(), vertex->data.m_required.end());
            target.m_depth = std::max(target.m_depth, vertex->data.m_depth + 1);
        }

    // Downwards: provided metadata reaches every source; sample keys are counted within the time budget.
    const double start = Zelk::OS::get_time();
    bool stopped = false;
    std::size_t stop_index = 0;
    for (std::size_t index = order.size(); index-- > 0;)
    {
        Vertex* vertex = order[index];
        for (const Edge& source : vertex->sources)
        {
            if (!stopped && Zelk::OS::get_time() - start > m_time_budget)
            {
                stopped = true;
                stop_index = index;
            }
            if (!stopped)
            {
                if (vertex->data.m_key_counts.empty())
                    vertex->data.m_key_counts[0] = 1;
                count_keys(vertex->data, source.first->data, source.second);
            }
            source.first->data.m_provided.insert(vertex->data.m_provided.begin(), vertex->data.m_provided.end());
        }
    }
    if (stopped)
        for (std::size_t index = order.size(); index-- > stop_index;)
            order[index]->data.m_key_counts.clear();

    for (Vertex* vertex : order)
    {
        SampleFlowMapVertexData& data = vertex->data;
        data.m_pass_through.clear();
        for (const MetadataDeclaration& provided : data.m_provided)
        {
            if (provided.component == data.m_component)
                continue;
            const bool required = std::any_of(
                data.m_required.begin(), data.m_required.end(), [&provided](const MetadataDeclaration& declaration) {
                    return declaration.component == provided.component && declaration.index == provided.index;
                });
            if (required)
                data.m_pass_through.insert(provided);
        }
    }
}

uint32_t SampleFlowMap::count_loop_pass_through(const SamplableComponent* component)
{
    const SampleFlowMapVertexData& data = get_vertex_data(component);
    return static_cast<uint32_t>(
        std::count_if(data.m_pass_through.begin(), data.m_pass_through.end(),
                      [](const MetadataDeclaration& declaration) { return declaration.index == LOOP_METADATA_INDEX; }));
}

std::set<uint64_t> SampleFlowMap::get_pass_through_keys(const SamplableComponent* component)
{
    std::set<uint64_t> keys;
    for (const MetadataDeclaration& declaration : get_vertex_data(component).m_pass_through)
        keys.insert(declaration.key);
    return keys;
}

uint64_t SampleFlowMap::get_pass_through_size(const SamplableComponent* component)
{
    uint64_t size = 0;
    for (const MetadataDeclaration& declaration : get_vertex_data(component).m_pass_through)
        size += declaration.size;
    return size;
}

const MetadataDeclarationSet& SampleFlowMap::get_required_declarations(const SamplableComponent* component)
{
    return get_vertex_data(component).m_required;
}

const std::map<uint64_t, uint64_t>& SampleFlowMap::get_key_counts(const SamplableComponent* component)
{
    return get_vertex_data(component).m_key_counts;
}

uint64_t SampleFlowMap::get_depth(const SamplableComponent* component)
{
    return get_vertex_data(component).m_depth;
}

std::set<uint32_t> SampleFlowMap::get_read_indices(const SamplableComponent* component)
{
    std::set<uint32_t> indices;
    for (const MetadataDeclaration& declaration : get_vertex_data(component).m_required)
        if (declaration.component == component && declaration.kind == METADATA_REQUIRES)
            indices.insert(declaration.index);
    return indices;
}

SamplableComponent::SampleFlowValues SampleFlowMap::get_flow_values(const SamplableComponent* component)
{
    SamplableComponent::SampleFlowValues values;
    values.loop_pass_through_count = static_cast<int32_t>(count_loop_pass_through(component));
    values.pass_through_keys = get_pass_through_keys(component);
    values.pass_through_size = get_pass_through_size(component);
    values.key_counts = get_key_counts(component);
    values.depth = get_depth(component);
    values.read_indices = get_read_indices(component);
    return values;
}

uint64_t sample_key_for_cache_type(int32_t type)
{
    if (type == 0)
        return 0;
    if (type == 1)
        return ~uint64_t(0);
    throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected sample cache type value %d.", type));
}

} // namespace PVNLib
