// Per-class component defaults of the process, read whenever a component is created.
#pragma once

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Threading.h"

#include <map>
#include <memory>
#include <string>

namespace PVNLib
{

class ComponentDefaults
{
public:
    explicit ComponentDefaults(const std::wstring& path);
    ~ComponentDefaults();
    ComponentDefaults(const ComponentDefaults&) = delete;
    ComponentDefaults& operator=(const ComponentDefaults&) = delete;

    // The process-wide instance; RuntimeError while none was created.
    static ComponentDefaults& get_instance();
    static bool has_instance();
    // Puts an instance into the process-wide holder, replacing and destroying any previous one.
    static void install_instance(std::unique_ptr<ComponentDefaults> instance);
    // Takes the instance out of the holder (null when there is none).
    static std::unique_ptr<ComponentDefaults> remove_instance();
    // The holder's recursive mutex, which serialises the creation of the instance.
    static Zelk::Threading::RecursiveMutex& get_holder_mutex();

    const std::wstring& get_path() const { return m_path; }
    Serialization::Schema* get_schema() const { return m_schema.get(); }
    void set_schema(std::unique_ptr<Serialization::Schema> schema) { m_schema = std::move(schema); }

    bool has_defaults(const std::wstring& class_name) const;
    // A snapshot of the class's defaults, or null. The snapshot stays valid while the defaults change.
    std::shared_ptr<const Serialization::DataItem> get_defaults(const std::wstring& class_name) const;
    void set_defaults(const std::wstring& class_name, const Serialization::DataItem& item);
    void remove_defaults(const std::wstring& class_name);
    // A snapshot of every class's defaults in class-name order.
    std::map<std::wstring, std::shared_ptr<const Serialization::DataItem>> get_all_defaults() const;

private:
    std::wstring m_path;
    std::unique_ptr<Serialization::Schema> m_schema;
    // Readers on render threads and the editor's changes meet here: every access takes the mutex,
    // and stored items are immutable snapshots replaced as a whole.
    mutable Zelk::Threading::Mutex m_mutex;
    std::map<std::wstring, std::shared_ptr<const Serialization::DataItem>> m_defaults;

    // ---- The defaults file "ComponentDefaults.xml" (implemented in ComponentDefaultsFile.cpp) ----
public:
    // Creates the process-wide instance from the file at the path and loads it; RuntimeError when an
    // instance exists. The instance writes the file when it is destroyed at process exit.
    static ComponentDefaults& create_instance(const std::wstring& path);
    // Reads the file; failures are logged and leave the defaults read so far. An unreadable file is
    // kept aside under another name, so that the next save does not replace it.
    void load();
    // Writes the file through a temporary file that replaces it.
    void save();
    // Adds the root "Defaults" with one item per class that keeps defaults.
    static void add_defaults_schema(Serialization::Schema& root);

private:
    // Saves when the instance came from create_instance; failures are logged.
    void save_at_exit() noexcept;

    bool m_saves_at_exit = false;
};


} // namespace PVNLib
