// A named, typed input of a renderable component, optionally connected to a source component.
#pragma once

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/FilterItem.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

class ClassInfo;
class ControlComponent;
class Curve;
class Map;
class RenderableComponent;
class SamplableComponent;

// A value, default or string of a kind the point does not hold.
ZELK_DECLARE_EXCEPTION(InvalidConnectionValueType, Zelk::LogicError);
// A conversion into a kind the point does not hold.
ZELK_DECLARE_EXCEPTION(InvalidConversion, Zelk::LogicError);

// Result codes of a connection check.
enum ConnectionResult : int32_t
{
    CONNECTION_ALLOWED = 0,
    CONNECTION_INCOMPATIBLE = 1,
    CONNECTION_LOOPED = 2,
    CONNECTION_DIFFERENT_GROUPS = 3,
    CONNECTION_UNCONNECTABLE = 4,
    CONNECTION_NEEDS_SAMPLABLE = 5,
    CONNECTION_ROOT = 6,
    CONNECTION_GROUP_ROOT = 7,
    CONNECTION_OWN_MASTER = 8,
};

// Control types: the answer of a control component's get_control_type.
enum ControlType : uint32_t
{
    CONTROL_COLOR_MAP = 0,
    CONTROL_GRAYSCALE_MAP = 1,
    CONTROL_COLOR = 2,
    CONTROL_SLIDER = 3,
    CONTROL_ANGLE = 4,
    CONTROL_INT_SLIDER = 5,
    CONTROL_VALUE = 6,
    CONTROL_CHECKBOX = 7,
    CONTROL_CURVE = 8,
};

// The seven conversions from a control value kind into one target kind.
#define PVNLIB_DECLARE_CONVERSIONS(target, result)                                                                \
    virtual result convert_bool_to_##target(bool value) const;                                                    \
    virtual result convert_unsigned_to_##target(uint32_t value) const;                                            \
    virtual result convert_ranged_unsigned_to_##target(uint32_t value, uint32_t minimum, uint32_t maximum) const; \
    virtual result convert_real_to_##target(double value) const;                                                  \
    virtual result convert_big_value_to_##target(double value) const;                                             \
    virtual result convert_angle_to_##target(double value) const;                                                 \
    virtual result convert_color_to_##target(const RGBAColor& value) const;

// The perk bits of a connection point: how the key that its source is sampled under follows from the key of
// the sample that reads it, and how the sample flow counts that key.
enum PointPerk : uint32_t
{
    POINT_PERK_FORWARDS_KEYS = 1, // the reading sample's keys reach the source
    POINT_PERK_OWN_KEY = 2,       // the key is the point's own identity (tested first)
    POINT_PERK_MIXES_KEY = 4,     // the point's identity is mixed into the incoming key
    POINT_PERK_DOUBLE_WEIGHT = 8, // its keys count twice in the sample flow
};
// A point's perks once built, until its component sets others.
constexpr uint32_t DEFAULT_POINT_PERKS = POINT_PERK_FORWARDS_KEYS | POINT_PERK_MIXES_KEY;

class ConnectionPoint : public FilterItem, public virtual Zelk::Features::NonCopyable
{
public:
    // Map from control type to the flag that marks the preferred one.
    using SensibleConnections = std::map<int32_t, bool>;

    // Raised by get_properties to the owner's handler, which appends the point's own properties to the list.
    class GetPropertiesListEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        static constexpr bool answers_raiser = true;
        GetPropertiesListEventArgs(const ConnectionPoint& source_point, PropertiesList& list, uint32_t mask)
            : point(source_point), properties(list), interface_mask(mask)
        {
        }

        const ConnectionPoint& point;
        PropertiesList& properties;
        uint32_t interface_mask;
    };

    // Raised by get_property to the owner's handler, which answers a property of its own in `result`.
    class GetPropertyEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        static constexpr bool answers_raiser = true;
        GetPropertyEventArgs(const ConnectionPoint& source_point, const std::wstring& property_name, uint32_t id)
            : point(source_point), name(property_name), interface_id(id)
        {
        }

        const ConnectionPoint& point;
        std::unique_ptr<Property> result;
        std::wstring name;
        uint32_t interface_id;
    };

    ~ConnectionPoint() override;

    void release() override;
    void dispose() override;

    std::wstring get_display_name() const override { return m_caption; }
    const ClassInfo& get_class_info() const override;
    std::wstring get_description() const override { return get_title(); }
    virtual std::wstring get_title() const;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    virtual bool has_extended_values() const { return false; }

    // ---- Typed value interface; the base refuses every kind ----
    virtual bool get_bool_value() const;
    virtual uint32_t get_unsigned_value() const;
    virtual double get_real_value() const;
    virtual double get_big_value() const;
    virtual RGBAColor get_color_value() const;
    virtual Map* get_map() const;
    virtual Curve* get_curve() const;
    virtual SamplableComponent* get_samplable_component() const;
    virtual void set_bool_value(bool value);
    virtual void set_bool_value_ex(bool value);
    virtual void apply_default_bool_value(const Serialization::DataItem* defaults, bool fallback);
    virtual void set_unsigned_value(uint32_t value);
    virtual void set_unsigned_value_ex(uint32_t value);
    virtual void apply_default_unsigned_value(const Serialization::DataItem* defaults, uint32_t fallback);
    virtual void set_real_value(double value);
    virtual void set_real_value_ex(double value);
    virtual void apply_default_real_value(const Serialization::DataItem* defaults, double fallback);
    virtual void set_big_value(double value);
    virtual void set_big_value_ex(double value);
    virtual void apply_default_big_value(const Serialization::DataItem* defaults, double fallback);
    virtual void set_color_value(const RGBAColor& value);
    virtual void set_color_value_ex(const RGBAColor& value);
    virtual void apply_default_color_value(const Serialization::DataItem* defaults, const RGBAColor& fallback);
    virtual void get_input_range(uint32_t& minimum, uint32_t& maximum) const;
    virtual void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const;
    virtual void set_unsigned_range(uint32_t minimum, uint32_t maximum);
    virtual void get_real_range(double& minimum, double& maximum) const;
    virtual void set_real_range(double minimum, double maximum);
    virtual void set_real_ui_range(double minimum, double maximum);
    virtual bool can_take_control_value() const { return false; }
    virtual void set_value_from_control(const ControlComponent& control);

    // ---- Files ----
    // Reads the value from the point's own item (the child named after it).
    virtual void fetch(const Serialization::DataItem& item) = 0;
    // Writes the value, the source name and the remapper settings into the point's own item.
    virtual void store(Serialization::DataItem& item) const;
    // Writes the value only (component defaults).
    virtual void store_value(Serialization::DataItem& item) const = 0;
    virtual void fetch_remapper(const Serialization::DataItem& item) = 0;
    virtual void store_remapper(Serialization::DataItem& item) const = 0;

    // ---- Connection ----
    // The value type's verdict for a candidate source class.
    virtual int32_t check_class_connection(const ClassInfo& info) const = 0;
    virtual bool has_samplable_source() const;
    virtual RenderableComponent* get_connected_component() const;
    virtual bool has_connected_component() const { return m_source != nullptr && m_is_visible; }
    virtual Perks get_connected_component_perks(PerksMemo& memo) const;
    virtual void connected_control_value_changed(const ControlComponent& control, bool force);
    virtual void control_component_use_remapping_change(const ControlComponent& control);

    // ---- Strings and conversions ----
    virtual const std::wstring& get_string(uint32_t index) const;
    virtual void add_string(const std::wstring& text);
    PVNLIB_DECLARE_CONVERSIONS(bool, bool)
    PVNLIB_DECLARE_CONVERSIONS(unsigned, uint32_t)
    PVNLIB_DECLARE_CONVERSIONS(real, double)
    PVNLIB_DECLARE_CONVERSIONS(big_value, double)
    PVNLIB_DECLARE_CONVERSIONS(angle, double)
    PVNLIB_DECLARE_CONVERSIONS(color, RGBAColor)
    PVNLIB_DECLARE_CONVERSIONS(list, uint32_t)

    // Name of the kind of control that suits the point, shown in the remapper title.
    virtual std::wstring get_remapper_target_name() const = 0;
    virtual SensibleConnections get_sensible_connections() const;

    // ---- Accessors ----
    RenderableComponent* get_component() const { return m_component; }
    uint32_t get_type() const { return m_type; }
    uint32_t get_flags() const { return m_flags; }
    bool is_group_interface_point() const { return m_is_group_interface_point; }
    void set_caption(const std::wstring& caption) { m_caption = caption; }
    bool is_visible() const { return m_is_visible; }
    void set_visible(bool visible);
    bool is_connected() const { return m_source != nullptr; }
    bool is_required() const { return (m_flags & 0x8) != 0; }
    bool is_self_supplied() const { return (m_flags & 0x2) != 0; }
    void toggle_flags(uint32_t bits) { m_flags ^= bits; }

    bool is_propagation_blocked() const { return m_is_propagation_blocked; }
    void set_propagation_blocked() { m_is_propagation_blocked = true; }
    bool is_event_driven() const { return m_is_event_driven; }
    void set_event_driven(bool event_driven) { m_is_event_driven = event_driven; }
    // A loop's body input: the editor refreshes its row like a controlled input's.
    bool is_accumulator() const { return m_is_accumulator; }
    void set_accumulator(bool accumulator) { m_is_accumulator = accumulator; }
    bool notifies_source_initialization() const { return m_notifies_source_initialization; }
    void set_notifies_source_initialization(bool notifies) { m_notifies_source_initialization = notifies; }
    uint32_t get_editor_style() const { return m_editor_style; }
    void set_editor_style(uint32_t style) { m_editor_style = style; }

    bool is_high_precision() const { return m_is_high_precision; }
    void set_high_precision(bool high_precision);
    bool is_derivative() const { return m_is_derivative; }
    void set_derivative(bool derivative);

    // Perks are read per sample: kept inline and free of allocation and locks.
    void set_perks(uint32_t perks) { m_perks = perks; }
    void set_perks_provider(std::function<uint32_t()> provider) { m_perks_provider = std::move(provider); }
    bool has_perks(uint32_t mask) const { return ((m_perks_provider ? m_perks_provider() : m_perks) & mask) != 0; }

    // Installed by an owner that feeds the point through its property handlers: adapters bound to the owner,
    // which the point owns from then on (an adapter installed before is deleted). Each marks the point event
    // driven.
    void set_properties_list_handler(Zelk::Events::BaseEventInvokeAdapter* adapter);
    void set_property_handler(Zelk::Events::BaseEventInvokeAdapter* adapter);
    const Zelk::Events::BaseEventInvokeAdapter* get_properties_list_handler() const
    {
        return m_properties_list_handler.get();
    }
    const Zelk::Events::BaseEventInvokeAdapter* get_property_handler() const { return m_property_handler.get(); }
    void suppress_properties_list_handler(bool suppressed) { m_properties_list_handler_suppressed = suppressed; }
    void suppress_property_handler(bool suppressed) { m_property_handler_suppressed = suppressed; }

    // Connects a source after the connectability check; null disconnects.
    void connect(RenderableComponent* candidate);
    int32_t check_connection(RenderableComponent* candidate) const;

    // A control component is connected.
    bool is_controlled() const;
    ControlComponent& get_source_control_component() const;
    // The source's samplable source as a map or a curve; the source must be connected.
    Map* get_map_source() const;
    Curve* get_curve_source() const;

    ControlComponent* get_proxy_control_component() const { return m_proxy_control_component; }
    void set_proxy_control_component(ControlComponent* control);

    // ---- Remapping ----
    bool is_remapping_used() const;
    void check_remapper_property_get(const std::wstring& name, uint32_t allowed_type, uint32_t interface_id) const;
    void check_remapper_property_get(const std::wstring& name, const std::vector<uint32_t>& allowed_types,
                                     uint32_t interface_id) const;
    void check_remapper_property_set(const std::wstring& name, uint32_t allowed_type, uint32_t interface_id) const;
    void check_remapper_property_set(const std::wstring& name, const std::vector<uint32_t>& allowed_types,
                                     uint32_t interface_id) const;
    // Writes "source" (the source's name within its group) and, when controlled, the remapper settings.
    void store_source(Serialization::DataItem& item) const;
    static double remap_value(double value, double source_minimum, double source_maximum, double target_minimum,
                              double target_maximum);
    bool is_connection_sensible() const;
    int32_t get_preferred_connection() const;

    void notify_changed();

    // "'name', component 'owner'(reference)": the text naming the point in messages.
    std::wstring describe() const;

protected:
    ConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
                    uint32_t flags, uint32_t group_interface, RenderableComponent* owner);

    // Construction checks of the typed constructors.
    void check_construction_type(uint32_t type, uint32_t accepted) const;
    void check_construction_type(uint32_t type, uint32_t accepted, uint32_t other_accepted) const;
    uint64_t check_construction_types(uint32_t type, const std::vector<uint32_t>& accepted) const;
    void check_optional_flags(uint32_t flags, uint32_t accepted_mask) const;

    virtual void on_proxy_control_changed() {}
    virtual void on_connection_changed() {}
    virtual void on_visibility_changed() {}

    RenderableComponent* get_source() const { return m_source; }
    // A property announced to the owner's notifier.
    Property make_property(const std::wstring& name, const std::wstring& display_name, uint32_t type, uint32_t kind,
                           uint32_t interface_id, bool read_only) const;
    [[noreturn]] void raise_not_controlled() const;
    [[noreturn]] void raise_proxy_not_supported() const;

private:
    void check_remapper_property(const std::wstring& name, const std::vector<uint32_t>& allowed_types,
                                 uint32_t interface_id, bool setting) const;
    void drop_proxy_control_component();

    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_properties_list_handler;
    bool m_properties_list_handler_suppressed = false;
    std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> m_property_handler;
    bool m_property_handler_suppressed = false;
    RenderableComponent* m_source = nullptr;
    std::wstring m_caption;
    uint32_t m_type;
    uint32_t m_flags;
    RenderableComponent* m_component;
    bool m_is_visible = true;
    uint32_t m_perks = DEFAULT_POINT_PERKS;
    std::function<uint32_t()> m_perks_provider;
    bool m_is_group_interface_point = false;
    bool m_is_high_precision = false;
    bool m_is_derivative = false;
    bool m_is_propagation_blocked = false;
    bool m_is_event_driven = false;
    bool m_is_accumulator = false;
    bool m_notifies_source_initialization = false;
    ControlComponent* m_proxy_control_component = nullptr;
    uint32_t m_editor_style = 0;
};

// Runs a typed constructor's remaining steps; on failure releases the half-built point and rethrows.
template <class Step>
void construct_connection_point(ConnectionPoint& point, Step&& step)
{
    try
    {
        step();
    }
    catch (...)
    {
        try
        {
            point.release();
        }
        catch (...)
        {
        }
        throw;
    }
}

} // namespace PVNLib
