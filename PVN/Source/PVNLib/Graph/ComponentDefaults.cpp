/*
 * Keeps one process-wide set of default items per class and hands them out as shared, immutable
 * snapshots. Two locks are involved: the holder's recursive mutex covers installing, finding and
 * removing the instance, while the instance's own mutex covers its map of defaults. Replaced
 * objects are moved into locals declared before or outside the guard's scope, so they are let go
 * after that guard is released.
 */
#include "PVNLib/Graph/ComponentDefaults.h"

#include "Zelk_Core/Exception.h"

namespace PVNLib
{

namespace
{

// The instance is declared last and so destroyed first; the mutex still exists while the
// instance's destructor saves the file.
struct InstanceHolder
{
    Zelk::Threading::RecursiveMutex mutex;
    std::unique_ptr<ComponentDefaults> instance;
};

InstanceHolder& get_holder()
{
    // Destroyed by the exit handlers, which destroys the instance with it.
    static InstanceHolder holder;
    return holder;
}

} // namespace

ComponentDefaults::ComponentDefaults(const std::wstring& path) : m_path(path)
{
}

ComponentDefaults::~ComponentDefaults()
{
    // Runs in the destructor body because saving still reads the path, the schema and the map.
    save_at_exit();
}

ComponentDefaults& ComponentDefaults::get_instance()
{
    InstanceHolder& holder = get_holder();
    Zelk::Threading::RecursiveMutex::Guard guard(holder.mutex);
    if (!holder.instance)
        throw Zelk::RuntimeError(L"Instance of Component Defaults object was not created yet.");
    return *holder.instance;
}

bool ComponentDefaults::has_instance()
{
    InstanceHolder& holder = get_holder();
    Zelk::Threading::RecursiveMutex::Guard guard(holder.mutex);
    return holder.instance != nullptr;
}

void ComponentDefaults::install_instance(std::unique_ptr<ComponentDefaults> instance)
{
    // Declared outside the block so that the old instance, whose destructor may write a file, dies
    // after the guard is released.
    std::unique_ptr<ComponentDefaults> previous;
    {
        InstanceHolder& holder = get_holder();
        Zelk::Threading::RecursiveMutex::Guard guard(holder.mutex);
        previous = std::move(holder.instance);
        holder.instance = std::move(instance);
    }
}

Zelk::Threading::RecursiveMutex& ComponentDefaults::get_holder_mutex()
{
    return get_holder().mutex;
}

std::unique_ptr<ComponentDefaults> ComponentDefaults::remove_instance()
{
    InstanceHolder& holder = get_holder();
    Zelk::Threading::RecursiveMutex::Guard guard(holder.mutex);
    // The holder outlives the call, so the move must be explicit. It leaves null behind, and
    // has_instance then returns false.
    return std::move(holder.instance);
}

bool ComponentDefaults::has_defaults(const std::wstring& class_name) const
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    return m_defaults.count(class_name) != 0;
}

std::shared_ptr<const Serialization::DataItem> ComponentDefaults::get_defaults(const std::wstring& class_name) const
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    auto it = m_defaults.find(class_name);
    return it != m_defaults.end() ? it->second : nullptr;
}

void ComponentDefaults::set_defaults(const std::wstring& class_name, const Serialization::DataItem& item)
{
    // The copy is made before the lock is taken; the replaced snapshot is freed by its last reader.
    auto copy = std::make_shared<const Serialization::DataItem>(item);
    std::shared_ptr<const Serialization::DataItem> previous;
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    // Creates a null slot for a class without defaults, in which case previous stays null.
    std::shared_ptr<const Serialization::DataItem>& slot = m_defaults[class_name];
    previous = std::move(slot);
    slot = std::move(copy);
}

void ComponentDefaults::remove_defaults(const std::wstring& class_name)
{
    // Declared before the guard and therefore destroyed after it, so freeing the item does not
    // prolong the lock.
    std::shared_ptr<const Serialization::DataItem> previous;
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    auto it = m_defaults.find(class_name);
    if (it == m_defaults.end())
        return;
    previous = std::move(it->second);
    m_defaults.erase(it);
}

std::map<std::wstring, std::shared_ptr<const Serialization::DataItem>> ComponentDefaults::get_all_defaults() const
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    return m_defaults;
}

} // namespace PVNLib
