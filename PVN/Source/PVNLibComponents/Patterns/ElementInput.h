// The element inputs of the pattern masters: slaves that read, from the metadata stack of a sample, one value
// their master publishes about the element under the point. The coordinate inputs output it as grey; the
// Randomizer turns the element identifier into a number per element that blends its Minimum and Maximum
// colours. Outside their master's sampling (or without a master) they output their Preview value. Each class
// lives in a source file of its own that registers it.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Patterns/ElementInputs.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Core/Serialization.h"

#include <algorithm>

namespace PVNLib
{

namespace ElementInputMasters
{

inline constexpr const wchar_t* MASTER_CLASSES[] = {L"PatternsPlus",  L"TilesPlus",  L"PavementsPlus",  L"BricksPlus",
                                                    L"PatternsPlus2", L"TilesPlus2", L"PavementsPlus2", L"BricksPlus2"};

inline constexpr uint32_t RANDOMIZER_INDEX = 4;

} // namespace ElementInputMasters

class ElementInputEngine : public MapEngine
{
public:
    ~ElementInputEngine() override { prepare_destruction(); }

    static ComponentInterfaceDescription describe(uint32_t index)
    {
        if (index != ElementInputMasters::RANDOMIZER_INDEX)
            return {};
        return describe_inputs({
            {L"Minimum", L"Minimum", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
            {L"Maximum", L"Maximum", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
            {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0, 1, 30000},
        });
    }

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override
    {
        MapEngine::get_properties(properties, interface_id);
        if (has_property_interface(interface_id, PROPERTY_INTERFACE_ORDINARY))
            append_property(properties, get_property(L"Preview", get_property_interface_id(
                                                                     interface_id, PROPERTY_INTERFACE_ORDINARY)));
    }

    Property get_property(const std::wstring& name, uint32_t interface_id) const override
    {
        if (name != L"Preview")
            return MapEngine::get_property(name, interface_id);
        Property property(L"Preview", L"Preview", is_randomizer() ? PROPERTY_REAL : PROPERTY_VALUE, 5, interface_id,
                          false);
        if (is_randomizer())
        {
            property.set_real_range(0.0, 1.0);
            property.set_real(m_preview);
        }
        else
            property.set_value(m_preview);
        return property;
    }

    void set_property(const Property& property) override
    {
        if (property.get_name() != L"Preview")
        {
            MapEngine::set_property(property);
            return;
        }
        m_preview = is_randomizer() ? property.get_real() : property.get_value();
        notify_changed(nullptr);
    }

    void fetch(FetchItemHolder& holder) override
    {
        MapEngine::fetch(holder);
        const Serialization::DataItem& item = holder.get_item();
        if (item.has_item(L"Preview"))
            m_preview = item.get_item(L"Preview").get_parameter(L"value").get_real();
    }

    void store(StoreItemHolder& holder) const override
    {
        MapEngine::store(holder);
        holder.get_item()
            .add_unique_item(L"Preview")
            .add_parameter(Serialization::TYPE_REAL, L"value")
            .set_real(m_preview);
    }

    uint32_t get_slavery_type() const override { return 1; }

    // The input reads its index of its master; an unlinked one names no master, which no component provides
    // for, so it shows its Preview.
    void collect_shared_values(MetadataDeclarationSet&, MetadataDeclarationSet& required) const override
    {
        const auto* master = dynamic_cast<const SamplableComponent*>(get_master_component());
        required.insert({master, m_index, get_shared_value_key(m_index), METADATA_REQUIRES, 0});
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_RANDOMIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    bool can_be_slave_for(const RenderableComponent* master) const override
    {
        if (master == nullptr)
            return false;
        const std::wstring& name = master->get_class_info().get_class_name();
        return std::any_of(std::begin(ElementInputMasters::MASTER_CLASSES),
                           std::end(ElementInputMasters::MASTER_CLASSES),
                           [&](const wchar_t* candidate) { return name == candidate; });
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapEngine::initialize(renderer, flow_values);
        if (!is_randomizer() || !is_changed())
            return;
        m_minimum.update();
        m_maximum.update();
        if (get_interface().has_connection_point(L"Variation"))
            m_variation = input(L"Variation").get_unsigned_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        // The key names the master as it is linked now (the input itself without one).
        const void* value = states != nullptr ? find_metadata(*states, get_shared_value_key(m_index)) : nullptr;
        if (!is_randomizer())
        {
            const double v = value != nullptr ? *static_cast<const double*>(value) : m_preview;
            record.red = v;
            record.green = v;
            record.blue = v;
            record.alpha = 1.0;
            return;
        }
        double t = m_preview;
        if (value != nullptr)
        {
            const uint32_t id = *static_cast<const uint32_t*>(value);
            const uint32_t render = static_cast<uint32_t>(get_last_settings().variation);
            uint32_t n = (m_variation * 521u) ^ ((render << 16) + id);
            n = (n << 13) ^ n;
            const uint32_t m = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
            t = (2.0 + m * -9.313225746154785e-10) * 0.5;
        }
        m_minimum.sample(record, context, states, key, true);
        const double minimum[3] = {record.red, record.green, record.blue};
        m_maximum.sample(record, context, states, key, true);
        record.red = minimum[0] * (1.0 - t) + record.red * t;
        record.green = minimum[1] * (1.0 - t) + record.green * t;
        record.blue = minimum[2] * (1.0 - t) + record.blue * t;
        record.alpha = 1.0;
    }

    double get_preview() const { return m_preview; }

protected:
    ElementInputEngine(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description, const ElementInputClass& entry)
        : MapEngine(manager, params, description), m_index(entry.index), m_preview(entry.preview)
    {
        if (!is_randomizer())
            return;
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_minimum = ColorInput(input(L"Minimum"));
            m_maximum = ColorInput(input(L"Maximum"));
            m_minimum.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_minimum.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_maximum.color[0] = m_maximum.color[1] = m_maximum.color[2] = m_maximum.color[3] = 1.0;
            m_maximum.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_maximum.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            input(L"Variation").apply_default_unsigned_value(defaults, 1);
        });
    }

private:
    bool is_randomizer() const { return m_index == ElementInputMasters::RANDOMIZER_INDEX; }

    uint32_t m_index;
    double m_preview;
    ColorInput m_minimum;
    ColorInput m_maximum;
    uint32_t m_variation = 0;
};

template <uint32_t Index>
class ElementInput : public FrameRegistration<ElementInput<Index>, ElementInputEngine>
{
    using Frame = FrameRegistration<ElementInput<Index>, ElementInputEngine>;
    static constexpr const ElementInputClass& ENTRY = ELEMENT_INPUT_CLASSES[Index - FIRST_ELEMENT_VALUE];

public:
    ElementInput(ComponentManager* manager, const ComponentCreateParams& params)
        : Frame(manager, params, get_class_interface_description(), ENTRY)
    {
    }
    ~ElementInput() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(ENTRY.class_name, ENTRY.display_name, L"Slaves", PLACEMENT_OTHERS, false,
                                    CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description()
    {
        return ElementInputEngine::describe(Index);
    }
    // The component item: the common items, the inputs and the Preview value.
    static void create_component_schema(Serialization::Schema& item)
    {
        create_component_item_schema(item, get_class_interface_description());
        item.add_item(L"Preview", Serialization::ITEM_UNIQUE)
            .add_parameter(L"value", Serialization::TYPE_REAL, Serialization::PARAMETER_REQUIRED);
    }
};

} // namespace PVNLib
