// The locks of a filter's settings: size, variation, seven aspects of the lighting and each user control,
// which randomization leaves alone.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

class ComponentManager;

struct LightingLocks
{
    bool m_elements = false;
    bool m_environment = false;
    bool m_brightness = false;
    bool m_saturation = false;
    bool m_height = false;
    bool m_ambient_color = false;
    bool m_pbr_custom_height = false;

    bool operator==(const LightingLocks& other) const = default;
};

// A plain record: it holds no links, so releasing it is never required before it goes away.
class LocksInfo : public Zelk::Object
{
public:
    using ControlLocks = std::map<std::wstring, bool>;

    LocksInfo() = default;

    // Reads a "Locks" item; StateError for a control named twice.
    void read(const Serialization::DataItem& locks);
    // Adds the "Locks" item with all its content to the parent.
    void store(Serialization::DataItem& parent) const;
    // Writes the "MySettings" document that holds the locks of a library filter.
    void write_my_settings(Zelk::IO::Stream& stream) const;
    // The schema of the "MySettings" document, built once for the process.
    static const Serialization::Schema& get_my_settings_schema();

    // Rebuilds the control locks from the controls connected to the filter's root map.
    void take_from_components(const ComponentManager& manager);
    // Gives every control of the manager named here its locked flag.
    void apply_locks(ComponentManager& manager) const;

    bool has_unlocked_control() const;
    bool has_locked_control() const;
    bool has_any_lock() const;
    uint32_t count_locked_controls() const;
    void clear_all();
    void clear_control_locks();

    const ControlLocks& get_control_locks() const { return m_control_locks; }
    ControlLocks& get_control_locks() { return m_control_locks; }
    bool is_size_locked() const { return m_size_locked; }
    void set_size_locked(bool locked) { m_size_locked = locked; }
    bool is_variation_locked() const { return m_variation_locked; }
    void set_variation_locked(bool locked) { m_variation_locked = locked; }
    const LightingLocks& get_lighting_locks() const { return m_lighting_locks; }
    void set_lighting_locks(const LightingLocks& locks) { m_lighting_locks = locks; }
    bool is_read_from_file() const { return m_read_from_file; }
    void set_read_from_file(bool read) { m_read_from_file = read; }
    bool is_changed() const { return m_changed; }
    void set_changed(bool changed) { m_changed = changed; }

    // The read-from-file and changed flags are not compared.
    bool operator==(const LocksInfo& other) const;
    bool operator!=(const LocksInfo& other) const { return !(*this == other); }

private:
    // Store into a "Locks" item that already exists.
    void store_content(Serialization::DataItem& locks) const;

    ControlLocks m_control_locks;
    bool m_size_locked = false;
    bool m_variation_locked = false;
    bool m_read_from_file = false;
    bool m_changed = false;
    LightingLocks m_lighting_locks;
};

} // namespace PVNLib
