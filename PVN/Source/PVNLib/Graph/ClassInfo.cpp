/*
 * Builds the description of a component class, checks it and compares it with others. Both
 * constructors end in the same rule check, so a description that breaks a rule is never handed
 * out. The fields have no setters, so what was checked at construction stays true.
 */
#include "PVNLib/Graph/ClassInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;

namespace PVNLib
{

ClassInfo::ClassInfo(const std::wstring& class_name, const std::wstring& display_name, const std::wstring& category,
                     uint32_t placement, bool is_public, uint32_t class_type)
    : ClassInfo(class_name, display_name, category, placement, is_public, class_type, CLASS_DOMAIN_NORMAL, 1, 0, 0,
                true)
{
}

// The obsolete flag is derived from the category by exact comparison: "Obsolete" sets it,
// "obsolete" does not.
ClassInfo::ClassInfo(const std::wstring& class_name, const std::wstring& display_name, const std::wstring& category,
                     uint32_t placement, bool is_public, uint32_t class_type, uint32_t class_domain,
                     uint32_t serialization_kind, uint32_t preset_kind, uint32_t instantiation_kind, bool has_defaults)
    : m_class_name(class_name), m_display_name(display_name), m_category(category), m_placement(placement),
      m_is_public(is_public), m_class_type(class_type), m_class_domain(class_domain),
      m_is_obsolete(category == L"Obsolete"), m_serialization_kind(serialization_kind), m_preset_kind(preset_kind),
      m_instantiation_kind(instantiation_kind), m_has_defaults(has_defaults)
{
    // Runs last because it reads the members; if it throws, no object comes into being.
    check_rules();
}

void ClassInfo::check_rules() const
{
    // The first broken rule decides the message. The class name is tested first because the later
    // messages quote it. Serialization kind 0 is refused for a public class but accepted for a
    // non-public one, as long as its preset kind is 0 as well.
    std::wstring message;
    if (m_class_name.empty())
        message = L"Class name could not be empty.";
    else if (m_display_name.empty())
        message = format(L"Class display name for class '%ls' could not be empty.", m_class_name.c_str());
    else if (m_category.empty())
        message = format(L"Class category name for class '%ls' could not be empty.", m_class_name.c_str());
    else if (m_is_public && m_serialization_kind == 0)
        message = format(L"Public class '%ls' should be serializable.", m_class_name.c_str());
    else if (!m_is_public && m_preset_kind != 0)
        message = format(L"Non-public class '%ls' should not affect presets.", m_class_name.c_str());
    if (message.empty())
        return;
    // Class information is built by static initialisers before the kernel runs; a broken class then
    // ends the process.
    if (Zelk::Kernel::is_running())
        throw Zelk::StateError(message);
    Zelk::Kernel::raise_critical_error(message);
}

bool ClassInfo::equals(const ClassInfo& other) const
{
    return m_class_name == other.m_class_name && m_display_name == other.m_display_name && equals_ignoring_names(other);
}

bool ClassInfo::equals_ignoring_names(const ClassInfo& other) const
{
    // The obsolete flag follows from the category, so it cannot differ once the categories match.
    // A new field that should count towards equality has to be added here by hand.
    return m_category == other.m_category && m_placement == other.m_placement && m_is_public == other.m_is_public &&
           m_class_type == other.m_class_type && m_class_domain == other.m_class_domain &&
           m_is_obsolete == other.m_is_obsolete && m_serialization_kind == other.m_serialization_kind &&
           m_preset_kind == other.m_preset_kind && m_instantiation_kind == other.m_instantiation_kind;
}

} // namespace PVNLib
