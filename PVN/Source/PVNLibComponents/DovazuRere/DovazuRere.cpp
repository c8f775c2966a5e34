#include "PVNLibComponents/DovazuRere/DovazuRere.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <memory>

using Zelk::Strings::format;

namespace PVNLib
{

namespace DovazuRereMaths
{

void build_layer_table(LayerTable& table, LayerScaling scaling, double roughness, double first_cell_size,
                       uint32_t octaves, double fraction)
{
    double g = roughness > 1.0 ? 1.0 : (roughness >= 0.0 ? roughness : 0.0);
    g = g * 0.9999998000000001 + 1e-7;
    const uint32_t n = octaves < MAX_OCTAVES ? octaves : MAX_OCTAVES;
    table.count = n;
    if (n == 0)
        return;
    if (scaling == LAYERS_BALANCED)
    {
        double weight = 1.0;
        for (uint32_t i = 0; i < n; ++i)
        {
            weight *= g;
            if (weight < 1e-7)
            {
                table.count = i;
                break;
            }
            table.entries[i] = {first_cell_size / std::ldexp(1.0, static_cast<int>(i)), weight};
        }
        if (fraction >= 1e-6)
            table.entries[n - 1].weight *= fraction;
        double sum = 0.0;
        for (uint32_t i = 0; i < table.count; ++i)
            sum += table.entries[i].weight * table.entries[i].weight;
        const double scale = 1.0 / std::sqrt(sum);
        for (uint32_t i = 0; i < table.count; ++i)
            table.entries[i].weight *= scale;
        return;
    }
    const double b = std::tan((1.0 - g) * Zelk::Math::PI / 2.0);
    const double divisor = scaling == LAYERS_SIMPLE ? 10.0 : static_cast<double>(n - 1);
    table.entries[0] = {first_cell_size, 1.0};
    for (uint32_t i = 1; i < n; ++i)
    {
        const double weight = 1.0 - static_cast<double>(i) * b / divisor;
        if (weight < 1e-7)
        {
            table.count = i;
            break;
        }
        table.entries[i] = {table.entries[i - 1].cell_size * 0.5, weight};
    }
    if (fraction >= 1e-6)
        table.entries[n - 1].weight *= fraction;
}

void build_neighbourhood(Neighbourhood& neighbourhood, uint32_t density, double offset, double size)
{
    const double d = static_cast<double>(density);
    const double half_diagonal = d * size * (1.4142135623730951 / 2.0);
    const double reach = d * (offset + size * (1.4142135623730951 / 2.0));
    const double band = reach - half_diagonal;
    int32_t r = Zelk::Math::ceil_to_int(reach - 0.5);
    if (r < 0)
        r = 0;
    const int32_t side = 2 * r + 1;
    neighbourhood.radius = r;
    neighbourhood.side = side;
    neighbourhood.records.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), Particle{});
    neighbourhood.row_widths.assign(static_cast<std::size_t>(side), 1u);
    neighbourhood.ring_x = 0;
    neighbourhood.ring_y = 0;
    neighbourhood.last_x = Neighbourhood::NONE;
    neighbourhood.last_y = Neighbourhood::NONE;

    const auto reaches_centre = [&](int32_t j, int32_t i) {
        const double x = static_cast<double>(j);
        const double y = static_cast<double>(i);
        if (x - 0.5 < reach && x + 0.5 > -reach && y - 0.5 < band && y + 0.5 > -band)
            return true;
        if (x - 0.5 < band && x + 0.5 > -band && y - 0.5 < reach && y + 0.5 > -reach)
            return true;
        const double dx = std::fabs(x - (j > 0 ? band : -band));
        const double dy = std::fabs(y - (i > 0 ? band : -band));
        if (!(dx <= 0.5 + half_diagonal && dy <= 0.5 + half_diagonal))
            return false;
        return dx <= 0.5 || dy <= 0.5 ||
               (dx - 0.5) * (dx - 0.5) + (dy - 0.5) * (dy - 0.5) < half_diagonal * half_diagonal;
    };

    uint32_t total = 0;
    for (int32_t i = -r; i <= r; ++i)
    {
        uint32_t width = 1;
        for (int32_t j = -r; j <= 0; ++j)
            if (reaches_centre(j, i))
            {
                width = static_cast<uint32_t>(1 - 2 * j);
                break;
            }
        neighbourhood.row_widths[static_cast<std::size_t>(i + r)] = width;
        total += width;
    }
    neighbourhood.particles = total;
}

bool map_to_particle(double x, double y, const Particle& particle, double& u, double& v)
{
    const double dx = x - particle.centre_x;
    const double dy = y - particle.centre_y;
    if (dx * dx + dy * dy > (particle.width * particle.width + particle.height * particle.height) * 0.25 + 1e-10)
        return false;
    u = (particle.cosine * dx + particle.sine * dy) / particle.width + 0.5;
    v = (particle.cosine * dy - particle.sine * dx) / particle.height + 0.5;
    return u >= -2.220446049250313e-16 && u < 1.0000000000000002 && v >= -2.220446049250313e-16 &&
           v < 1.0000000000000002;
}

} // namespace DovazuRereMaths

namespace
{

using namespace DovazuRereMaths;

constexpr const wchar_t* PARTICLE_MODES[] = {
    L"Normal",      L"Darken",       L"Multiply",   L"Color Burn", L"Linear Burn", L"Lighten",     L"Screen",
    L"Color Dodge", L"Linear Dodge", L"Overlay",    L"Soft Light", L"Hard Light",  L"Vivid Light", L"Linear Light",
    L"Difference",  L"Hue",          L"Saturation", L"Color",      L"Luminosity"};
constexpr const wchar_t* HDR_PARTICLE_MODES[] = {L"Normal",     L"Darken", L"Multiply",   L"Lighten", L"Linear Dodge",
                                                 L"Difference", L"Hue",    L"Saturation", L"Color",   L"Luminosity"};

// The add-particle actions: property name, caption, text, and the slave class each generation creates.
struct AddParticleAction
{
    const wchar_t* name;
    const wchar_t* caption;
    const wchar_t* text;
    const wchar_t* slave[3]; // generation 1, 2, 3
};

constexpr AddParticleAction ADD_PARTICLE_ACTIONS[] = {
    {L"AddParticleRandomizer",
     L"Add Randomizer",
     L"Randomizer",
     {L"BomberPlusParticleRandomizer", L"BomberPlusParticleRandomizer2", L"BomberPlusParticleRandomizer2"}},
    {L"AddParticleSize",
     L"Add Size",
     L"Size",
     {L"BomberPlusParticleSize", L"BomberPlusParticleSize", L"BomberPlusParticleSize"}},
    {L"AddParticleRotation",
     L"Add Rotation",
     L"Rotation",
     {L"BomberPlusParticleRotation", L"BomberPlusParticleRotation2", L"BomberPlusParticleRotation2"}},
    {L"AddParticleSquash",
     L"Add Squash",
     L"Squash",
     {L"BomberPlusParticleSquash", L"BomberPlusParticleSquash", L"BomberPlusParticleSquash"}},
    {L"AddParticleCenterX",
     L"Add Center X",
     L"Center X",
     {L"BomberPlusParticleCenterX", L"BomberPlusParticleCenterX", L"BomberPlusParticleCenterX"}},
    {L"AddParticleCenterY",
     L"Add Center Y",
     L"Center Y",
     {L"BomberPlusParticleCenterY", L"BomberPlusParticleCenterY", L"BomberPlusParticleCenterY"}},
    {L"AddParticleCornerX",
     L"Add Corner X",
     L"Corner X",
     {L"BomberPlusParticleCornerX", L"BomberPlusParticleCornerX", L"BomberPlusParticleCornerX2"}},
    {L"AddParticleCornerY",
     L"Add Corner Y",
     L"Corner Y",
     {L"BomberPlusParticleCornerY", L"BomberPlusParticleCornerY", L"BomberPlusParticleCornerY2"}},
    {L"AddParticleLayer", L"Add Layer", L"Layer", {L"BomberPlusLayer", L"BomberPlusLayer", L"BomberPlusLayer"}},
    {L"AddParticleNormalizedLayer",
     L"Add Normalized Layer",
     L"Normalized Layer",
     {L"BomberPlusNormalizedLayer", L"BomberPlusNormalizedLayer", L"BomberPlusNormalizedLayer"}},
};

const wchar_t* slave_class(const AddParticleAction& action, int generation)
{
    return action.slave[generation >= 3 ? 2 : (generation == 2 ? 1 : 0)];
}

constexpr double PHI[4] = {3.9269908169872414, 5.497787143782138, 0.7853981633974483, 2.356194490192345};

double clamp_unit_or_zero(double v)
{
    if (v > 1.0)
        return 1.0;
    return v >= 0.0 ? v : 0.0;
}

double clamp_signed(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

const Serialization::DataItem* find_hdr_default(const Serialization::DataItem* defaults)
{
    if (defaults == nullptr || !defaults->has_item(L"HDRMode"))
        return nullptr;
    return &defaults->get_item(L"HDRMode");
}

Property make_cropped_warning(uint32_t interface_id)
{
    return Property(L"CroppedBomberParticleWarning", L"Cropped Bomber Particle Warning", PROPERTY_FLAGGED_STRING, 6,
                    interface_id, true);
}

} // namespace

// ---- Class and interface ----

ClassInfo DovazuRere::class_info(int generation)
{
    if (generation >= 3)
        return ClassInfo(L"BomberPlus3", L"Dovazu Rere", L"Patterns", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    if (generation == 2)
        return obsolete_class_info(L"BomberPlus2", L"Dovazu Rere 6.003", CLASS_TYPE_MAP);
    return obsolete_class_info(L"BomberPlus", L"Dovazu Rere 5.006", CLASS_TYPE_MAP);
}

ComponentInterfaceDescription DovazuRere::describe(int generation)
{
    const uint32_t list_flags = generation >= 3 ? CONNECTION_POINT_SAMPLABLE : 0u;
    ComponentInterfaceDescription d;
    d.add_connection_point(L"ParticleInput", L"Particle", CONNECTION_POINT_COLOR, 0);
    d.add_connection_point(L"HDRParticleInput", L"Particle", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
    d.add_connection_point(L"Background", L"Background", CONNECTION_POINT_COLOR, 0);
    d.add_connection_point(L"HDRBackground", L"Background", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
    const struct
    {
        const wchar_t* name;
        const wchar_t* caption;
    } values[] = {{L"Opacity", L"Opacity"},
                  {L"Size", L"Size"},
                  {L"Rotation", L"Rotation"},
                  {L"OffsetH", L"Offset H"},
                  {L"OffsetV", L"Offset V"},
                  {L"Squash", L"Squash"},
                  {L"OpacityChaos", L"Opacity Chaos"},
                  {L"SizeChaos", L"Size Chaos"},
                  {L"RotationChaos", L"Rotation Chaos"},
                  {L"OffsetChaosH", L"H Chaos"},
                  {L"OffsetChaosV", L"V Chaos"},
                  {L"SquashChaos", L"Squash Chaos"},
                  {L"Roughness", L"Roughness"}};
    for (const auto& value : values)
        d.add_connection_point(value.name, value.caption, CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE);
    d.add_connection_point(L"DepthMap", L"Depth Map", CONNECTION_POINT_GRAYSCALE,
                           CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_EXTERNALLY_FED);
    d.add_connection_point(L"ParticleMode", L"Particle Mode", CONNECTION_POINT_LIST, list_flags);
    d.add_connection_point(L"HDRParticleMode", L"Particle Mode", CONNECTION_POINT_LIST, list_flags);
    d.add_connection_point(L"OctavesScaleMode", L"Layering", CONNECTION_POINT_LIST, 0);
    d.add_connection_point(L"LayerOrder", L"Layer Order", CONNECTION_POINT_LIST, list_flags);
    d.add_connection_point(L"DepthSorting", L"Depth Sorting", CONNECTION_POINT_LIST, 0);
    d.add_connection_point(L"Details", L"Details", CONNECTION_POINT_GRAYSCALE, 0).set_double_range(0.0, 10.0);
    d.add_connection_point(L"ParticleRepeats", L"Repeat", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 100);
    d.add_connection_point(L"ParticlePerCell", L"Density", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 20);
    d.add_connection_point(L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0).set_unsigned_range(1, 30000);
    d.set_default_connection(L"ParticleInput", DEFAULT_MAP);
    return d;
}

void DovazuRere::create_component_schema(Serialization::Schema& item, int generation)
{
    create_component_item_schema(item, describe(generation));
    item.add_item(L"HDRMode", Serialization::ITEM_REQUIRED_UNIQUE)
        .add_parameter(L"value", Serialization::TYPE_BOOLEAN, Serialization::PARAMETER_REQUIRED);
}

void DovazuRere::create_defaults_schema(Serialization::Schema& item, int generation)
{
    describe(generation).create_schema(item);
    item.add_item(L"HDRMode", Serialization::ITEM_REQUIRED_UNIQUE)
        .add_parameter(L"value", Serialization::TYPE_BOOLEAN, Serialization::PARAMETER_REQUIRED);
}

uint32_t DovazuRere::to_hdr_particle_mode(uint32_t mode)
{
    switch (mode)
    {
    case 0:
    case 1:
    case 2:
        return mode;
    case 5:
        return 3;
    case 8:
        return 4;
    case 14:
        return 5;
    case 15:
    case 16:
    case 17:
    case 18:
        return mode - 9;
    default:
        return 0;
    }
}

uint32_t DovazuRere::to_particle_mode(uint32_t hdr_mode)
{
    constexpr uint32_t MODES[] = {0, 1, 2, 5, 8, 14, 15, 16, 17, 18};
    return hdr_mode < 10 ? MODES[hdr_mode] : 0;
}

// ---- Construction ----

DovazuRere::DovazuRere(ComponentManager* manager, const ComponentCreateParams& params, int generation)
    : MapEngine(manager, params, describe(generation)), m_generation(generation)
{
    construct([&] {
        const Serialization::DataItem* defaults = params.get_defaults();
        m_particle = ColorInput(input(L"ParticleInput"));
        m_hdr_particle = ColorInput(input(L"HDRParticleInput"));
        m_background = ColorInput(input(L"Background"));
        m_hdr_background = ColorInput(input(L"HDRBackground"));
        m_opacity = ValueInput(input(L"Opacity"));
        m_size = ValueInput(input(L"Size"));
        m_rotation = ValueInput(input(L"Rotation"));
        m_offset_h = ValueInput(input(L"OffsetH"));
        m_offset_v = ValueInput(input(L"OffsetV"));
        m_depth = ValueInput(input(L"DepthMap"));
        m_squash = ValueInput(input(L"Squash"));
        m_opacity_chaos = ValueInput(input(L"OpacityChaos"));
        m_size_chaos = ValueInput(input(L"SizeChaos"));
        m_rotation_chaos = ValueInput(input(L"RotationChaos"));
        m_squash_chaos = ValueInput(input(L"SquashChaos"));
        m_offset_chaos_h = ValueInput(input(L"OffsetChaosH"));
        m_offset_chaos_v = ValueInput(input(L"OffsetChaosV"));
        m_roughness = ValueInput(input(L"Roughness"));
        m_particle_mode = IntegerInput(input(L"ParticleMode"));
        m_hdr_particle_mode = IntegerInput(input(L"HDRParticleMode"));
        m_layer_order = IntegerInput(input(L"LayerOrder"));

        for (ColorInput* particle : {&m_particle, &m_hdr_particle})
        {
            particle->point->set_propagation_blocked();
            particle->point->set_event_driven(true);
            install_warning_handlers(*particle->point);
        }
        m_background.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_hdr_background.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_roughness.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_rotation.point->set_real_ui_range(0.0, 3.6);
        m_offset_h.point->set_real_ui_range(-1.0, 1.0);
        m_offset_v.point->set_real_ui_range(-1.0, 1.0);
        m_squash.point->set_real_ui_range(-1.0, 1.0);
        // "Details" is a plain count of layers: files and defaults hold it in its own units, 0 to 10.
        input(L"Details").set_real_ui_range(0.0, 10.0);

        m_particle.apply_default(defaults, {0.6, 0.8, 1.0, 1.0});
        m_background.apply_default(defaults, {0.0, 0.2, 0.4, 1.0});
        m_hdr_particle.apply_default(defaults, {0.6, 0.8, 1.0, 1.0});
        m_hdr_background.apply_default(defaults, {0.0, 0.2, 0.4, 1.0});
        m_opacity_chaos.apply_default(defaults, 0.0);
        m_opacity.apply_default(defaults, 1.0);
        m_squash_chaos.apply_default(defaults, 0.0);
        m_squash.apply_default(defaults, 0.5);
        m_size_chaos.apply_default(defaults, 0.5);
        m_size.apply_default(defaults, 0.5);
        m_rotation_chaos.apply_default(defaults, 0.0);
        m_rotation.apply_default(defaults, 0.0);
        m_offset_chaos_v.apply_default(defaults, 0.0);
        m_offset_v.apply_default(defaults, 0.5);
        m_offset_chaos_h.apply_default(defaults, 0.0);
        m_offset_h.apply_default(defaults, 0.5);
        m_roughness.apply_default(defaults, 0.1);
        input(L"Details").apply_default_real_value(defaults, 3.0);
        input(L"ParticlePerCell").apply_default_unsigned_value(defaults, 1);
        input(L"ParticleRepeats").apply_default_unsigned_value(defaults, 10);
        for (const wchar_t* mode : PARTICLE_MODES)
            m_particle_mode.point->add_string(mode);
        m_particle_mode.apply_default(defaults, 0);
        for (const wchar_t* mode : HDR_PARTICLE_MODES)
            m_hdr_particle_mode.point->add_string(mode);
        m_hdr_particle_mode.apply_default(defaults, 0);
        ConnectionPoint& scaling = input(L"OctavesScaleMode");
        for (const wchar_t* item : {L"Simple", L"Simple (Normalized)", L"Balanced"})
            scaling.add_string(item);
        scaling.apply_default_unsigned_value(defaults, 0);
        m_layer_order.point->add_string(L"Small on top");
        m_layer_order.point->add_string(L"Big on top");
        m_layer_order.apply_default(defaults, 0);
        ConnectionPoint& sorting = input(L"DepthSorting");
        sorting.add_string(L"Across layers");
        sorting.add_string(L"Within layers");
        sorting.apply_default_unsigned_value(defaults, 0);
        input(L"Variation").apply_default_unsigned_value(defaults, 1);

        bool hdr = false;
        if (const Serialization::DataItem* item = find_hdr_default(defaults))
            if (item->has_parameter(L"value") &&
                item->get_parameter(L"value").get_type() == Serialization::TYPE_BOOLEAN)
                hdr = item->get_parameter(L"value").get_boolean();
        set_hdr_mode(hdr, true);
    });
}

DovazuRere::~DovazuRere()
{
    prepare_destruction();
}

bool DovazuRere::is_particle_size_independent(const ConnectionPoint& point) const
{
    PerksMemo memo;
    const SamplableComponent* sampled = point.get_samplable_component();
    return sampled != nullptr && sampled->get_perks(memo)[PERK_IMAGE_DEPENDENT] != 0;
}

void DovazuRere::install_warning_handlers(ConnectionPoint& point)
{
    point.set_properties_list_handler(
        Zelk::Events::make_invoke_adapter(this, &DovazuRere::on_particle_properties_list));
    point.set_property_handler(Zelk::Events::make_invoke_adapter(this, &DovazuRere::on_particle_property));
}

void DovazuRere::on_particle_properties_list(ConnectionPoint::GetPropertiesListEventArgs& args)
{
    if (args.point.has_samplable_source() && is_particle_size_independent(args.point))
        append_property(args.properties, make_cropped_warning(get_property_interface_id(args.interface_mask, 1)));
}

void DovazuRere::on_particle_property(ConnectionPoint::GetPropertyEventArgs& args)
{
    if (args.name != L"CroppedBomberParticleWarning")
        return;
    if (!args.point.has_samplable_source())
        throw Zelk::StateError(format(L"Connection point '%ls' is not samplable", args.point.get_name().c_str()));
    if (!is_particle_size_independent(args.point))
        throw Zelk::StateError(format(L"Unable to get 'CroppedBomberParticleWarning' property when the component "
                                      L"connected to the particle input '%ls' is not size-independent",
                                      args.point.get_name().c_str()));
    args.result = std::make_unique<Property>(make_cropped_warning(args.interface_id));
}

// ---- HDR mode, properties and stored items ----

void DovazuRere::set_hdr_mode(bool hdr, bool force)
{
    if (hdr == m_hdr && !force)
        return;
    const bool switched = hdr != m_hdr;
    m_hdr = hdr;
    m_particle.point->set_visible(!hdr);
    m_hdr_particle.point->set_visible(hdr);
    m_background.point->set_visible(!hdr);
    m_hdr_background.point->set_visible(hdr);
    m_particle_mode.point->set_visible(!hdr);
    m_hdr_particle_mode.point->set_visible(hdr);
    // The list being left was just hidden, so disconnected: the mode carries over. At construction (forced)
    // both lists hold their stored defaults already, and the one in force is kept as it was stored.
    if (switched && !force)
    {
        const bool tests_source = m_generation >= 3;
        if (hdr && !(tests_source && m_particle_mode.point->is_connected()))
            m_hdr_particle_mode.point->set_unsigned_value(
                to_hdr_particle_mode(m_particle_mode.point->get_unsigned_value()));
        if (!hdr && !(tests_source && m_hdr_particle_mode.point->is_connected()))
            m_particle_mode.point->set_unsigned_value(
                to_particle_mode(m_hdr_particle_mode.point->get_unsigned_value()));
    }
    // A change already marked and not yet rendered has told the components downstream.
    if (!is_modified())
        notify_changed(nullptr);
}

void DovazuRere::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    MapEngine::get_properties(properties, interface_mask);
    if (!has_property_interface(interface_mask, PROPERTY_INTERFACE_ORDINARY))
        return;
    const uint32_t id = get_property_interface_id(interface_mask, PROPERTY_INTERFACE_ORDINARY);
    append_property(properties, get_property(L"HDRMode", id));
    for (const AddParticleAction& action : ADD_PARTICLE_ACTIONS)
        append_property(properties, get_property(action.name, id));
}

Property DovazuRere::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == L"HDRMode")
    {
        Property property(const_cast<DovazuRere&>(*this), L"HDRMode", L"HDR Mode", PROPERTY_BOOL, 1, interface_id,
                          false);
        property.set_bool(m_hdr);
        property.set_attributes(0x30);
        return property;
    }
    for (const AddParticleAction& action : ADD_PARTICLE_ACTIONS)
    {
        if (name != action.name)
            continue;
        Property property(const_cast<DovazuRere&>(*this), action.name, action.caption, PROPERTY_ADD_COMPONENT_ACTION, 5,
                          interface_id, true);
        property.set_string(action.text);
        property.set_action_mode(1);
        property.set_action_target(slave_class(action, m_generation), get_name());
        return property;
    }
    return MapEngine::get_property(name, interface_id);
}

void DovazuRere::set_property(const Property& property)
{
    if (property.get_name() == L"HDRMode")
        set_hdr_mode(property.get_bool(), false);
    else
        MapEngine::set_property(property);
}

void DovazuRere::fetch(FetchItemHolder& holder)
{
    set_hdr_mode(holder.get_item().get_item(L"HDRMode").get_parameter(L"value").get_boolean(), false);
    MapEngine::fetch(holder);
}

void DovazuRere::store(StoreItemHolder& holder) const
{
    MapEngine::store(holder);
    holder.get_item()
        .add_unique_item(L"HDRMode")
        .add_parameter(Serialization::TYPE_BOOLEAN, L"value")
        .set_boolean(m_hdr);
}

void DovazuRere::store_defaults(Serialization::DataItem& item) const
{
    MapEngine::store_defaults(item);
    item.add_unique_item(L"HDRMode").add_parameter(Serialization::TYPE_BOOLEAN, L"value").set_boolean(m_hdr);
}

void DovazuRere::collect_shared_values(MetadataDeclarationSet& provided, MetadataDeclarationSet&) const
{
    for (uint32_t slot = FIRST_PARTICLE_SLOT; slot < FIRST_PARTICLE_SLOT + PARTICLE_SLOT_COUNT; ++slot)
        provided.insert({this, slot, get_shared_value_key(slot), METADATA_PROVIDES, particle_value_size(slot)});
}

Perks DovazuRere::get_own_perks() const
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

bool DovazuRere::can_be_master_for(const RenderableComponent* slave) const
{
    if (slave == nullptr)
        return false;
    const std::wstring& name = slave->get_class_info().get_class_name();
    for (const AddParticleAction& action : ADD_PARTICLE_ACTIONS)
        if (name == slave_class(action, m_generation))
            return true;
    return false;
}

// ---- Pass preparation ----

void DovazuRere::build_layers(LayerTable& table, double roughness) const
{
    build_layer_table(table, m_scaling, roughness, m_first_cell_size, m_octaves_count, m_fraction);
}

void DovazuRere::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    std::fill(std::begin(m_published), std::end(m_published), false);
    m_publishes = false;
    for (const uint32_t slot : get_read_shared_value_indices())
        if (slot >= FIRST_PARTICLE_SLOT && slot < FIRST_PARTICLE_SLOT + PARTICLE_SLOT_COUNT)
            m_published[slot - FIRST_PARTICLE_SLOT] = m_publishes = true;
    m_inside_loop = is_inside_loop();
    m_layer_slot = renderer.allocate_sampling_context_slot();
    m_draw_slot = renderer.allocate_sampling_context_slot();
    if (!is_changed())
        return;

    m_active_particle = m_hdr ? &m_hdr_particle : &m_particle;
    m_active_particle->update();
    (m_hdr ? m_hdr_background : m_background).update();
    m_explicit_pixels = m_active_particle->map != nullptr && m_active_particle->map->is_bitmap_based_upstream();
    for (ValueInput* value :
         {&m_roughness, &m_offset_h, &m_offset_chaos_h, &m_offset_v, &m_offset_chaos_v, &m_rotation, &m_rotation_chaos,
          &m_size, &m_size_chaos, &m_squash, &m_squash_chaos, &m_opacity, &m_opacity_chaos, &m_depth})
        value->update();
    if (has_list_inputs())
    {
        m_layer_order.update();
        (m_hdr ? m_hdr_particle_mode : m_particle_mode).update();
    }

    const uint32_t repeats = std::max(1u, input(L"ParticleRepeats").get_unsigned_value());
    m_density = std::max(1u, input(L"ParticlePerCell").get_unsigned_value());
    m_first_cell_size = (1.0 / static_cast<double>(repeats)) * (1.0 / static_cast<double>(m_density));
    const int64_t cells = static_cast<int64_t>(repeats) * static_cast<int64_t>(m_density);
    m_period_x = static_cast<int64_t>(Zelk::Math::round_to_int(get_seamless_region_x())) * cells;
    m_period_y = static_cast<int64_t>(Zelk::Math::round_to_int(get_seamless_region_y())) * cells;

    // The layer count is checked after the partial layer is added, and a count that is no number is refused.
    m_details = input(L"Details").get_real_value();
    const double layers = m_details + 1.0;
    const double whole = std::isfinite(layers) ? std::trunc(layers) : 0.0;
    const double count = whole + (layers - whole >= 1e-6 ? 1.0 : 0.0);
    // Each generation's failed check names the source file and line its messages have always named.
    if (!(count >= 1.0 && count <= static_cast<double>(MAX_OCTAVES)))
        Zelk::Helpers::raise_check_failed("m_octaves_count <= MAX_OCTAVES", L"Invalid octaves count", "initialize",
                                          m_generation >= 3   ? "PVN/Source/PVNLibComponents/BomberPlus3"
                                          : m_generation == 2 ? "PVN/Source/PVNLibComponents/BomberPlus2"
                                                              : "PVN/Source/PVNLibComponents/BomberPlus",
                                          m_generation >= 3 ? 381u : 376u);
    m_octaves_count = static_cast<uint32_t>(count);
    m_fraction = layers - whole;
    if (!has_list_inputs())
        m_fixed_blend = m_hdr ? get_hdr_blend_function(m_hdr_particle_mode.point->get_unsigned_value())
                              : get_blend_function(m_particle_mode.point->get_unsigned_value());

    const uint32_t scaling = input(L"OctavesScaleMode").get_unsigned_value();
    if (scaling > LAYERS_BALANCED)
        throw Zelk::ArgumentError(
            format(L"Unexpected octaves scale mode %u in bomber '%ls'.", scaling, get_name().c_str()));
    m_scaling = static_cast<LayerScaling>(scaling);
    if (m_roughness.map == nullptr)
        build_layers(m_layers, m_roughness.constant);

    const uint32_t sorting = input(L"DepthSorting").get_unsigned_value();
    if (sorting > 1)
        throw Zelk::ArgumentError(
            format(L"Unexpected depth order mode %u in bomber '%ls'.", sorting, get_name().c_str()));
    m_compare = sorting == 0 ? compare_across_layers : compare_within_layers;

    m_seed_base = randomize(input(L"Variation").get_unsigned_value());
    for (uint32_t k = 0; k < MAX_OCTAVES; ++k)
        m_layer_seeds[k] = (m_seed_base | (m_seed_base << 16)) ^ (k << 16);
    if (!has_list_inputs())
        m_reversed_layers = m_layer_order.point->get_unsigned_value() != 0;
    build_neighbourhood(m_template, m_density);
    for (uint32_t i = 0; i < PARTICLE_SLOT_COUNT; ++i)
        m_keys[i] = get_shared_value_key(FIRST_PARTICLE_SLOT + i);
}

void DovazuRere::bind_sampling_context(SamplingContext& context)
{
    MapEngine::bind_sampling_context(context);
    delete static_cast<std::vector<Neighbourhood>*>(context.get_slot_checked(m_layer_slot));
    context.set_slot(m_layer_slot, nullptr);
    context.set_slot(m_layer_slot, new std::vector<Neighbourhood>(m_octaves_count, m_template));
    delete static_cast<DrawList*>(context.get_slot_checked(m_draw_slot));
    context.set_slot(m_draw_slot, nullptr);
    auto list = std::make_unique<DrawList>();
    list->entries.resize(static_cast<std::size_t>(m_octaves_count) * m_template.particles);
    context.set_slot(m_draw_slot, list.release());
}

void DovazuRere::unbind_sampling_context(SamplingContext& context)
{
    MapEngine::unbind_sampling_context(context);
    delete static_cast<std::vector<Neighbourhood>*>(context.get_slot_checked(m_layer_slot));
    context.set_slot(m_layer_slot, nullptr);
    delete static_cast<DrawList*>(context.get_slot_checked(m_draw_slot));
    context.set_slot(m_draw_slot, nullptr);
}

// ---- Sampling ----

void DovazuRere::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                uint64_t key)
{
    if (m_roughness.map != nullptr)
    {
        LayerTable table;
        build_layers(table, m_roughness.sample(record, context, states, key, false));
        sample_background(record, context, states, key);
        render_particles(record, context, states, key, table, true);
        return;
    }
    sample_background(record, context, states, key);
    render_particles(record, context, states, key, m_layers, m_inside_loop);
}

void DovazuRere::sample_background(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t key)
{
    (m_hdr ? m_hdr_background : m_background).sample(record, context, states, key, m_hdr);
    record.checksum = merge_sample_checksum(record.checksum, get_checksum_salt());
}

void DovazuRere::render_particles(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                  uint64_t key, const LayerTable& table, bool force)
{
    const uint32_t n = table.count;
    if (n == 0)
        return;
    double x = record.x;
    double y = record.y;
    wrap_point(x, y);
    // Cells of the finest layer must stay well inside the 32-bit range (with their neighbourhood); farther out,
    // and at points that are no numbers, only the background is drawn.
    const double finest = table.entries[n - 1].cell_size;
    if (!(std::fabs(x / finest) < 2.0e9 && std::fabs(y / finest) < 2.0e9))
        return;

    auto& layers = *static_cast<std::vector<Neighbourhood>*>(context.get_slot(m_layer_slot));
    DrawList& list = *static_cast<DrawList*>(context.get_slot(m_draw_slot));
    bool changed = false;
    for (uint32_t k = 0; k < n; ++k)
        changed = update_layer_particles(x, y, context, states, key, table, k, layers[k]) || changed;

    // The layer order is read at every sample (it may vary over the plane); a new order rebuilds the list.
    const uint32_t order =
        has_list_inputs() ? m_layer_order.sample(record, context, states, key) : (m_reversed_layers ? 1u : 0u);
    const uint32_t per_layer = m_template.particles;
    const std::size_t count = static_cast<std::size_t>(n) * per_layer;
    if (changed || force || !list.built || order != list.order)
    {
        list.order = order;
        list.built = true;
        for (uint32_t k = 0; k < n; ++k)
        {
            Neighbourhood& state = layers[k];
            const uint32_t draw_layer = order != 0 ? n - 1 - k : k;
            uint32_t index = draw_layer * per_layer;
            const double weight = table.entries[k].weight;
            for (int32_t row = 0; row < state.side; ++row)
            {
                const int32_t h = static_cast<int32_t>((state.row_widths[static_cast<std::size_t>(row)] - 1) / 2);
                for (int32_t column = state.radius - h; column <= state.radius + h; ++column, ++index)
                    list.entries[index] = {&state.at(column, row), weight, draw_layer, index};
            }
        }
        if (m_depth.map != nullptr)
            std::sort(list.entries.begin(), list.entries.begin() + static_cast<std::ptrdiff_t>(count), m_compare);
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        const DrawEntry& entry = list.entries[i];
        const Particle& particle = *entry.particle;
        if (!(particle.opacity > 1e-7) || !(particle.width > 0.0) || !(particle.height > 0.0))
            continue;
        double u;
        double v;
        if (map_to_particle(x, y, particle, u, v))
            composite_particle(record, context, states, key, entry, u, v);
    }
}

bool DovazuRere::update_layer_particles(double x, double y, SamplingContext& context, const MetadataStack* states,
                                        uint64_t key, const LayerTable& table, uint32_t layer, Neighbourhood& state)
{
    const double s = table.entries[layer].cell_size;
    const int32_t cx = Zelk::Math::floor_to_int(x / s);
    const int32_t cy = Zelk::Math::floor_to_int(y / s);
    if (cx == state.last_x && cy == state.last_y && !m_inside_loop)
        return false;
    bool shifted = false;
    if (!m_inside_loop && cy == state.last_y && state.last_x != Neighbourhood::NONE && cx == state.last_x + 1)
    {
        state.ring_x = (state.ring_x + 1) % static_cast<uint32_t>(state.side);
        shifted = true;
    }
    state.last_x = cx;
    state.last_y = cy;
    const int32_t r = state.radius;
    for (int32_t i = -r; i <= r; ++i)
    {
        const int32_t h = static_cast<int32_t>((state.row_widths[static_cast<std::size_t>(i + r)] - 1) / 2);
        for (int32_t j = shifted ? h : -h; j <= h; ++j)
            generate_particle(state.at(j + r, i + r), cx + j, cy + i, layer, s, context, states, key);
    }
    return true;
}

uint32_t DovazuRere::get_cell_seed(int32_t cell_x, int32_t cell_y, uint32_t layer) const
{
    int64_t x = cell_x;
    int64_t y = cell_y;
    if (get_last_settings().seamless)
    {
        const int64_t px = m_period_x * (int64_t{1} << layer);
        const int64_t py = m_period_y * (int64_t{1} << layer);
        if (x < 0)
            x += px;
        else if (x >= px)
            x -= px;
        if (y < 0)
            y += py;
        else if (y >= py)
            y -= py;
    }
    return ((static_cast<uint32_t>(x) * 702395077u) ^ (static_cast<uint32_t>(y) * 915488749u) ^ m_layer_seeds[layer]) +
           1u;
}

void DovazuRere::generate_particle(Particle& particle, int32_t cell_x, int32_t cell_y, uint32_t layer, double cell_size,
                                   SamplingContext& context, const MetadataStack* states, uint64_t key)
{
    const double density = static_cast<double>(m_density);
    particle.layer = layer;
    SampleRecord at_cell;
    at_cell.x = cell_size * (static_cast<double>(cell_x) + 0.5);
    at_cell.y = cell_size * (static_cast<double>(cell_y) + 0.5);
    particle.seed = get_cell_seed(cell_x, cell_y, layer);
    const uint32_t u = particle.seed ^ m_seed_base;
    double r[6];
    for (uint32_t n = 0; n < 6; ++n)
        r[n] = Zelk::Math::integer_noise(static_cast<int32_t>(u + n));

    const double offset_h = m_offset_h.sample(at_cell, context, states, key, false);
    const double chaos_h = m_offset_chaos_h.sample(at_cell, context, states, key, false);
    const double offset_v = m_offset_v.sample(at_cell, context, states, key, false);
    const double chaos_v = m_offset_chaos_v.sample(at_cell, context, states, key, false);
    const double dx = clamp_signed(2.0 * offset_h - 1.0 + chaos_h * (2.0 * r[0] - 1.0));
    const double dy = clamp_signed(2.0 * offset_v - 1.0 + chaos_v * (2.0 * r[1] - 1.0));
    particle.centre_x = at_cell.x + dx * density * cell_size / 2.0;
    particle.centre_y = at_cell.y + dy * density * cell_size / 2.0;

    SampleRecord at_centre;
    at_centre.x = particle.centre_x;
    at_centre.y = particle.centre_y;
    const double rotation = m_rotation.sample(at_centre, context, states, key, false);
    const double rotation_chaos = m_rotation_chaos.sample(at_centre, context, states, key, false);
    const double angle = (rotation + rotation_chaos * (r[2] - 0.5)) * Zelk::Math::TWO_PI;
    Zelk::Math::sin_cos(angle, particle.sine, particle.cosine);
    particle.rotation = angle / Zelk::Math::TWO_PI;
    const double size = m_size.sample(at_centre, context, states, key, false);
    const double size_chaos = m_size_chaos.sample(at_centre, context, states, key, false);
    particle.size = clamp_unit_or_zero(size + size_chaos * (2.0 * r[3] - 1.0));
    const double squash = m_squash.sample(at_centre, context, states, key, false);
    const double squash_chaos = m_squash_chaos.sample(at_centre, context, states, key, false);
    const double q = clamp_unit_or_zero(squash + squash_chaos * (2.0 * r[4] - 1.0));
    particle.squash = q;
    const double width_factor = q < 0.5 ? 1.0 : 2.0 * (1.0 - q);
    const double height_factor = q > 0.5 ? 1.0 : 2.0 * q;
    particle.width = density * (cell_size * (particle.size * width_factor));
    particle.height = density * (cell_size * (particle.size * height_factor));
    for (int n = 0; n < 4; ++n)
    {
        particle.corner_x[n] = particle.centre_x + particle.width * 1.4142135623730951 * std::cos(angle + PHI[n]) * 0.5;
        particle.corner_y[n] =
            particle.centre_y + particle.height * 1.4142135623730951 * std::sin(angle + PHI[n]) * 0.5;
    }
    // A depth that is no number would break the draw order; it counts as 0.
    const double depth = m_depth.sample(at_centre, context, states, key, true);
    particle.depth = std::isnan(depth) ? 0.0 : depth;
    const double opacity = m_opacity.sample(at_centre, context, states, key, false);
    const double opacity_chaos = m_opacity_chaos.sample(at_centre, context, states, key, false);
    particle.opacity = clamp_unit_or_zero(opacity + opacity_chaos * (2.0 * r[5] - 1.0));
}

void DovazuRere::composite_particle(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                    uint64_t key, const DrawEntry& entry, double u, double v)
{
    const Particle& particle = *entry.particle;
    SampleRecord q;
    q.x = u;
    q.y = v;
    const ColorInput& source = *m_active_particle;
    if (source.map != nullptr)
    {
        MetadataStack local(states);
        double normalized_layer = 0.0;
        double corner_x[4];
        double corner_y[4];
        if (m_publishes)
        {
            if (m_details != 0.0)
                normalized_layer = clamp_unit_or_zero(static_cast<double>(particle.layer) / m_details);
            if (m_published[PARTICLE_CORNER_X - FIRST_PARTICLE_SLOT] ||
                m_published[PARTICLE_CORNER_Y - FIRST_PARTICLE_SLOT])
                for (int n = 0; n < 4; ++n)
                {
                    corner_x[n] = particle.corner_x[n];
                    corner_y[n] = particle.corner_y[n];
                    if (m_generation >= 2)
                        wrap_point(corner_x[n], corner_y[n]);
                }
            const void* values[PARTICLE_SLOT_COUNT] = {
                &particle.seed,     &normalized_layer, &particle.layer,  &particle.centre_x, &particle.centre_y,
                &particle.rotation, &particle.size,    &particle.squash, corner_x,           corner_y};
            for (uint32_t i = 0; i < PARTICLE_SLOT_COUNT; ++i)
                if (m_published[i])
                    push_shared_value(local, m_keys[i], values[i], particle_value_size(FIRST_PARTICLE_SLOT + i));
        }
        const uint64_t particle_key = input_sample_key(*source.point, key);
        if (m_hdr)
            source.map->sample_hdr_cached(q, context, &local, particle_key);
        else
            source.map->sample_cached(q, context, &local, particle_key);
    }
    else
    {
        q.red = source.color[0];
        q.green = source.color[1];
        q.blue = source.color[2];
        q.alpha = source.color[3];
    }
    const uint32_t salt = get_checksum_salt();
    if (m_explicit_pixels)
    {
        const double position[2] = {u, v};
        Zelk::Adler32 checksum(0);
        checksum.update(position, sizeof(position));
        q.checksum = merge_sample_checksum(q.checksum, checksum.get_value() ^ salt);
    }
    BlendFunction blend = m_fixed_blend;
    if (has_list_inputs())
        blend = m_hdr ? get_hdr_blend_function(m_hdr_particle_mode.sample(record, context, states, key))
                      : get_blend_function(m_particle_mode.sample(record, context, states, key));
    if (blend == nullptr)
        blend = m_hdr ? blend_normal_hdr : blend_normal;
    BlendColor colour{record.red, record.green, record.blue, record.alpha};
    blend(colour, colour, BlendColor{q.red, q.green, q.blue, q.alpha}, particle.opacity * entry.weight);
    record.red = colour.red;
    record.green = colour.green;
    record.blue = colour.blue;
    record.alpha = colour.alpha;
    record.checksum = merge_sample_checksum(record.checksum, q.checksum);
    record.checksum = merge_sample_checksum(record.checksum, particle.seed ^ salt);
}

} // namespace PVNLib
