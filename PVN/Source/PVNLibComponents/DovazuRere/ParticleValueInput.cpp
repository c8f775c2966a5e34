/*
 * Implements a family of maps that turn one value of the particle being drawn into a colour. A
 * single table describes the classes, and an instance keeps only its row number, from which its
 * inputs, stored type, accepted masters and conversion follow. When sampled, it looks up the
 * master's value on the metadata stack and falls back to the user's preview value if there is
 * none. The description, the constructor, initialize and compute_sample all branch on the same
 * output kind, so a new kind with inputs needs a case in each of them.
 */
#include "PVNLibComponents/DovazuRere/ParticleValueInput.h"

#include "PVNLibComponents/DovazuRere/DovazuRere.h"

#include "PVNLib/Core/Property.h"

#include <cmath>

namespace PVNLib
{

namespace
{

// How a class turns the value it reads into a colour.
enum class Output
{
    // The double goes out unchanged in all three channels.
    GREY,
    // The published value goes out unchanged; the preview, set from -1 to 1, is first moved to the
    // range 0 to 1.
    SQUASH,
    // As ROTATION, but brought into 0 to 1 turns by fold_rotation.
    ROTATION_FOLDED,
    ROTATION,
    // The value itself is the blend factor between Minimum and Maximum.
    LERP_LAYER,
    // The blend factor is a pseudo-random number hashed from the seed.
    LERP_RANDOM,
    // Layer number times Multiplier plus Offset.
    LAYER_LINEAR,
    // Picks one of four doubles by the Corner list.
    CORNER,
};

// Masters a class accepts, by generation of the Dovazu Rere.
constexpr uint32_t MASTER_1 = 1;
// Each generation has its own bit, so a row can accept several by combining them.
constexpr uint32_t MASTER_2 = 2;
constexpr uint32_t MASTER_3 = 4;

// One row of the table below. The slot and the output must agree on the type: compute_sample casts
// the published pointer by output alone, so LERP_RANDOM and LAYER_LINEAR need a 32-bit slot,
// CORNER one with four doubles and the others a single double.
struct SlaveClass
{
    const wchar_t* class_name;
    const wchar_t* display_name;
    bool obsolete;
    uint32_t slot;
    Output output;
    uint32_t preview_type; // PROPERTY_REAL, PROPERTY_VALUE or PROPERTY_UNSIGNED
    // The two limits are applied to unsigned and real previews; for PROPERTY_VALUE they are not
    // used and stay 0.
    double preview_minimum;
    double preview_maximum;
    double preview_default;
    // Brings the preview to a blend factor for the two LERP outputs: the older randomizer's
    // preview of 7 on its scale of 0 to 10 becomes 7 * 0.1 = 0.7.
    double preview_scale;
    bool clamps;
    uint32_t masters;
    // Whether a map may drive the Corner list.
    bool samplable_corner;
};

// The position of a row is the kind passed to the functions below, so inserting or moving rows
// changes which class a kind stands for.
constexpr SlaveClass SLAVES[] = {
    {L"BomberPlusParticleRandomizer2", L"Randomizer", false, PARTICLE_SEED, Output::LERP_RANDOM, PROPERTY_REAL, 0.0,
     1.0, 0.0, 1.0, true, MASTER_2 | MASTER_3, false},
    {L"BomberPlusNormalizedLayer", L"Normalized Layer", false, PARTICLE_NORMALIZED_LAYER, Output::LERP_LAYER,
     PROPERTY_REAL, 0.0, 1.0, 0.33, 1.0, true, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusLayer", L"Layer", false, PARTICLE_LAYER, Output::LAYER_LINEAR, PROPERTY_UNSIGNED, 0.0, 11.0, 0.0, 1.0,
     true, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleCenterX", L"Center X", false, PARTICLE_CENTER_X, Output::GREY, PROPERTY_VALUE, 0.0, 0.0, 0.5,
     1.0, true, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleCenterY", L"Center Y", false, PARTICLE_CENTER_Y, Output::GREY, PROPERTY_VALUE, 0.0, 0.0, 0.5,
     1.0, true, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleRotation2", L"Rotation", false, PARTICLE_ROTATION, Output::ROTATION_FOLDED, PROPERTY_REAL, 0.0,
     1.0, 0.0, 1.0, false, MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleSize", L"Size", false, PARTICLE_SIZE, Output::GREY, PROPERTY_REAL, 0.0, 1.0, 1.0, 1.0, false,
     MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleSquash", L"Squash", false, PARTICLE_SQUASH, Output::SQUASH, PROPERTY_REAL, -1.0, 1.0, 0.0, 1.0,
     false, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleCornerX2", L"Corner X", false, PARTICLE_CORNER_X, Output::CORNER, PROPERTY_VALUE, 0.0, 0.0,
     0.0, 1.0, true, MASTER_2 | MASTER_3, true},
    {L"BomberPlusParticleCornerY2", L"Corner Y", false, PARTICLE_CORNER_Y, Output::CORNER, PROPERTY_VALUE, 0.0, 0.0,
     0.0, 1.0, true, MASTER_2 | MASTER_3, true},
    {L"BomberPlusParticleCornerX", L"Corner X 6.003", true, PARTICLE_CORNER_X, Output::CORNER, PROPERTY_VALUE, 0.0, 0.0,
     0.0, 1.0, true, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleCornerY", L"Corner Y 6.003", true, PARTICLE_CORNER_Y, Output::CORNER, PROPERTY_VALUE, 0.0, 0.0,
     0.0, 1.0, true, MASTER_1 | MASTER_2 | MASTER_3, false},
    {L"BomberPlusParticleRandomizer", L"Randomizer 5.006", true, PARTICLE_SEED, Output::LERP_RANDOM, PROPERTY_UNSIGNED,
     0.0, 10.0, 0.0, 0.1, true, MASTER_1, false},
    {L"BomberPlusParticleRotation", L"Rotation 5.006", true, PARTICLE_ROTATION, Output::ROTATION, PROPERTY_REAL, 0.0,
     1.0, 0.0, 1.0, false, MASTER_1, false},
};

// The index is not checked; kind must be a valid row number.
const SlaveClass& slave(int kind)
{
    return SLAVES[kind];
}

// Masters are recognized by class name. A class that isn't one of the three gives 0, which matches
// no row's mask.
uint32_t master_generation_bit(const RenderableComponent& master)
{
    const std::wstring& name = master.get_class_info().get_class_name();
    if (name == L"BomberPlus3")
        return MASTER_3;
    if (name == L"BomberPlus2")
        return MASTER_2;
    if (name == L"BomberPlus")
        return MASTER_1;
    return 0;
}

// Both PROPERTY_REAL and PROPERTY_VALUE previews are stored as reals. The schema, fetch and store
// have to agree on this choice.
uint32_t stored_parameter_type(const SlaveClass& c)
{
    return c.preview_type == PROPERTY_UNSIGNED ? Serialization::TYPE_UNSIGNED : Serialization::TYPE_REAL;
}

} // namespace

ClassInfo ParticleValueInput::class_info(int kind)
{
    const SlaveClass& c = slave(kind);
    return ClassInfo(c.class_name, c.display_name, c.obsolete ? L"Obsolete" : L"Slaves", PLACEMENT_OTHERS, false,
                     CLASS_TYPE_MAP, CLASS_DOMAIN_NORMAL, 1, 0, 0, true);
}

// The constructor looks the inputs up by the names given here, so a renamed point must be changed
// in both places.
ComponentInterfaceDescription ParticleValueInput::describe(int kind)
{
    const SlaveClass& c = slave(kind);
    ComponentInterfaceDescription d;
    switch (c.output)
    {
    case Output::LERP_RANDOM:
    case Output::LERP_LAYER:
        d.add_connection_point(L"Minimum", L"Minimum", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
        d.add_connection_point(L"Maximum", L"Maximum", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR);
        // Only the random kind gets Variation; initialize tests for the point before reading it.
        if (c.output == Output::LERP_RANDOM)
            d.add_connection_point(L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0)
                .set_unsigned_range(1, 30000);
        break;
    case Output::LAYER_LINEAR:
        d.add_connection_point(L"Multiplier", L"Multiplier", CONNECTION_POINT_GRAYSCALE,
                               CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR);
        d.add_connection_point(L"Offset", L"Offset", CONNECTION_POINT_GRAYSCALE,
                               CONNECTION_POINT_SAMPLABLE | CONNECTION_POINT_HDR);
        break;
    case Output::CORNER:
        d.add_connection_point(L"Corner", L"Corner", CONNECTION_POINT_LIST,
                               c.samplable_corner ? CONNECTION_POINT_SAMPLABLE : 0u);
        break;
    default:
        break;
    }
    return d;
}

void ParticleValueInput::create_component_schema(Serialization::Schema& item, int kind)
{
    create_component_item_schema(item, describe(kind));
    item.add_item(L"Preview", Serialization::ITEM_UNIQUE)
        .add_parameter(L"value", stored_parameter_type(slave(kind)), Serialization::PARAMETER_REQUIRED);
}

// Integer noise in wrapping 32-bit arithmetic: the same three inputs give the same number, so a
// particle keeps its random value for every pixel. The shift by 16 drops the upper half of
// render_variation.
double ParticleValueInput::random_fraction(uint32_t seed, uint32_t variation, uint32_t render_variation)
{
    uint32_t n = (variation * 521u) ^ ((render_variation << 16) + seed);
    n ^= n << 13;
    // The mask keeps h below 2^31, so the result lies above 0 and reaches 1 at h = 0. With
    // variation 1, seed 521 and render variation 0, n is 521 ^ 521 = 0, h is 1376312589 and the
    // result is about 0.359.
    const uint32_t h = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return (2.0 - static_cast<double>(h) * (1.0 / 1073741824.0)) * 0.5;
}

// Values from 0 to 1 stay as they are, including 1 itself. -0.25 becomes 0.75 and 1.25 becomes
// 0.25. Whole turns depend on the side: 2 gives 2 - (2 - 1) = 1, while -1 gives 0.
double ParticleValueInput::fold_rotation(double turns)
{
    if (turns < 0.0)
        return turns - std::floor(turns);
    if (turns > 1.0)
        return turns - (std::ceil(turns) - 1.0);
    return turns;
}

ParticleValueInput::ParticleValueInput(ComponentManager* manager, const ComponentCreateParams& params, int kind)
    : MapEngine(manager, params, describe(kind)), m_kind(kind), m_preview(slave(kind).preview_default)
{
    construct([&] {
        const Serialization::DataItem* defaults = params.get_defaults();
        switch (slave(kind).output)
        {
        case Output::LERP_RANDOM:
        case Output::LERP_LAYER:
            m_minimum = ColorInput(input(L"Minimum"));
            m_maximum = ColorInput(input(L"Maximum"));
            // Black and white make the blend a plain grey equal to the factor.
            m_minimum.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_maximum.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_minimum.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_maximum.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if (slave(kind).output == Output::LERP_RANDOM)
                input(L"Variation").apply_default_unsigned_value(defaults, 1);
            break;
        case Output::LAYER_LINEAR:
            m_multiplier = ValueInput(input(L"Multiplier"));
            m_offset = ValueInput(input(L"Offset"));
            // With a multiplier of 0.2 and no offset, layer 3 comes out as 0.6 and layer 5 as full
            // white.
            m_multiplier.apply_default(defaults, 0.2, 1);
            m_offset.apply_default(defaults, 0.0, 1);
            break;
        case Output::CORNER:
            m_corner = IntegerInput(input(L"Corner"));
            // The order of the names is the index compute_sample uses in the published array, so
            // it must match the order in which the master writes its corners.
            for (const wchar_t* corner : {L"Top-Left", L"Top-Right", L"Bottom-Right", L"Bottom-Left"})
                m_corner.point->add_string(corner);
            m_corner.apply_default(defaults, 0);
            break;
        default:
            break;
        }
    });
}

ParticleValueInput::~ParticleValueInput()
{
    prepare_destruction();
}

// ---- Properties and stored items ----

void ParticleValueInput::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    MapEngine::get_properties(properties, interface_mask);
    // The preview is offered on the ordinary interface alone, so it is left out when the mask
    // doesn't ask for that one.
    if (has_property_interface(interface_mask, PROPERTY_INTERFACE_ORDINARY))
        append_property(properties, get_property(L"Preview", get_property_interface_id(interface_mask,
                                                                                       PROPERTY_INTERFACE_ORDINARY)));
}

Property ParticleValueInput::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name != L"Preview")
        return MapEngine::get_property(name, interface_id);
    const SlaveClass& c = slave(m_kind);
    // The property takes a non-const component, though this getter is const.
    Property property(const_cast<ParticleValueInput&>(*this), L"Preview", L"Preview", c.preview_type, 5, interface_id,
                      false);
    if (c.preview_type == PROPERTY_UNSIGNED)
    {
        property.set_unsigned_range(static_cast<uint32_t>(c.preview_minimum), static_cast<uint32_t>(c.preview_maximum));
        // m_preview is a double for all kinds; unsigned ones are converted at the edges, here and
        // in store.
        property.set_unsigned(Zelk::Math::truncate_to_low_word(m_preview));
    }
    else if (c.preview_type == PROPERTY_REAL)
    {
        property.set_real_range(c.preview_minimum, c.preview_maximum);
        property.set_real(m_preview);
    }
    else
        property.set_value(m_preview);
    return property;
}

void ParticleValueInput::set_property(const Property& property)
{
    if (property.get_name() != L"Preview")
    {
        MapEngine::set_property(property);
        return;
    }
    const uint32_t type = slave(m_kind).preview_type;
    m_preview = type == PROPERTY_UNSIGNED ? static_cast<double>(property.get_unsigned())
                : type == PROPERTY_REAL   ? property.get_real()
                                          : property.get_value();
    // The preview shows in the output whenever no particle value is found, so a change to it has
    // to be announced.
    notify_changed(nullptr);
}

void ParticleValueInput::fetch(FetchItemHolder& holder)
{
    MapEngine::fetch(holder);
    const Serialization::DataItem& item = holder.get_item();
    // An item without a preview leaves the value from the constructor, the row's default.
    if (!item.has_item(L"Preview"))
        return;
    const Serialization::DataParameter& value = item.get_item(L"Preview").get_parameter(L"value");
    m_preview =
        slave(m_kind).preview_type == PROPERTY_UNSIGNED ? static_cast<double>(value.get_unsigned()) : value.get_real();
}

void ParticleValueInput::store(StoreItemHolder& holder) const
{
    MapEngine::store(holder);
    const SlaveClass& c = slave(m_kind);
    Serialization::DataParameter& value =
        holder.get_item().add_unique_item(L"Preview").add_parameter(stored_parameter_type(c), L"value");
    if (c.preview_type == PROPERTY_UNSIGNED)
        value.set_unsigned(Zelk::Math::truncate_to_low_word(m_preview));
    else
        value.set_real(m_preview);
}

void ParticleValueInput::collect_shared_values(MetadataDeclarationSet&, MetadataDeclarationSet& required) const
{
    const uint32_t slot = slave(m_kind).slot;
    // Declares the same key that find_value looks up later, bound to the current master, so the
    // dependency on that master's value is known outside sampling.
    required.insert({dynamic_cast<const SamplableComponent*>(get_master_component()), slot, get_shared_value_key(slot),
                     METADATA_REQUIRES, 0});
}

Perks ParticleValueInput::get_own_perks() const
{
    Perks perks{};
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

bool ParticleValueInput::can_be_slave_for(const RenderableComponent* master) const
{
    // A null master is refused. The older randomizer, for example, has only bit 1 and so rejects
    // the two later generations.
    return master != nullptr && (master_generation_bit(*master) & slave(m_kind).masters) != 0;
}

bool ParticleValueInput::clamps_output() const
{
    return slave(m_kind).clamps;
}

// ---- Sampling ----

void ParticleValueInput::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    // The inputs updated below keep their state from the last pass if nothing has changed.
    if (!is_changed())
        return;
    switch (slave(m_kind).output)
    {
    case Output::LERP_RANDOM:
    case Output::LERP_LAYER:
        m_minimum.update();
        m_maximum.update();
        if (get_interface().has_connection_point(L"Variation"))
            m_variation = input(L"Variation").get_unsigned_value();
        break;
    case Output::LAYER_LINEAR:
        m_multiplier.update();
        m_offset.update();
        break;
    case Output::CORNER:
        m_corner.update();
        break;
    default:
        break;
    }
}

// Gives null when there is no stack or the value isn't on it, which callers take as the sign to
// use the preview. The pointer is untyped; its real type follows from the slot.
const void* ParticleValueInput::find_value(const MetadataStack* states) const
{
    if (states == nullptr)
        return nullptr;
    return find_metadata(*states, get_shared_value_key(slave(m_kind).slot));
}

double ParticleValueInput::preview_value() const
{
    return m_preview * slave(m_kind).preview_scale;
}

// Each case either sets v, which becomes an opaque grey at the end, or, for the two blends, writes
// the colour itself and returns.
void ParticleValueInput::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                        uint64_t key)
{
    const SlaveClass& c = slave(m_kind);
    const void* value = find_value(states);
    double v = 0.0;
    switch (c.output)
    {
    case Output::GREY:
        v = value != nullptr ? *static_cast<const double*>(value) : m_preview;
        break;
    case Output::SQUASH:
        // Moves the preview from -1..1 to 0..1, so a squash of 0 shows as 0.5.
        v = value != nullptr ? *static_cast<const double*>(value) : (m_preview + 1.0) * 0.5;
        break;
    case Output::ROTATION_FOLDED:
        // The preview is folded too, so both sources follow the same rule.
        v = fold_rotation(value != nullptr ? *static_cast<const double*>(value) : m_preview);
        break;
    case Output::ROTATION:
        v = value != nullptr ? *static_cast<const double*>(value) : m_preview;
        break;
    case Output::LERP_LAYER:
    case Output::LERP_RANDOM:
    {
        double t = preview_value();
        // A published value replaces the preview. The random kind mixes in the variation of the
        // last render settings, so changing that setting gives particles new numbers.
        if (value != nullptr)
            t = c.output == Output::LERP_LAYER ? *static_cast<const double*>(value)
                                               : random_fraction(*static_cast<const uint32_t*>(value), m_variation,
                                                                 static_cast<uint32_t>(get_last_settings().variation));
        m_minimum.sample(record, context, states, key, true);
        // Both inputs write into the same record, so the first colour must be saved before Maximum
        // is sampled over it.
        const double low[3] = {record.red, record.green, record.blue};
        m_maximum.sample(record, context, states, key, true);
        // With t = 0.25, a minimum of 0.2 and a maximum of 1.0, the channel becomes 0.75 * 0.2 +
        // 0.25 * 1.0 = 0.4.
        record.red = (1.0 - t) * low[0] + t * record.red;
        record.green = (1.0 - t) * low[1] + t * record.green;
        record.blue = (1.0 - t) * low[2] + t * record.blue;
        // The alpha of both inputs is dropped.
        record.alpha = 1.0;
        return;
    }
    case Output::LAYER_LINEAR:
    {
        // The slot holds a 32-bit integer, so it must be read as one before it is widened to
        // double.
        const double layer = value != nullptr ? static_cast<double>(*static_cast<const uint32_t*>(value))
                                              : static_cast<double>(Zelk::Math::truncate_to_low_word(m_preview));
        const double m = m_multiplier.sample(record, context, states, key, true);
        const double o = m_offset.sample(record, context, states, key, true);
        v = layer * m + o;
        break;
    }
    case Output::CORNER:
        // Without a particle there are no corners to choose from, so the preview is used and
        // Corner isn't sampled.
        if (value == nullptr)
            v = m_preview;
        else
        {
            const uint32_t index = m_corner.sample(record, context, states, key);
            // An index past the end takes the last corner, which keeps the read within the four
            // published doubles.
            v = static_cast<const double*>(value)[index < 4 ? index : 3];
        }
        break;
    }
    record.red = v;
    record.green = v;
    record.blue = v;
    record.alpha = 1.0;
}

} // namespace PVNLib
