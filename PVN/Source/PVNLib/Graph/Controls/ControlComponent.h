// Base of the control components: user parameters of a filter whose values drive connection points.
#pragma once

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <string>

namespace PVNLib
{

class ClassInfo;
class Curve;
class Map;

// A value of a kind the control does not hold.
ZELK_DECLARE_EXCEPTION(InvalidControlValueType, Zelk::LogicError);

class ControlComponent : public RenderableComponent, public virtual Zelk::Features::NonCopyable
{
public:
    ControlComponent(ComponentManager* manager, const ComponentInterfaceDescription& description,
                     const ComponentCreateParams& params, bool supports_remapping);
    ~ControlComponent() override;

    void release() override;
    void dispose() override;

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    bool accepts_property(const Property& property) const override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    bool depends_on_position() const override { return false; }
    Perks collect_perks(PerksMemo& memo) const override;

    // ---- Typed control value interface; the base refuses every kind ----
    virtual bool is_hdr_mode() const { return false; }
    virtual bool is_alpha_enabled() const { return false; }
    virtual uint32_t get_control_type() const = 0;
    virtual Map* get_map() const;
    virtual Curve* get_curve() const;
    virtual bool get_bool() const;
    virtual bool get_previous_bool() const;
    virtual uint32_t get_unsigned() const;
    virtual uint32_t get_previous_unsigned() const;
    virtual double get_real() const;
    virtual double get_previous_real() const;
    virtual RGBAColor get_color() const;
    virtual RGBAColor get_previous_color() const;
    virtual double get_value() const;
    virtual double get_previous_value() const;
    virtual bool get_remapped_bool(const ConnectionPoint& point) const = 0;
    virtual uint32_t get_remapped_unsigned(const ConnectionPoint& point) const = 0;
    virtual double get_remapped_real(const ConnectionPoint& point) const = 0;
    virtual double get_remapped_value(const ConnectionPoint& point) const = 0;
    virtual RGBAColor get_remapped_color(const ConnectionPoint& point) const = 0;
    virtual void set_bool(bool value);
    virtual void set_unsigned(uint32_t value);
    virtual void set_real(double value);
    virtual void set_color(const RGBAColor& value);
    virtual void set_value(double value);
    // Access to the control's list of text items by index; the base refuses each with a StateError.
    virtual std::wstring get_item(uint32_t index) const;
    virtual void set_item(uint32_t index, const std::wstring& item);
    virtual void add_item(const std::wstring& item);
    virtual void delete_item(uint32_t index);
    virtual void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const;
    virtual void get_previous_unsigned_range(uint32_t& minimum, uint32_t& maximum) const;
    virtual void get_real_range(double& minimum, double& maximum) const;
    virtual void get_previous_real_range(double& minimum, double& maximum) const;
    virtual void set_unsigned_range(uint32_t maximum);
    virtual void set_previous_unsigned_range(uint32_t maximum);
    // Runs when the proxy connection point was set or cleared, or reported a change.
    virtual void on_proxy_changed();
    // A preset entry of the control holding `value` (a "ControlValue" property of this control) in place of
    // its own value, written as store_preset writes it; and the "ControlValue" property that a preset entry
    // holds. Neither changes the control. InvalidControlValueType for a control that keeps no preset value.
    virtual void store_preset_value(StoreItemHolder& holder, const Property& value) const;
    virtual Property read_preset_value(const Serialization::DataItem& item) const;

    bool supports_remapping() const { return m_supports_remapping; }
    bool is_remapping_used() const { return m_use_remapping; }
    void set_use_remapping(bool use_remapping);
    bool is_locked() const { return m_is_locked; }
    void set_locked(bool locked) { m_is_locked = locked; }
    ConnectionPoint* get_proxy_connection_point() const { return m_proxy_connection_point; }
    // Called only by ConnectionPoint::set_proxy_control_component, which keeps both links in step.
    void set_proxy_connection_point(ConnectionPoint* point);

    // Tells every driven point that the value changed, then propagates the control's own change.
    void notify_value_changed(bool notify);

    static const ClassInfo& get_control_class_info(uint32_t control_type);
    static void create_component_schema(Serialization::Schema& item);
    static Property get_name_property(const FilterItem& item);
    static Property get_control_value_property(const FilterItem& item);

protected:
    void detach_proxy_connection_point();
    // The value property of a control class: name, display name and interface as asked, kind 1, writable.
    Property make_property(const std::wstring& name, const std::wstring& display_name, uint32_t type,
                           uint32_t interface_id) const;
    [[noreturn]] void raise_remapped_not_implemented(const wchar_t* what) const;

private:
    bool m_supports_remapping;
    bool m_use_remapping = false;
    bool m_is_locked = false;
    ConnectionPoint* m_proxy_connection_point = nullptr;
};

} // namespace PVNLib
