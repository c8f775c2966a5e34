#include "PVNLibComponents/Patterns/Patterns.h"
#include "PVNLibComponents/Patterns/PatternComponent.h"

#include "PVNLib/Graph/Renderer.h"

namespace PVNLib
{

Patterns::Patterns(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description)
    : MapEngine(manager, params, description)
{
    construct([&] { m_core.bind(get_interface(), params.get_defaults()); });
}

Patterns::~Patterns()
{
    prepare_destruction();
}

Perks Patterns::get_own_perks() const
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void Patterns::prepare(Renderer& renderer)
{
    MapEngine::prepare(renderer);
    if (!is_changed())
        return;
    // A filled pattern's colour keys count twice in the sample flow.
    constexpr uint32_t filled = POINT_PERK_FORWARDS_KEYS | POINT_PERK_MIXES_KEY | POINT_PERK_DOUBLE_WEIGHT;
    static const uint32_t perks_by_mode[3] = {POINT_PERK_FORWARDS_KEYS, DEFAULT_POINT_PERKS, filled};
    m_core.inputs.color.point->set_perks(perks_by_mode[PatternCore::read_fill_mode(*this)]);
}

void Patterns::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    m_core.update_inputs();
    m_core.layout.seed = randomize(input(L"Variation").get_unsigned_value());
    m_fill_mode = PatternCore::read_fill_mode(*this);
    m_core.read_layout(get_interface(), get_last_settings().seamless);
}

void Patterns::set_bond(int32_t bond)
{
    m_core.layout.set_bond(bond);
    m_locate = [this](Result& result) { locate_in_bond(result); };
    m_shape = [this](double m, double b, double c, Result& result) { shape_in_bond(m, b, c, result); };
}

void Patterns::set_brick_type(int32_t type)
{
    m_core.layout.set_brick_type(type);
}

void Patterns::set_row_shift(bool row_shift)
{
    m_core.layout.row_shift = row_shift;
}

void Patterns::update_seamless_counts()
{
    m_core.update_periods(*this);
}

Patterns::ElementBox Patterns::make_element_box(uint32_t seed, double w, double h, double mortar_width,
                                                double bevel_width, double corners, double chaos)
{
    return BondLayout::make_element_box(seed, w, h, mortar_width, bevel_width, corners, chaos);
}

void Patterns::compute_profile(const ElementBox& box, Result& result) const
{
    m_core.compute_profile(box, result);
}

uint32_t Patterns::get_element_id(int32_t& column, int32_t& row, bool alternate) const
{
    return m_core.layout.get_element_id(column, row, alternate);
}

void Patterns::jitter_row(double& x, double y, double& row_offset) const
{
    m_core.layout.jitter_row(x, y, row_offset);
}

void Patterns::locate_in_bond(Result& result) const
{
    m_core.locate(result);
}

void Patterns::shape_in_bond(double mortar_width, double bevel_width, double corners, Result& result) const
{
    m_core.shape(mortar_width, bevel_width, corners, result);
}

void Patterns::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key)
{
    m_core.sample(*this, record, context, states, key, m_fill_mode, m_locate, m_shape);
}

class Bricks final : public PatternComponent<PATTERN_BRICKS, Patterns>
{
public:
    using PatternComponent::PatternComponent;
};

class Pavements final : public PatternComponent<PATTERN_PAVEMENTS, Patterns>
{
public:
    using PatternComponent::PatternComponent;
};

class Tiles final : public PatternComponent<PATTERN_TILES, Patterns>
{
public:
    using PatternComponent::PatternComponent;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bricks)
PVN_REGISTER_COMPONENT(Pavements)
PVN_REGISTER_COMPONENT(Tiles)
