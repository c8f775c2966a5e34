#include "PVNLibComponents/Patterns/Patterns2.h"
#include "PVNLibComponents/Patterns/PatternComponent.h"

#include "PVNLib/Graph/Renderer.h"

namespace PVNLib
{

Patterns2::Patterns2(ComponentManager* manager, const ComponentCreateParams& params,
                     const ComponentInterfaceDescription& description)
    : MapEngine(manager, params, description)
{
    construct([&] {
        m_core.bind(get_interface(), params.get_defaults());
        m_fill_mode = IntegerInput(input(L"FillMode"));
    });
}

Patterns2::~Patterns2()
{
    prepare_destruction();
}

Perks Patterns2::get_own_perks() const
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void Patterns2::prepare(Renderer& renderer)
{
    MapEngine::prepare(renderer);
    if (!is_changed())
        return;
    // A filled pattern's colour keys count twice in the sample flow, whatever the mode of a point.
    m_core.inputs.color.point->set_perks(POINT_PERK_FORWARDS_KEYS | POINT_PERK_MIXES_KEY | POINT_PERK_DOUBLE_WEIGHT);
}

void Patterns2::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    m_core.update_inputs();
    m_fill_mode.update();
    m_core.layout.seed = randomize(input(L"Variation").get_unsigned_value());
    m_core.read_layout(get_interface(), get_last_settings().seamless);
}

void Patterns2::set_bond(int32_t bond)
{
    m_core.layout.set_bond(bond);
    m_locate = [this](Result& result) { locate_in_bond(result); };
    m_shape = [this](double m, double b, double c, Result& result) { shape_in_bond(m, b, c, result); };
}

void Patterns2::set_brick_type(int32_t type)
{
    m_core.layout.set_brick_type(type);
}

void Patterns2::set_row_shift(bool row_shift)
{
    m_core.layout.row_shift = row_shift;
}

void Patterns2::update_seamless_counts()
{
    m_core.update_periods(*this);
}

Patterns2::ElementBox Patterns2::make_element_box(uint32_t seed, double w, double h, double mortar_width,
                                                  double bevel_width, double corners, double chaos)
{
    return BondLayout::make_element_box(seed, w, h, mortar_width, bevel_width, corners, chaos);
}

void Patterns2::compute_profile(const ElementBox& box, Result& result) const
{
    m_core.compute_profile(box, result);
}

uint32_t Patterns2::get_element_id(int32_t& column, int32_t& row, bool alternate) const
{
    return m_core.layout.get_element_id(column, row, alternate);
}

void Patterns2::jitter_row(double& x, double y, double& row_offset) const
{
    m_core.layout.jitter_row(x, y, row_offset);
}

void Patterns2::locate_in_bond(Result& result) const
{
    m_core.locate(result);
}

void Patterns2::shape_in_bond(double mortar_width, double bevel_width, double corners, Result& result) const
{
    m_core.shape(mortar_width, bevel_width, corners, result);
}

void Patterns2::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                               uint64_t key)
{
    const uint32_t mode = m_fill_mode.sample(record, context, states, key);
    if (mode > 2)
        PatternCore::raise_fill_mode(*this, mode);
    m_core.sample(*this, record, context, states, key, mode, m_locate, m_shape);
}

class Bricks2 final : public PatternComponent<PATTERN_BRICKS, Patterns2>
{
public:
    using PatternComponent::PatternComponent;
};

class Pavements2 final : public PatternComponent<PATTERN_PAVEMENTS, Patterns2>
{
public:
    using PatternComponent::PatternComponent;
};

class Tiles2 final : public PatternComponent<PATTERN_TILES, Patterns2>
{
public:
    using PatternComponent::PatternComponent;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Bricks2)
PVN_REGISTER_COMPONENT(Pavements2)
PVN_REGISTER_COMPONENT(Tiles2)
