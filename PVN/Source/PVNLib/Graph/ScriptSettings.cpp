/*
 * Keeps the switches of a script component consistent with its kind and moves them to and from the
 * component's item tree. A curve's output type, discrete, seamless and HDR values stay at their
 * constructor defaults: their setters refuse curves, and reading and writing skip them. Storing,
 * fetching and the schema must therefore branch on the kind in the same way and use the same item
 * names. Perks are computed from the current values on request, so nothing has to be refreshed
 * after a change.
 */
#include "PVNLib/Graph/ScriptSettings.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

using namespace Serialization;

// Any kind other than KIND_CURVE gets the map defaults.
ScriptSettings::ScriptSettings(int32_t kind)
    : m_kind(kind), m_output_type(kind == KIND_CURVE ? 1 : 2), m_sizable(kind != KIND_CURVE), m_hdr(kind != KIND_CURVE)
{
}

ScriptSettings* ScriptSettings::clone() const
{
    return new ScriptSettings(*this);
}

bool ScriptSettings::equals(const PropertyObject& other) const
{
    // Settings are also unequal to a property object of another type, for which the cast yields
    // null.
    const auto* settings = dynamic_cast<const ScriptSettings*>(&other);
    if (settings == nullptr)
        return false;
    return settings == this || (m_kind == settings->m_kind && m_output_type == settings->m_output_type &&
                                m_safe_script == settings->m_safe_script && m_discrete == settings->m_discrete &&
                                m_sizable == settings->m_sizable && m_seamless == settings->m_seamless &&
                                m_randomizable == settings->m_randomizable && m_hdr == settings->m_hdr);
}

void ScriptSettings::set_output_type(int32_t type)
{
    // The kind is tested first, so a curve gets StateError even for type 2 or 3. Both checks
    // precede the assignment, so a refused call leaves the old type in place.
    if (is_curve())
        throw Zelk::StateError(L"Cannot modify output type.");
    if (type != 2 && type != 3)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected output type %i for map script settings.", type));
    m_output_type = type;
}

void ScriptSettings::set_discrete(bool value)
{
    if (is_curve())
        throw Zelk::StateError(L"Cannot modify discrete output flag.");
    m_discrete = value;
}

void ScriptSettings::set_seamless(bool value)
{
    if (is_curve())
        throw Zelk::StateError(L"Unable to modify seamless flag.");
    m_seamless = value;
}

void ScriptSettings::set_hdr(bool value)
{
    if (is_curve())
        throw Zelk::StateError(L"Cannot modify hdr output flag.");
    m_hdr = value;
}

// Because the kind is replaced too, a map object can become a curve here, after which the guarded
// setters refuse it.
void ScriptSettings::assign(const ScriptSettings& other)
{
    *this = other;
}

namespace
{
bool read_flag(const DataItem& settings, const wchar_t* name)
{
    return settings.get_item(name).get_parameter(L"value").get_boolean();
}

void write_flag(DataItem& settings, const wchar_t* name, bool value)
{
    settings.add_unique_item(name).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(value);
}

void declare_flag(Schema& settings, const wchar_t* name, uint32_t mode)
{
    Utils::create_bool_value_schema(settings.add_item(name, mode));
}
} // namespace

void ScriptSettings::fetch(const DataItem& component_item)
{
    const DataItem& settings = component_item.get_item(L"Settings");
    // The guard is needed because the setters below raise StateError for curves.
    if (!is_curve())
    {
        // Going through the setter applies the range check to stored data: a stored 4 raises
        // ArgumentError before any member has changed.
        set_output_type(settings.get_item(L"OutputType").get_parameter(L"value").get_integer());
        set_discrete(read_flag(settings, L"Discrete"));
        set_hdr(read_flag(settings, L"HDR"));
        // Without the item the flag keeps its current value, which is false on a newly constructed
        // object.
        if (settings.has_item(L"Seamless"))
            set_seamless(read_flag(settings, L"Seamless"));
    }
    m_sizable = read_flag(settings, L"Sizable");
    m_randomizable = read_flag(settings, L"Randomizable");
    m_safe_script = read_flag(settings, L"SafeScript");
}

void ScriptSettings::store(DataItem& component_item) const
{
    DataItem& settings = component_item.add_unique_item(L"Settings");
    if (!is_curve())
    {
        settings.add_unique_item(L"OutputType").add_parameter(TYPE_INTEGER, L"value").set_integer(m_output_type);
        write_flag(settings, L"Discrete", m_discrete);
        write_flag(settings, L"HDR", m_hdr);
        write_flag(settings, L"Seamless", m_seamless);
    }
    write_flag(settings, L"Sizable", m_sizable);
    write_flag(settings, L"Randomizable", m_randomizable);
    write_flag(settings, L"SafeScript", m_safe_script);
}

// Static, with the kind passed in, since the layout is declared without a settings object.
void ScriptSettings::create_schema(int32_t kind, Schema& component_item)
{
    Schema& settings = component_item.add_item(L"Settings", ITEM_REQUIRED_UNIQUE);
    if (kind != KIND_CURVE)
    {
        Utils::create_integer_value_schema(settings.add_item(L"OutputType", ITEM_REQUIRED_UNIQUE));
        declare_flag(settings, L"Discrete", ITEM_REQUIRED_UNIQUE);
        declare_flag(settings, L"HDR", ITEM_REQUIRED_UNIQUE);
        // Older files have no seamless switch: both the item and its value may be absent.
        settings.add_item(L"Seamless", ITEM_UNIQUE).add_parameter(L"value", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    }
    declare_flag(settings, L"Sizable", ITEM_REQUIRED_UNIQUE);
    declare_flag(settings, L"Randomizable", ITEM_REQUIRED_UNIQUE);
    declare_flag(settings, L"SafeScript", ITEM_REQUIRED_UNIQUE);
}

Perks ScriptSettings::get_perks() const
{
    Perks perks{};
    perks[PERK_DISCRETE] = !is_curve() && m_discrete;
    perks[PERK_SIZABLE] = m_sizable;
    perks[PERK_RANDOMIZABLE] = m_randomizable;
    // The perk is the inverse of the switch, and curves never report it. A default map yields
    // discrete 0, sizable 1, randomizable 0 and not seamless 1; a default curve yields 0 for all
    // four.
    perks[PERK_NOT_SEAMLESS] = !is_curve() && !m_seamless;
    perks[PERK_BASE] = 1;
    return perks;
}

} // namespace PVNLib
