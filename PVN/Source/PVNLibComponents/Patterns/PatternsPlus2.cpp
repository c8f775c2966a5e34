#include "PVNLibComponents/Patterns/PatternsPlus2.h"
#include "PVNLibComponents/Patterns/PatternsPlusComponent.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/Renderer.h"

namespace PVNLib
{

PatternsPlus2::PatternsPlus2(ComponentManager* manager, const ComponentCreateParams& params,
                             const ComponentInterfaceDescription& description)
    : MapEngine(manager, params, description)
{
    construct([&] { m_core.bind(get_interface(), params.get_defaults()); });
}

PatternsPlus2::~PatternsPlus2()
{
    prepare_destruction();
}

void PatternsPlus2::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    MapEngine::get_properties(properties, interface_id);
    PatternMasterCore::append_properties(*this, properties, interface_id);
}

Property PatternsPlus2::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (std::optional<Property> property = PatternMasterCore::make_property(name, interface_id, get_name()))
        return *property;
    return MapEngine::get_property(name, interface_id);
}

Perks PatternsPlus2::get_own_perks() const
{
    return PatternMasterCore::own_perks();
}

bool PatternsPlus2::can_be_master_for(const RenderableComponent* slave) const
{
    return PatternMasterCore::accepts(slave);
}

void PatternsPlus2::collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet&) const
{
    PatternMasterCore::declare(*this, provided);
}

void PatternsPlus2::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    m_core.update_publication(*this);
    if (!is_changed())
        return;
    m_core.read_pass(get_interface(), randomize(input(L"Variation").get_unsigned_value()),
                     get_last_settings().seamless);
}

void PatternsPlus2::set_pattern_bond(int32_t kind)
{
    m_core.layout.set_bond(kind);
    m_locate_element = [this](Result& result) { locate_in_bond(result); };
    if (kind == 22)
        m_shape_element = [this](double m, double b, double c, Result& result) { shape_tile(m, b, c, result); };
    else
        m_shape_element = [this](double m, double b, double c, Result& result) { shape_in_cell(m, b, c, result); };
}

void PatternsPlus2::update_seamless_periods()
{
    m_core.update_periods(*this);
}

std::pair<double, double> PatternsPlus2::shift_row(double u, double v, double& row_shift) const
{
    m_core.layout.jitter_row(u, v, row_shift);
    return {u, v};
}

int32_t PatternsPlus2::get_element_id(int32_t& x, int32_t& y, bool header) const
{
    return static_cast<int32_t>(m_core.layout.get_element_id(x, y, header));
}

PatternsPlus2::ElementShape PatternsPlus2::make_element_shape(uint32_t seed, double w, double h, double mortar_width,
                                                              double bevel_width, double corners, double chaos)
{
    return PatternMasterCore::make_shape<ElementShape>(seed, w, h, mortar_width, bevel_width, corners, chaos);
}

void PatternsPlus2::apply_element_shape(const ElementShape& shape, Result& result) const
{
    m_core.apply_shape(shape, result);
}

void PatternsPlus2::locate_in_bond(Result& result) const
{
    m_core.locate(result);
}

void PatternsPlus2::shape_in_cell(double mortar_width, double bevel_width, double corners, Result& result) const
{
    double w = 0.0;
    double h = 0.0;
    m_core.element_size(result, w, h);
    const BondLayout& layout = m_core.layout;
    apply_element_shape(make_element_shape(layout.seed ^ static_cast<uint32_t>(result.element_id), w, h, mortar_width,
                                           bevel_width, corners, layout.chaos),
                        result);
}

void PatternsPlus2::shape_tile(double mortar_width, double bevel_width, double corners, Result& result) const
{
    shape_in_cell(mortar_width, bevel_width, corners, result);
    m_core.place_tile_center(result);
}

void PatternsPlus2::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t key)
{
    Result result;
    result.point_x = record.x;
    result.point_y = record.y;
    wrap_point(result.point_x, result.point_y);
    m_locate_element(result);

    const PatternInputs& inputs = m_core.inputs;
    const double mortar_width = inputs.mortar_width.sample(record, context, states, key, false);
    const double bevel_width = inputs.bevel_width.sample(record, context, states, key, false);
    const double corners = inputs.corners.sample(record, context, states, key, false);
    m_shape_element(mortar_width, bevel_width, corners, result);
    merge_choice(record, static_cast<uint32_t>(result.element_id));

    PatternMasterCore::Edges edges = m_core.edges(result.geometry, result.origin_x, result.origin_y, result.row_shift,
                                                  result.center_x, result.center_y, result.shape);
    PatternMasterCore::wrap_edges(*this, edges);
    m_core.publish_and_composite(*this, record, context, states, key, result.element_id, result.profile, edges);
}

class BricksPlus2 final : public PatternsPlusComponent<PATTERN_BRICKS, PatternsPlus2>
{
public:
    using PatternsPlusComponent::PatternsPlusComponent;
};

class PavementsPlus2 final : public PatternsPlusComponent<PATTERN_PAVEMENTS, PatternsPlus2>
{
public:
    using PatternsPlusComponent::PatternsPlusComponent;
};

class TilesPlus2 final : public PatternsPlusComponent<PATTERN_TILES, PatternsPlus2>
{
public:
    using PatternsPlusComponent::PatternsPlusComponent;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BricksPlus2)
PVN_REGISTER_COMPONENT(PavementsPlus2)
PVN_REGISTER_COMPONENT(TilesPlus2)
