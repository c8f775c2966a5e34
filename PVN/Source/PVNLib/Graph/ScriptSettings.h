// The switches of a script component: output type, restricted library, discrete, sizable, seamless,
// randomizable and HDR output. A property object, so the editor reads and replaces it as a whole; it is
// stored as the component's "Settings" item and decides the component's own perks.
#pragma once

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentPerks.h"

#include <cstdint>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

class ScriptSettings : public PropertyObject
{
public:
    static constexpr int32_t KIND_MAP = 0;
    static constexpr int32_t KIND_CURVE = 1;

    // The defaults of the kind: curves (1) output type 1, not sizable; maps (0) output type 2, sizable and HDR.
    explicit ScriptSettings(int32_t kind);

    ScriptSettings* clone() const override;
    bool equals(const PropertyObject& other) const override;

    int32_t get_kind() const { return m_kind; }
    bool is_curve() const { return m_kind == KIND_CURVE; }

    int32_t get_output_type() const { return m_output_type; }
    // StateError for curve settings; ArgumentError for a map output type other than 2 or 3.
    void set_output_type(int32_t type);
    bool can_modify_output_type() const { return !is_curve(); }
    bool is_safe_script() const { return m_safe_script; }
    void set_safe_script(bool value) { m_safe_script = value; }
    bool is_discrete() const { return m_discrete; }
    void set_discrete(bool value);
    bool can_modify_discrete() const { return !is_curve(); }
    bool is_sizable() const { return m_sizable; }
    void set_sizable(bool value) { m_sizable = value; }
    bool is_seamless() const { return m_seamless; }
    void set_seamless(bool value);
    bool can_modify_seamless() const { return !is_curve(); }
    bool is_randomizable() const { return m_randomizable; }
    void set_randomizable(bool value) { m_randomizable = value; }
    bool is_hdr() const { return m_hdr; }
    void set_hdr(bool value);
    bool can_modify_hdr() const { return !is_curve(); }

    // Copies every value, the kind included.
    void assign(const ScriptSettings& other);

    // The "Settings" child of a component's item.
    void fetch(const Serialization::DataItem& component_item);
    void store(Serialization::DataItem& component_item) const;
    static void create_schema(int32_t kind, Serialization::Schema& component_item);

    Perks get_perks() const;

private:
    int32_t m_kind;
    int32_t m_output_type;
    bool m_safe_script = true;
    bool m_discrete = false;
    bool m_sizable;
    bool m_seamless = false;
    bool m_randomizable = false;
    bool m_hdr;
};

} // namespace PVNLib
