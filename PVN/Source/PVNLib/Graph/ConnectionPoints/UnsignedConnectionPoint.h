// Input of counts and choices: a constant in an assigned range, or a control's value through the remapper.
#pragma once

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Graph/ConnectionPoints/OptionallySamplablePoint.h"
#include "PVNLib/Graph/ConnectionPoints/TypedConnectionPoint.h"

namespace PVNLib
{

class UnsignedConnectionPoint
    : public TypedConnectionPoint<OptionallySamplablePoint, uint32_t, UnsignedRemapperSettings>,
      public virtual Zelk::Features::NonCopyable
{
public:
    UnsignedConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                            uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~UnsignedConnectionPoint() override;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    bool has_extended_values() const override { return m_is_samplable; }

    uint32_t get_unsigned_value() const override;
    void set_unsigned_value(uint32_t value) override;
    void apply_default_unsigned_value(const Serialization::DataItem* defaults, uint32_t fallback) override;
    void get_input_range(uint32_t& minimum, uint32_t& maximum) const override;
    void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const override;
    void set_unsigned_range(uint32_t minimum, uint32_t maximum) override;
    bool can_take_control_value() const override { return true; }
    void set_value_from_control(const ControlComponent& control) override;

    void fetch(const Serialization::DataItem& item) override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    uint32_t convert_bool_to_unsigned(bool value) const override;
    uint32_t convert_unsigned_to_unsigned(uint32_t value) const override;
    uint32_t convert_ranged_unsigned_to_unsigned(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    uint32_t convert_real_to_unsigned(double value) const override;
    uint32_t convert_big_value_to_unsigned(double value) const override;
    uint32_t convert_angle_to_unsigned(double value) const override;
    uint32_t convert_color_to_unsigned(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override;
    SensibleConnections get_sensible_connections() const override;

    bool has_range() const { return m_has_range; }
    void check_value_range(uint32_t value) const;
    bool get_clamp_warning() const;

protected:
    void on_proxy_control_changed() override;

private:
    uint32_t interpolate(double t) const;
    ControlComponent& get_proxy_int_slider(const wchar_t* missing_pattern) const;

    bool m_has_range = false;
    uint32_t m_range_min = 0;
    uint32_t m_range_max = 0;
};

} // namespace PVNLib
