// Input of one number per sample: a constant, a greyscale map, or a value control's value turned into a number
// by the point's remapper. An LDR point keeps its constant in user-interface units and hands it out remapped
// into its real range; an HDR point keeps an unbounded big value. A required point must be samplable and is fed
// by a "Warning" placeholder while nothing is connected.
#pragma once

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Graph/ConnectionPoints/PlaceholderFedPoint.h"
#include "PVNLib/Graph/ConnectionPoints/TypedConnectionPoint.h"

namespace PVNLib
{

class GrayscaleConnectionPoint : public TypedConnectionPoint<PlaceholderFedPoint, double, GrayscaleRemapperSettings>,
                                 public virtual Zelk::Features::NonCopyable
{
public:
    GrayscaleConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                             uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~GrayscaleConnectionPoint() override;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    double get_real_value() const override;
    double get_big_value() const override;
    Map* get_map() const override;
    void set_real_value(double value) override;
    void apply_default_real_value(const Serialization::DataItem* defaults, double fallback) override;
    void set_big_value(double value) override;
    void apply_default_big_value(const Serialization::DataItem* defaults, double fallback) override;
    void get_real_range(double& minimum, double& maximum) const override;
    void set_real_range(double minimum, double maximum) override;
    void set_real_ui_range(double minimum, double maximum) override;
    bool can_take_control_value() const override { return !m_is_required && !m_is_externally_fed; }
    void set_value_from_control(const ControlComponent& control) override;

    void fetch(const Serialization::DataItem& item) override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;
    int32_t check_class_connection(const ClassInfo& info) const override;
    // Never for a point that is not samplable.
    bool has_samplable_source() const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    double convert_bool_to_real(bool value) const override;
    double convert_unsigned_to_real(uint32_t value) const override;
    double convert_ranged_unsigned_to_real(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    double convert_real_to_real(double value) const override;
    double convert_big_value_to_real(double value) const override;
    double convert_angle_to_real(double value) const override;
    double convert_color_to_real(const RGBAColor& value) const override;
    double convert_bool_to_big_value(bool value) const override;
    double convert_unsigned_to_big_value(uint32_t value) const override;
    double convert_ranged_unsigned_to_big_value(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    double convert_real_to_big_value(double value) const override;
    double convert_big_value_to_big_value(double value) const override;
    double convert_angle_to_big_value(double value) const override;
    double convert_color_to_big_value(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override;
    SensibleConnections get_sensible_connections() const override;

    bool is_samplable() const { return m_is_samplable; }
    bool is_externally_fed() const { return m_is_externally_fed; }
    void set_required(bool required);
    void set_hdr(bool hdr);
    // The stored constant: user-interface units for an LDR point, the big value for an HDR point.
    double get_stored_value() const { return m_value; }
    // Stores a constant in user-interface units (LDR points).
    void set_ui_value(double value);
    void get_real_ui_range(double& minimum, double& maximum) const;
    void check_range(double value) const;
    void check_ui_range(double value) const;

protected:
    // "Warning".
    const wchar_t* get_placeholder_class() const override;

private:
    void check_real_conversion() const;
    void check_big_value_conversion() const;
    // The remap shared by the conversions to real and to big value; R is the record in use.
    double scale(double t) const;
    double current_number() const;
    void set_remapper_real(double GrayscaleRemapperSettings::*field, double value);
    Property make_number_property(const std::wstring& name, const std::wstring& display_name, uint32_t kind,
                                  uint32_t interface_id, bool read_only, double value) const;
    Property get_remapper_property(const std::wstring& name, uint32_t interface_id) const;
    bool set_remapper_property(const Property& property);

    bool m_has_range = false;
    double m_range_min = 0.0;
    double m_range_max = 1.0;
    bool m_has_ui_range = false;
    double m_ui_min = 0.0;
    double m_ui_max = 1.0;
    bool m_is_samplable = false;
    bool m_is_externally_fed = false;
};

} // namespace PVNLib
