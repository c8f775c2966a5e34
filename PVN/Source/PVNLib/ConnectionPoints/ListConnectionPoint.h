// Input offering a choice among named entries, selected by a stored index or by a control through the list
// remapping; a map list (flag 0x10) also accepts a map.
#pragma once

#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/Remapper.h"

#include <vector>

namespace PVNLib
{

// Holds the entries, one stored index and two sets of remapper settings. The index in effect is
// worked out on each read and is not cached, so it follows the control and the settings without
// extra bookkeeping.
class ListConnectionPoint : public ConnectionPoint, public virtual Zelk::Features::NonCopyable
{
public:
    ListConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                        uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner);
    ~ListConnectionPoint() override;

    void dispose() override {}
    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    bool has_extended_values() const override { return m_is_map; }

    uint32_t get_unsigned_value() const override;
    Map* get_map() const override;
    SamplableComponent* get_samplable_component() const override;
    void set_unsigned_value(uint32_t value) override;
    void apply_default_unsigned_value(const Serialization::DataItem* defaults, uint32_t fallback) override;
    // Tells how far the connected slider can reach, which may be beyond the list;
    // get_unsigned_range tells what the list itself can hold.
    void get_input_range(uint32_t& minimum, uint32_t& maximum) const override;
    void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const override;
    bool can_take_control_value() const override { return true; }
    void set_value_from_control(const ControlComponent& control) override;

    void fetch(const Serialization::DataItem& item) override;
    void store(Serialization::DataItem& item) const override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;
    int32_t check_class_connection(const ClassInfo& info) const override;
    bool has_samplable_source() const override;
    bool has_connected_component() const override;
    void connected_control_value_changed(const ControlComponent& control, bool force) override;

    const std::wstring& get_string(uint32_t index) const override;
    void add_string(const std::wstring& text) override;

    // The conversions differ in what they promise. Those based on a fraction return an index
    // already limited to the list, while the bool and unsigned ones do not look at the number of
    // entries.
    uint32_t convert_bool_to_list(bool value) const override;
    uint32_t convert_unsigned_to_list(uint32_t value) const override;
    uint32_t convert_ranged_unsigned_to_list(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    uint32_t convert_real_to_list(double value) const override;
    uint32_t convert_big_value_to_list(double value) const override;
    uint32_t convert_angle_to_list(double value) const override;
    uint32_t convert_color_to_list(const RGBAColor& value) const override;

    std::wstring get_remapper_target_name() const override { return m_is_map ? L"Map List" : L"List"; }
    SensibleConnections get_sensible_connections() const override;

    // May be 0, in which case the expression count - 1 used by the callers wraps to 0xFFFFFFFF.
    uint32_t get_string_count() const { return static_cast<uint32_t>(m_strings.size()); }
    uint32_t check_string_index(uint32_t index) const;
    void reset_remapper();
    const ListRemapperSettings& get_remapper() const;
    const ListRemapperSettings& get_default_remapper() const { return m_default_remapper; }
    bool needs_clamp_warning() const;

    // Index of a fraction t among n entries: round-half-even of n * t + 0.5, minus one, limited to [0, n - 1].
    // The fraction is first limited to [0, 1] with NaN as 0, so every input gives a defined index.
    static uint32_t fraction_to_index(double t, uint32_t count);

private:
    uint32_t limit_index(uint32_t index) const;
    // The overloads differ by field type: this one sets the checked or unchecked index, the other
    // a limit of the source range.
    void set_remapper_field(uint32_t ListRemapperSettings::*field, uint32_t index);
    void set_remapper_field(double ListRemapperSettings::*field, double value);
    std::vector<ListItem> make_list_items() const;
    Property make_list_property(const std::wstring& name, const std::wstring& display_name, uint32_t kind,
                                uint32_t interface_id, bool read_only, uint32_t index) const;

    // The position of a string is its index. Strings are only ever appended, so an index that was
    // once valid stays valid.
    std::vector<std::wstring> m_strings;
    // The initial value stands for no choice yet. It differs from any real index, so the first
    // successful set_unsigned_value, even with 0, is announced.
    uint32_t m_value = 0xFFFFFFFFu;
    // Set once during construction and then fixed; it decides whether maps are accepted and how
    // the value property is presented.
    bool m_is_map = false;
    // Checked and unchecked indices derived from the number of entries, used while remapping is
    // off.
    ListRemapperSettings m_default_remapper;
    // The settings that are edited, loaded and saved, whether or not remapping is on.
    ListRemapperSettings m_remapper;
};

} // namespace PVNLib
