// Input of directions and rotations in degrees: a constant in [0, 360] or a control's value through the remapper.
#pragma once

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Graph/ConnectionPoints/TypedConnectionPoint.h"

namespace PVNLib
{

// Accepts several kinds of source through one convert override for each, all ending in degrees.
// The constant (a double) and the AngleRemapperSettings are kept by the TypedConnectionPoint base,
// so this class adds no data of its own.
class AngleConnectionPoint : public TypedConnectionPoint<ConnectionPoint, double, AngleRemapperSettings>,
                             public virtual Zelk::Features::NonCopyable
{
public:
    AngleConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                         uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    double get_real_value() const override;
    void set_real_value(double value) override;
    void apply_default_real_value(const Serialization::DataItem* defaults, double fallback) override;
    // Goes together with set_value_from_control, which copies a control's value into the constant.
    bool can_take_control_value() const override { return true; }
    void set_value_from_control(const ControlComponent& control) override;

    void fetch(const Serialization::DataItem& item) override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    // Must write the same items that fetch_remapper looks for; both walk one table in the source
    // file.
    void store_remapper(Serialization::DataItem& item) const override;
    int32_t check_class_connection(const ClassInfo& info) const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    double convert_bool_to_angle(bool value) const override;
    double convert_unsigned_to_angle(uint32_t value) const override;
    // Takes the range from the caller, while convert_unsigned_to_angle looks it up from the source
    // and then calls this.
    double convert_ranged_unsigned_to_angle(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    double convert_real_to_angle(double value) const override;
    double convert_big_value_to_angle(double value) const override;
    // Unlike the unsigned, real, big value and colour conversions, this one and the bool one do
    // not demand a controlling component.
    double convert_angle_to_angle(double value) const override;
    double convert_color_to_angle(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override { return L"Angle"; }
    SensibleConnections get_sensible_connections() const override;

    void check_angle_range(double value) const;

private:
    // Maps a fraction of the source range, normally 0 to 1, onto the span from the minimum to the
    // maximum setting, then adds the offset and wraps.
    double interpolate(double t) const;
};

} // namespace PVNLib
