#include "PVNLibComponents/Patterns/PatternsPlus.h"
#include "PVNLibComponents/Patterns/PatternsPlusComponent.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/Renderer.h"

namespace PVNLib
{

PatternsPlus::PatternsPlus(ComponentManager* manager, const ComponentCreateParams& params,
                           const ComponentInterfaceDescription& description)
    : MapEngine(manager, params, description)
{
    construct([&] { m_core.bind(get_interface(), params.get_defaults()); });
}

PatternsPlus::~PatternsPlus()
{
    prepare_destruction();
}

void PatternsPlus::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    MapEngine::get_properties(properties, interface_id);
    PatternMasterCore::append_properties(*this, properties, interface_id);
}

Property PatternsPlus::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (std::optional<Property> property = PatternMasterCore::make_property(name, interface_id, get_name()))
        return *property;
    return MapEngine::get_property(name, interface_id);
}

Perks PatternsPlus::get_own_perks() const
{
    return PatternMasterCore::own_perks();
}

bool PatternsPlus::can_be_master_for(const RenderableComponent* slave) const
{
    return PatternMasterCore::accepts(slave);
}

void PatternsPlus::collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet&) const
{
    PatternMasterCore::declare(*this, provided);
}

void PatternsPlus::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    m_core.update_publication(*this);
    if (!is_changed())
        return;
    m_core.read_pass(get_interface(), randomize(input(L"Variation").get_unsigned_value()),
                     get_last_settings().seamless);
}

void PatternsPlus::set_pattern_bond(int32_t kind)
{
    m_core.layout.set_bond(kind);
    m_locate_element = [this](Result& result) { locate_in_bond(result); };
    if (kind == 22)
        m_shape_element = [this](double m, double b, double c, Result& result) { shape_tile(m, b, c, result); };
    else
        m_shape_element = [this](double m, double b, double c, Result& result) { shape_in_cell(m, b, c, result); };
}

void PatternsPlus::update_seamless_periods()
{
    m_core.update_periods(*this);
}

std::pair<double, double> PatternsPlus::shift_row(double u, double v, double& row_shift) const
{
    m_core.layout.jitter_row(u, v, row_shift);
    return {u, v};
}

int32_t PatternsPlus::get_element_id(int32_t& x, int32_t& y, bool header) const
{
    return static_cast<int32_t>(m_core.layout.get_element_id(x, y, header));
}

PatternsPlus::ElementShape PatternsPlus::make_element_shape(uint32_t seed, double w, double h, double mortar_width,
                                                            double bevel_width, double corners, double chaos)
{
    return PatternMasterCore::make_shape<ElementShape>(seed, w, h, mortar_width, bevel_width, corners, chaos);
}

void PatternsPlus::apply_element_shape(const ElementShape& shape, Result& result) const
{
    result.unscaled_center_x = result.origin_x + shape.width * 0.5;
    result.unscaled_center_y = result.origin_y + shape.height * 0.5;
    m_core.apply_shape(shape, result);
}

void PatternsPlus::locate_in_bond(Result& result) const
{
    m_core.locate(result);
}

void PatternsPlus::shape_in_cell(double mortar_width, double bevel_width, double corners, Result& result) const
{
    double w = 0.0;
    double h = 0.0;
    m_core.element_size(result, w, h);
    const BondLayout& layout = m_core.layout;
    apply_element_shape(make_element_shape(layout.seed ^ static_cast<uint32_t>(result.element_id), w, h, mortar_width,
                                           bevel_width, corners, layout.chaos),
                        result);
}

void PatternsPlus::shape_tile(double mortar_width, double bevel_width, double corners, Result& result) const
{
    shape_in_cell(mortar_width, bevel_width, corners, result);
    m_core.place_tile_center(result);
}

void PatternsPlus::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                  uint64_t key)
{
    Result result;
    result.point_x = record.x;
    result.point_y = record.y;
    wrap_point(result.point_x, result.point_y);
    m_locate_element(result);

    const PatternInputs& inputs = m_core.inputs;
    const double mortar_width = inputs.mortar_width.sample(record, context, states, key, false);
    if (mortar_width == 1.0)
    {
        // All mortar: the mortar colour under the caller's table, nothing published.
        merge_choice(record, 0);
        inputs.mortar.sample(record, context, states, key, true);
        return;
    }
    const double bevel_width = inputs.bevel_width.sample(record, context, states, key, false);
    const double corners = inputs.corners.sample(record, context, states, key, false);
    m_shape_element(mortar_width, bevel_width, corners, result);
    merge_choice(record, static_cast<uint32_t>(result.element_id));

    // The edges as laid out, unwrapped; the tiles' around the centre within the first repetition.
    const PatternMasterCore::Edges edges =
        m_core.edges(result.geometry, result.origin_x, result.origin_y, result.row_shift, result.unscaled_center_x,
                     result.unscaled_center_y, result.shape);
    m_core.publish_and_composite(*this, record, context, states, key, result.element_id, result.profile, edges);
}

class BricksPlus final : public PatternsPlusComponent<PATTERN_BRICKS, PatternsPlus>
{
public:
    using PatternsPlusComponent::PatternsPlusComponent;
};

class PavementsPlus final : public PatternsPlusComponent<PATTERN_PAVEMENTS, PatternsPlus>
{
public:
    using PatternsPlusComponent::PatternsPlusComponent;
};

class TilesPlus final : public PatternsPlusComponent<PATTERN_TILES, PatternsPlus>
{
public:
    using PatternsPlusComponent::PatternsPlusComponent;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BricksPlus)
PVN_REGISTER_COMPONENT(PavementsPlus)
PVN_REGISTER_COMPONENT(TilesPlus)
