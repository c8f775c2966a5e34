// Base of the points that select one of their strings by index (lists, curve presets): the strings, the stored
// index, the list remapping of numeric controls, and the properties and files that go with them.
#pragma once

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Graph/ConnectionPoint.h"

#include <vector>

namespace PVNLib
{

class StringListConnectionPoint : public ConnectionPoint, public virtual Zelk::Features::NonCopyable
{
public:
    void get_properties(PropertiesList& properties, uint32_t interface_mask) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;

    uint32_t get_unsigned_value() const override;
    void set_unsigned_value(uint32_t value) override;
    void apply_default_unsigned_value(const Serialization::DataItem* defaults, uint32_t fallback) override;
    void get_input_range(uint32_t& minimum, uint32_t& maximum) const override;
    void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const override;

    void fetch(const Serialization::DataItem& item) override;
    void store_value(Serialization::DataItem& item) const override;
    void fetch_remapper(const Serialization::DataItem& item) override;
    void store_remapper(Serialization::DataItem& item) const override;

    const std::wstring& get_string(uint32_t index) const override;
    void add_string(const std::wstring& text) override;
    uint32_t convert_bool_to_list(bool value) const override;
    uint32_t convert_unsigned_to_list(uint32_t value) const override;
    uint32_t convert_ranged_unsigned_to_list(uint32_t value, uint32_t minimum, uint32_t maximum) const override;
    uint32_t convert_real_to_list(double value) const override;
    uint32_t convert_big_value_to_list(double value) const override;
    uint32_t convert_angle_to_list(double value) const override;
    uint32_t convert_color_to_list(const RGBAColor& value) const override;

    uint32_t get_string_count() const;
    uint32_t check_string_index(uint32_t index) const;
    void reset_remapper();
    const ListRemapperSettings& get_remapper() const;
    const ListRemapperSettings& get_default_remapper() const { return m_default_remapper; }
    bool needs_clamp_warning() const;

    // Index of a fraction t among n entries: round-half-even of n * t + 0.5, minus one, limited to [0, n - 1].
    // The fraction is first limited to [0, 1] with NaN as 0, so every input gives a defined index.
    static uint32_t fraction_to_index(double t, uint32_t count);

protected:
    // The uses a point may refuse while it offers no strings.
    enum class ListUse
    {
        COUNT,
        STRING,
        INDEX_CHECK,
        VALUE_GET,
        VALUE_SET,
        REMAPPER,
        CONVERSION,
    };

    // value_kind: the kind of the "CurrentValue" and "StoredValue" properties.
    StringListConnectionPoint(ComponentManager* manager, const std::wstring& name, const std::wstring& caption,
                              uint32_t type, uint32_t flags, uint32_t group_interface, RenderableComponent* owner,
                              uint32_t value_kind);

    // While false the point's value, remapper settings, their properties and files are skipped.
    virtual bool offers_strings() const { return true; }
    // Throws where the point refuses the use; by default every use is allowed.
    virtual void check_list_use(ListUse) const {}
    // The property named after the point.
    virtual Property get_own_property(const std::wstring& name, uint32_t interface_id) const = 0;
    // The items of the list properties: by default each string is both value and caption.
    virtual std::vector<ListItem> make_list_items() const;

    Property make_list_property(const std::wstring& name, const std::wstring& display_name, uint32_t kind,
                                uint32_t interface_id, bool read_only, uint32_t index) const;
    // The stored index as the editable list property named after the point.
    Property make_own_list_property(const std::wstring& name, uint32_t kind, uint32_t interface_id) const;
    uint32_t get_stored_index() const { return m_value; }
    const std::vector<std::wstring>& get_strings() const { return m_strings; }
    uint32_t limit_index(uint32_t index) const;

private:
    void set_remapper_index(uint32_t ListRemapperSettings::*field, uint32_t index);
    void set_remapper_real(double ListRemapperSettings::*field, double value);

    std::vector<std::wstring> m_strings;
    uint32_t m_value = 0xFFFFFFFFu;
    uint32_t m_value_kind;
    ListRemapperSettings m_default_remapper;
    ListRemapperSettings m_remapper;
};

} // namespace PVNLib
