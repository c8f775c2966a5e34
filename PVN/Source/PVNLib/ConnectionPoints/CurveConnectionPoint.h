// Input of a function of one variable. A required point (flag 0x8) takes a connected curve component or,
// while nothing is connected, a "DefaultCurve" service component it creates. A non-required point offers curve
// presets by name ("Linear" first) and yields the component manager's shared curve of the selected one; a
// connected curve or curve control replaces the selection, a numeric control selects through the list
// remapping.
#pragma once

#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/Remapper.h"

#include <vector>

namespace PVNLib
{

// The manager looks presets up by the address of this object, which fits a type that cannot be
// copied.
class CurveConnectionPoint : public ConnectionPoint, public virtual Zelk::Features::NonCopyable
{
public:
    CurveConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                         uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~CurveConnectionPoint() override;

    void release() override;
    void dispose() override;
    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    uint32_t get_unsigned_value() const override;
    Curve* get_curve() const override;
    SamplableComponent* get_samplable_component() const override;
    void set_unsigned_value(uint32_t value) override;
    void apply_default_unsigned_value(const Serialization::DataItem* defaults, uint32_t fallback) override;
    void get_input_range(uint32_t& minimum, uint32_t& maximum) const override;
    void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const override;

    void fetch(const Serialization::DataItem& item) override;
    void store(Serialization::DataItem& item) const override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;
    int32_t check_class_connection(const ClassInfo& info) const override;
    bool has_samplable_source() const override;
    bool has_connected_component() const override;
    Perks get_connected_component_perks(PerksMemo& memo) const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    const std::wstring& get_string(uint32_t index) const override;
    void add_string(const std::wstring& text) override;

    uint32_t convert_bool_to_list(bool value) const override;
    uint32_t convert_unsigned_to_list(uint32_t value) const override;
    uint32_t convert_ranged_unsigned_to_list(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    uint32_t convert_real_to_list(double value) const override;
    uint32_t convert_big_value_to_list(double value) const override;
    uint32_t convert_angle_to_list(double value) const override;
    uint32_t convert_color_to_list(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override;
    SensibleConnections get_sensible_connections() const override;

    // False on an optional point and on a self-supplied one, not just while something is
    // connected.
    bool has_default_curve() const { return m_default_curve != nullptr; }
    RenderableComponent* get_default_curve() const { return m_default_curve; }
    // Reads the selection without the checks of get_unsigned_value: it works on a required point
    // and ignores a connected control. The result may be 0xFFFFFFFF.
    uint32_t get_stored_value() const { return m_value; }
    uint32_t get_string_count() const;
    // Throws for an index outside the list, otherwise returns it unchanged.
    uint32_t check_string_index(uint32_t index) const;
    // The component manager's shared curve of the preset at the index, held for this point.
    Curve* get_preset_curve(uint32_t index) const;
    // Puts the defaults for the current number of names into both settings and drops what the user
    // had changed. add_string calls it.
    void reset_remapper();
    const ListRemapperSettings& get_remapper() const;
    // Gives the defaults whether or not remapping is in use, unlike get_remapper.
    const ListRemapperSettings& get_default_remapper() const { return m_default_remapper; }
    bool needs_clamp_warning() const;

protected:
    void on_proxy_control_changed() override;
    void on_visibility_changed() override;

private:
    void create_default_curve();
    void check_list_conversion() const;
    uint32_t limit_index(uint32_t index) const;
    void set_remapper_field(uint32_t ListRemapperSettings::*field, uint32_t index);
    void set_remapper_field(double ListRemapperSettings::*field, double value);
    std::vector<ListItem> make_list_items() const;
    Property make_list_property(const std::wstring& name, const std::wstring& display_name, uint32_t kind,
                                uint32_t interface_id, bool read_only, uint32_t index) const;

    // Preset names in the order they were added. Positions serve as stored values and remapper
    // indices, so entries must not be reordered.
    std::vector<std::wstring> m_strings;
    // Index into m_strings. The initial 0xFFFFFFFF means no selection and fails the index check
    // until a value is set.
    uint32_t m_value = 0xFFFFFFFFu;
    // Fallback component of a required point, created and removed through PointHelpers. It is null
    // on an optional or self-supplied point and after release.
    RenderableComponent* m_default_curve = nullptr;
    // Set by the constructor from the flags and not changed afterwards.
    bool m_is_required = false;
    // Depends on the number of names and is in force while remapping is off.
    ListRemapperSettings m_default_remapper;
    // The settings that files and properties read and write. They are kept while remapping is off
    // and take effect when it is on.
    ListRemapperSettings m_remapper;
    // State of the self-supplied flag at construction, restored when the proxy control goes away.
    bool m_initially_self_supplied = false;
};

} // namespace PVNLib
