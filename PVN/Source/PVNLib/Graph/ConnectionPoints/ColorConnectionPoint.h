// Input of a colour: a constant RGBA colour, a colour map, or a value control's value turned into a colour by
// the point's remapper. A required point (flag 0x8) has no constant and, while nothing is connected, is fed by
// a "Warning" (or, with flag 0x1, "TransparentWarning") placeholder that it creates in its component manager.
#pragma once

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Graph/ConnectionPoints/PlaceholderFedPoint.h"
#include "PVNLib/Graph/ConnectionPoints/TypedConnectionPoint.h"

namespace PVNLib
{

// Adds the colour-specific parts to a base that can be fed by a placeholder. The constant, the
// remapper settings and the required and HDR flags are inherited members, so no state is declared
// here. Code in the base classes that changes them affects the conversions and properties of this
// class directly.
class ColorConnectionPoint : public TypedConnectionPoint<PlaceholderFedPoint, RGBAColor, ColorRemapperSettings>,
                             public virtual Zelk::Features::NonCopyable
{
public:
    ColorConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                         uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~ColorConnectionPoint() override;

    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    RGBAColor get_color_value() const override;
    Map* get_map() const override;
    void set_color_value(const RGBAColor& value) override;
    // Uses the item with this point's name if it holds four real channels, and otherwise the
    // fallback. Null defaults are allowed and lead to the fallback.
    void apply_default_color_value(const Serialization::DataItem* defaults, const RGBAColor& fallback) override;
    // Follows the current required state, so the answer can change after set_required.
    bool can_take_control_value() const override { return !m_is_required; }
    void set_value_from_control(const ControlComponent& control) override;

    void fetch(const Serialization::DataItem& item) override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;
    int32_t check_class_connection(const ClassInfo& info) const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    // The conversions raise an error on a required point. The numeric ones also need a connected
    // control, even where the limits are given as arguments.
    RGBAColor convert_bool_to_color(bool value) const override;
    RGBAColor convert_unsigned_to_color(uint32_t value) const override;
    RGBAColor convert_ranged_unsigned_to_color(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    RGBAColor convert_real_to_color(double value) const override;
    RGBAColor convert_big_value_to_color(double value) const override;
    RGBAColor convert_angle_to_color(double value) const override;
    RGBAColor convert_color_to_color(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override;
    SensibleConnections get_sensible_connections() const override;

    void set_required(bool required);
    // Switching to LDR clamps the constant and the remapper colours for good; switching to HDR
    // changes no stored colour.
    void set_hdr(bool hdr);

protected:
    // "TransparentWarning" with flag 0x1, else "Warning".
    const wchar_t* get_placeholder_class() const override;

private:
    // Raises an error on a required point and otherwise does nothing.
    void check_conversion() const;
    void read_color_item(const Serialization::DataItem& item, RGBAColor& color, bool checked) const;
    // Takes a pointer to a settings member, so a single function serves all the colour entries of
    // the property table. set_remapper_real does the same for the real ones.
    void set_remapper_color(RGBAColor ColorRemapperSettings::*field, const RGBAColor& color);
    void set_remapper_real(double ColorRemapperSettings::*field, double value);
    Property make_color_property(const std::wstring& name, const std::wstring& display_name, uint32_t kind,
                                 uint32_t interface_id, bool read_only, const RGBAColor& color) const;
    // The name must be in the property table; an unknown one is not tested for here.
    Property get_remapper_property(const std::wstring& name, uint32_t interface_id) const;
    // Returns false for a name outside the table and raises an error for one that the point does
    // not allow in its present state.
    bool set_remapper_property(const Property& property);
};

} // namespace PVNLib
