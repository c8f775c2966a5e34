#include "PVNLibComponents/Patterns/PatternsPlus.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/Renderer.h"

#include <algorithm>

namespace PVNLib
{

PatternsPlusEngine::PatternsPlusEngine(ComponentManager* manager, const ComponentCreateParams& params,
                                       const ComponentInterfaceDescription& description, bool current)
    : MapEngine(manager, params, description), m_current(current)
{
    construct([&] {
        m_inputs.bind(get_interface(), params.get_defaults());
        m_inputs.color.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_inputs.set_chaos_default(get_interface(), params.get_defaults());
        m_inputs.finish(get_interface(), params.get_defaults());
    });
}

PatternsPlusEngine::~PatternsPlusEngine()
{
    prepare_destruction();
}

void PatternsPlusEngine::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    MapEngine::get_properties(properties, interface_id);
    if (!has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
        return;
    const uint32_t id = get_property_interface_id(interface_id, PROPERTY_INTERFACE_ORDINARY);
    for (const ElementInputClass& slave : ELEMENT_INPUT_CLASSES)
        append_property(properties, get_property(std::wstring(L"Add") + slave.class_name, id));
}

Property PatternsPlusEngine::get_property(const std::wstring& name, uint32_t interface_id) const
{
    for (const ElementInputClass& slave : ELEMENT_INPUT_CLASSES)
    {
        if (name != std::wstring(L"Add") + slave.class_name)
            continue;
        Property property(name, std::wstring(L"Add ") + slave.display_name, PROPERTY_ADD_COMPONENT_ACTION, 5,
                          interface_id, true);
        property.set_string(slave.display_name);
        property.set_action_mode(1);
        property.set_action_target(slave.class_name, get_name());
        return property;
    }
    return MapEngine::get_property(name, interface_id);
}

Perks PatternsPlusEngine::get_own_perks() const
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

bool PatternsPlusEngine::can_be_master_for(const RenderableComponent* slave) const
{
    if (slave == nullptr)
        return false;
    const std::wstring& name = slave->get_class_info().get_class_name();
    return std::any_of(std::begin(ELEMENT_INPUT_CLASSES), std::end(ELEMENT_INPUT_CLASSES),
                       [&](const ElementInputClass& entry) { return name == entry.class_name; });
}

void PatternsPlusEngine::collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet&) const
{
    for (uint32_t index = FIRST_ELEMENT_VALUE; index < FIRST_ELEMENT_VALUE + ELEMENT_VALUE_COUNT; ++index)
        provided.insert({this, index, get_shared_value_key(index), METADATA_PROVIDES,
                         index == FIRST_ELEMENT_VALUE ? sizeof(int32_t) : sizeof(double)});
}

void PatternsPlusEngine::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    for (uint32_t i = 0; i < ELEMENT_VALUE_COUNT; ++i)
        m_publish[i] = get_read_shared_value_indices().count(FIRST_ELEMENT_VALUE + i) != 0;
    if (!is_changed())
        return;
    m_inputs.update();
    m_layout.seed = randomize(input(L"Variation").get_unsigned_value());
    read_repeat_counts(get_interface(), m_layout);
    m_layout.chaos = input(L"Chaos").get_real_value();
    m_layout.seamless = get_last_settings().seamless;
}

void PatternsPlusEngine::update_seamless_periods()
{
    if (m_layout.seamless)
        m_layout.update_periods(get_seamless_region_x(), get_seamless_region_y());
}

PatternsPlusEngine::ElementShape PatternsPlusEngine::make_element_shape(uint32_t seed, double w, double h,
                                                                        double mortar_width, double bevel_width,
                                                                        double corners, double chaos)
{
    const ElementBox box = BondLayout::make_element_box(seed, w, h, mortar_width, bevel_width, corners, chaos);
    ElementShape shape;
    shape.width = box.width;
    shape.height = box.height;
    shape.bevel = box.bevel;
    shape.corner = box.corner;
    shape.left = box.left;
    shape.top = box.lower;
    shape.right = box.right;
    shape.bottom = box.upper;
    shape.cell_width = w;
    shape.cell_height = h;
    return shape;
}

void PatternsPlusEngine::apply_element_shape(const ElementShape& shape, BondCell& cell) const
{
    ElementBox box;
    box.width = shape.width;
    box.height = shape.height;
    box.bevel = shape.bevel;
    box.corner = shape.corner;
    box.left = shape.left;
    box.lower = shape.top;
    box.right = shape.right;
    box.upper = shape.bottom;
    m_layout.compute_profile(box, cell);
}

PatternsPlusEngine::ElementShape PatternsPlusEngine::shape_element(double mortar_width, double bevel_width,
                                                                   double corners, BondCell& cell) const
{
    double w = 0.0;
    double h = 0.0;
    m_layout.element_size(cell, w, h);
    const ElementShape shape =
        make_element_shape(m_layout.seed ^ cell.id, w, h, mortar_width, bevel_width, corners, m_layout.chaos);
    apply_element_shape(shape, cell);
    if (m_layout.get_bond() == 22)
        m_layout.place_tile_center(cell);
    return shape;
}

void PatternsPlusEngine::compute_values(const BondCell& cell, const ElementShape& shape,
                                        double values[ELEMENT_VALUE_COUNT]) const
{
    const double sx = 1.0 / static_cast<double>(m_layout.repeat_h);
    const double sy = 1.0 / static_cast<double>(m_layout.repeat_v);
    double cell_left = 0.0;
    double cell_top = 0.0;
    double cell_right = 0.0;
    double cell_bottom = 0.0;
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    if (cell.geometry == 1 || cell.geometry == 2)
    {
        const double ox = cell.origin_x - cell.row_offset;
        const double oy = cell.origin_y;
        cell_left = (shape.cell_left + ox) * sx;
        cell_top = (shape.cell_top + oy) * sy;
        cell_right = (shape.cell_width + ox) * sx;
        cell_bottom = (shape.cell_height + oy) * sy;
        left = (shape.left + ox) * sx;
        top = (shape.top + oy) * sy;
        right = (shape.right + ox) * sx;
        bottom = (shape.bottom + oy) * sy;
    }
    else if (cell.geometry == 3)
    {
        const double half_width = (shape.cell_width - shape.cell_left) * 0.5;
        const double half_height = (shape.cell_height - shape.cell_top) * 0.5;
        // The current generation centres the edges on the tile's centre in sample units; the 5.006 one on the
        // centre within the first repetition.
        const double cx = m_current ? cell.center_x : cell.origin_x + shape.width * 0.5;
        const double cy = m_current ? cell.center_y : cell.origin_y + shape.height * 0.5;
        cell_left = cx - half_width - cell.row_offset * sx;
        cell_top = cy - half_height;
        cell_right = half_width + half_width + (cx - half_width) - cell.row_offset * sx;
        cell_bottom = half_height + half_height + (cy - half_height);
        left = shape.left + cell_left;
        top = shape.top + cell_top;
        right = left + (shape.right - shape.left);
        bottom = top + (shape.bottom - shape.top);
    }
    if (m_current)
    {
        const auto shift = [&](double& l, double& t, double& r, double& b) {
            double wl = l;
            double wt = t;
            wrap_point(wl, wt);
            const double dx = wl - l;
            const double dy = wt - t;
            l += dx;
            r += dx;
            t += dy;
            b += dy;
        };
        shift(cell_left, cell_top, cell_right, cell_bottom);
        shift(left, top, right, bottom);
    }
    values[1] = (cell_right + cell_left) * 0.5;
    values[2] = (cell_bottom + cell_top) * 0.5;
    values[3] = cell_left;
    values[4] = cell_top;
    values[5] = cell_right;
    values[6] = cell_bottom;
    values[7] = (right + left) * 0.5;
    values[8] = (bottom + top) * 0.5;
    values[9] = left;
    values[10] = top;
    values[11] = right;
    values[12] = bottom;
}

void PatternsPlusEngine::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                        uint64_t key)
{
    uint64_t keys[ELEMENT_VALUE_COUNT];
    for (uint32_t i = 0; i < ELEMENT_VALUE_COUNT; ++i)
        keys[i] = get_shared_value_key(FIRST_ELEMENT_VALUE + i);
    BondCell cell;
    cell.x = record.x;
    cell.y = record.y;
    wrap_point(cell.x, cell.y);
    m_layout.locate(cell);

    const double mortar_width = m_inputs.mortar_width.sample(record, context, states, key, false);
    if (!m_current && mortar_width == 1.0)
    {
        merge_choice(record, 0);
        m_inputs.mortar.sample(record, context, states, key, true);
        return;
    }
    const double bevel_width = m_inputs.bevel_width.sample(record, context, states, key, false);
    const double corners = m_inputs.corners.sample(record, context, states, key, false);
    const ElementShape shape = shape_element(mortar_width, bevel_width, corners, cell);
    merge_choice(record, cell.id);

    // The master's own table, handed to the inputs sampled below: the caller's entries, then the values some
    // element input reads.
    MetadataStack table(states);
    const MetadataStack* inner = &table;
    int32_t id = static_cast<int32_t>(cell.id);
    double values[ELEMENT_VALUE_COUNT];
    compute_values(cell, shape, values);
    if (m_publish[0])
        push_metadata(table, keys[0], &id);
    for (uint32_t i = 1; i < ELEMENT_VALUE_COUNT; ++i)
        if (m_publish[i])
            push_shared_value(table, keys[i], &values[i]);

    if (cell.id == 0)
    {
        m_inputs.mortar.sample(record, context, inner, key, true);
        return;
    }
    m_inputs.color.sample(record, context, inner, key, true);
    const double element[4] = {record.red, record.green, record.blue, record.alpha};
    const double h = cell.profile;
    if (h == 1.0)
        merge_choice(record, 1);
    const double profile = m_inputs.bevel.sample(record, context, inner, key, h);
    m_inputs.mortar.sample(record, context, inner, key, true);
    const double mortar[4] = {record.red, record.green, record.blue, record.alpha};
    const double s = element[3] * profile;
    double alpha = mortar[3] + (1.0 - mortar[3]) * s;
    alpha = (alpha < 0.0 || alpha != alpha) ? 0.0 : std::min(alpha, 1.0);
    record.alpha = alpha;
    if (alpha == 0.0)
        return;
    record.red = (mortar[0] * mortar[3] + (element[0] - mortar[0] * mortar[3]) * s) / alpha;
    record.green = (mortar[1] * mortar[3] + (element[1] - mortar[1] * mortar[3]) * s) / alpha;
    record.blue = (mortar[2] * mortar[3] + (element[2] - mortar[2] * mortar[3]) * s) / alpha;
}

// ---- Bricks Plus, Pavements Plus and Tiles Plus ----

template <int Kind, bool Current>
class PatternsPlusComponent final : public FrameRegistration<PatternsPlusComponent<Kind, Current>, PatternsPlusEngine>
{
    using Frame = FrameRegistration<PatternsPlusComponent<Kind, Current>, PatternsPlusEngine>;

public:
    PatternsPlusComponent(ComponentManager* manager, const ComponentCreateParams& params)
        : Frame(manager, params, get_class_interface_description(), Current)
    {
        this->construct([&] {
            apply_pattern_defaults(this->get_interface(), static_cast<PatternKind>(Kind), params.get_defaults());
        });
    }
    ~PatternsPlusComponent() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const wchar_t* const names[3][3] = {{L"BricksPlus", L"Bricks Plus", L"Bricks Plus 5.006"},
                                                   {L"PavementsPlus", L"Pavements Plus", L"Pavements Plus 5.006"},
                                                   {L"TilesPlus", L"Tiles Plus", L"Tiles Plus 5.006"}};
        static const ClassInfo info =
            Current ? ClassInfo(std::wstring(names[Kind][0]) + L"2", names[Kind][1], L"Patterns", PLACEMENT_MAPS, true,
                                CLASS_TYPE_MAP)
                    : ClassInfo(names[Kind][0], names[Kind][2], L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        static const wchar_t* const captions[3] = {L"Bricks", L"Pavements", L"Tiles"};
        return describe_pattern(static_cast<PatternKind>(Kind),
                                {{L"Color", captions[Kind], CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                                 {L"Mortar", L"Mortar", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                                 width_input(L"MortarWidth", L"Mortar Width"),
                                 width_input(L"BevelWidth", L"Bevel Width"),
                                 width_input(L"Corners", L"Corners")},
                                nullptr);
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) override
    {
        PatternsPlusEngine::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        set_pattern_bond(this->get_interface(), static_cast<PatternKind>(Kind), this->m_layout);
        this->update_seamless_periods();
    }
};

using BricksPlus2 = PatternsPlusComponent<PATTERN_BRICKS, true>;
using PavementsPlus2 = PatternsPlusComponent<PATTERN_PAVEMENTS, true>;
using TilesPlus2 = PatternsPlusComponent<PATTERN_TILES, true>;
using BricksPlus = PatternsPlusComponent<PATTERN_BRICKS, false>;
using PavementsPlus = PatternsPlusComponent<PATTERN_PAVEMENTS, false>;
using TilesPlus = PatternsPlusComponent<PATTERN_TILES, false>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(BricksPlus2)
PVN_REGISTER_COMPONENT(PavementsPlus2)
PVN_REGISTER_COMPONENT(TilesPlus2)
PVN_REGISTER_COMPONENT(BricksPlus)
PVN_REGISTER_COMPONENT(PavementsPlus)
PVN_REGISTER_COMPONENT(TilesPlus)
