// The locks of a filter's settings, as the "Locks" item of a filter file and the "MySettings" document.
#include "PVNLib/Filters/LocksInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

using namespace Serialization;

namespace
{

// Each row ties a parameter name in the file to a member of LightingLocks, so that read,
// store_content and any_lighting_lock walk the same table. A new lighting lock takes part in all
// three once it has a row here.
struct LightingFlag
{
    const wchar_t* name;
    bool LightingLocks::*flag;
    bool required;
};

// The two rows with false may be missing from a file and then read as unlocked; the others are
// fetched without a test for presence.
const LightingFlag LIGHTING_FLAGS[] = {
    {L"elements", &LightingLocks::m_elements, true},
    {L"environment", &LightingLocks::m_environment, true},
    {L"brightness", &LightingLocks::m_brightness, true},
    {L"saturation", &LightingLocks::m_saturation, true},
    {L"height", &LightingLocks::m_height, true},
    {L"ambient_color", &LightingLocks::m_ambient_color, false},
    {L"pbr_customheight", &LightingLocks::m_pbr_custom_height, false},
};

void add_boolean(DataItem& item, const wchar_t* name, bool value)
{
    item.add_parameter(TYPE_BOOLEAN, name).set_boolean(value);
}

bool any_lighting_lock(const LightingLocks& locks)
{
    return std::any_of(std::begin(LIGHTING_FLAGS), std::end(LIGHTING_FLAGS),
                       [&](const LightingFlag& entry) { return locks.*entry.flag; });
}

} // namespace

// Control locks are replaced altogether, by an empty set when there is no Controls item, while a
// missing Settings or Lighting item leaves those flags as they were. If a repeated id throws, this
// call does not set the read-from-file flag.
void LocksInfo::read(const DataItem& locks)
{
    if (locks.has_item(L"Settings"))
    {
        const DataItem& settings = locks.get_item(L"Settings");
        m_size_locked = settings.get_parameter(L"size").get_boolean();
        m_variation_locked = settings.get_parameter(L"variation").get_boolean();
    }
    if (locks.has_item(L"Lighting"))
    {
        const DataItem& lighting = locks.get_item(L"Lighting");
        for (const LightingFlag& entry : LIGHTING_FLAGS)
            m_lighting_locks.*entry.flag = (entry.required || lighting.has_parameter(entry.name)) &&
                                           lighting.get_parameter(entry.name).get_boolean();
    }
    m_control_locks.clear();
    if (locks.has_item(L"Controls"))
    {
        for (const DataItem& control : locks.get_item(L"Controls").get_items())
        {
            const std::wstring& id = control.get_parameter(L"id").get_id();
            // Tested before inserting because emplace would silently keep the first entry and drop
            // the second.
            if (m_control_locks.count(id) != 0)
                throw Zelk::StateError(Zelk::Strings::format(L"Control id %ls already exist in lock list", id.c_str()));
            m_control_locks.emplace(id, control.get_parameter(L"lock").get_boolean());
        }
    }
    m_read_from_file = true;
}

// Writes every lighting row, the optional ones too, and the controls in the map's order by name,
// so equal locks give the same sequence of items.
void LocksInfo::store_content(DataItem& locks) const
{
    DataItem& settings = locks.add_unique_item(L"Settings");
    add_boolean(settings, L"size", m_size_locked);
    add_boolean(settings, L"variation", m_variation_locked);
    DataItem& lighting = locks.add_unique_item(L"Lighting");
    for (const LightingFlag& entry : LIGHTING_FLAGS)
        add_boolean(lighting, entry.name, m_lighting_locks.*entry.flag);
    DataItem& controls = locks.add_unique_item(L"Controls");
    for (const auto& [name, locked] : m_control_locks)
    {
        DataItem& control = controls.add_item(L"Control");
        control.add_parameter(TYPE_ID, L"id").set_id(name);
        add_boolean(control, L"lock", locked);
    }
}

void LocksInfo::store(DataItem& parent) const
{
    store_content(parent.add_unique_item(L"Locks"));
}

const Schema& LocksInfo::get_my_settings_schema()
{
    static const Schema schema = [] {
        Schema root(L"MySettings", ITEM_REQUIRED_UNIQUE);
        create_locks_schema(root);
        return root;
    }();
    return schema;
}

void LocksInfo::write_my_settings(Zelk::IO::Stream& stream) const
{
    // The root's name has to match the root of the schema given to the serializer; store then puts
    // the Locks item below it.
    DataItem root(L"MySettings");
    store(root);
    // Built once for the process, like its schema; writing keeps no state in it.
    static XMLSerializer serializer(get_my_settings_schema());
    serializer.write(stream, root);
}

// Drops controls that are gone or no longer connected and takes the present flag of those that
// are. The old map is set aside for the comparison at the end.
void LocksInfo::take_from_components(const ComponentManager& manager)
{
    const ControlLocks kept = std::move(m_control_locks);
    m_control_locks.clear();
    const Map& root = manager.get_root_map();
    for (const auto& [name, component] : manager.get_components())
    {
        const auto* control = dynamic_cast<const ControlComponent*>(component);
        if (control != nullptr && control->is_connected_to(&root, false))
            m_control_locks.emplace(name, control->is_locked());
    }
    // The first fill of an empty map is no change. Going from {A: locked} to {A: locked, B:
    // unlocked} is one, since names count as well as flags.
    if (!kept.empty() && kept != m_control_locks)
        m_changed = true;
}

// Names the manager does not have, or that belong to something other than a control, are skipped;
// controls without an entry here keep their flag.
void LocksInfo::apply_locks(ComponentManager& manager) const
{
    for (const auto& [name, locked] : m_control_locks)
    {
        if (!manager.has_component(name))
            continue;
        if (auto* control = dynamic_cast<ControlComponent*>(manager.get_component(name)))
            control->set_locked(locked);
    }
}

// Not the opposite of has_locked_control: with no controls both are false, and with mixed flags
// both are true.
bool LocksInfo::has_unlocked_control() const
{
    return std::any_of(m_control_locks.begin(), m_control_locks.end(), [](const auto& entry) { return !entry.second; });
}

bool LocksInfo::has_locked_control() const
{
    return std::any_of(m_control_locks.begin(), m_control_locks.end(), [](const auto& entry) { return entry.second; });
}

bool LocksInfo::has_any_lock() const
{
    return m_size_locked || m_variation_locked || any_lighting_lock(m_lighting_locks) || has_locked_control();
}

uint32_t LocksInfo::count_locked_controls() const
{
    return static_cast<uint32_t>(
        std::count_if(m_control_locks.begin(), m_control_locks.end(), [](const auto& entry) { return entry.second; }));
}

void LocksInfo::clear_all()
{
    // Asked before anything is cleared, as afterwards the answer would be false.
    if (has_any_lock())
        m_changed = true;
    m_size_locked = false;
    m_variation_locked = false;
    m_lighting_locks = LightingLocks();
    clear_control_locks();
}

// Entries stay in the map as unlocked rather than being erased, so the set of control names
// survives.
void LocksInfo::clear_control_locks()
{
    for (auto& entry : m_control_locks)
    {
        if (entry.second)
            m_changed = true;
        entry.second = false;
    }
}

// An unlocked entry differs from no entry: {A: false} is not equal to {}. LibraryFilterInfo uses
// this comparison to tell whether the user's locks depart from the filter's.
bool LocksInfo::operator==(const LocksInfo& other) const
{
    return m_size_locked == other.m_size_locked && m_variation_locked == other.m_variation_locked &&
           m_lighting_locks == other.m_lighting_locks && m_control_locks == other.m_control_locks;
}

} // namespace PVNLib
