// Input of on/off choices: a constant, a checkbox-like control through its threshold remapper, or a map.
#pragma once

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Graph/ConnectionPoints/OptionallySamplablePoint.h"
#include "PVNLib/Graph/ConnectionPoints/TypedConnectionPoint.h"

namespace PVNLib
{

// The template arguments fix the three parts of the point: the base that decides what may feed it,
// the constant's type and the remapper settings. A caller that holds a bool constant, a bool
// conversion or the threshold settings deals with this one class. NonCopyable is a virtual base,
// so if another base brings it in virtually as well, the object still holds one copy of it.
class BoolConnectionPoint : public TypedConnectionPoint<OptionallySamplablePoint, bool, BoolRemapperSettings>,
                            public virtual Zelk::Features::NonCopyable
{
public:
    BoolConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption, uint32_t type,
                        uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~BoolConnectionPoint() override;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    bool get_bool_value() const override;
    void set_bool_value(bool value) override;
    void apply_default_bool_value(const Serialization::DataItem* defaults, bool fallback) override;
    // Unconditional, unlike ColorConnectionPoint, which answers false while it is required.
    bool can_take_control_value() const override { return true; }
    void set_value_from_control(const ControlComponent& control) override;

    // The constant and the remapper settings travel through separate fetch and store pairs, so
    // either can be read or written without the other.
    void fetch(const Serialization::DataItem& item) override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    bool convert_bool_to_bool(bool value) const override;
    bool convert_unsigned_to_bool(uint32_t value) const override;
    // Takes the limits as arguments, where convert_unsigned_to_bool gets the value alone.
    bool convert_ranged_unsigned_to_bool(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    bool convert_real_to_bool(double value) const override;
    bool convert_big_value_to_bool(double value) const override;
    bool convert_angle_to_bool(double value) const override;
    bool convert_color_to_bool(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override;
    SensibleConnections get_sensible_connections() const override;

private:
    bool above_threshold(double t) const;
};

} // namespace PVNLib
