#include "PVNLib/Graph/ComponentRegistry.h"

#include "PVNLib/Graph/ClassInfo.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"


using Zelk::Strings::format;

namespace PVNLib
{

template <class Record>
struct ClassRegistry<Record>::State
{
    Zelk::Threading::RecursiveMutex mutex;
    std::map<std::wstring, Record> records;
};

template <class Record>
typename ClassRegistry<Record>::State& ClassRegistry<Record>::get_state()
{
    // Created on first use, also from static initialisers of other files; destroyed at process exit.
    static State state;
    return state;
}

template <class Record>
bool ClassRegistry<Record>::insert(const std::wstring& class_name, const Record& record)
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    return state.records.emplace(class_name, record).second;
}

template <class Record>
std::optional<Record> ClassRegistry<Record>::find(const std::wstring& class_name) const
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    auto it = state.records.find(class_name);
    if (it == state.records.end())
        return std::nullopt;
    return it->second;
}

template <class Record>
bool ClassRegistry<Record>::contains(const std::wstring& class_name) const
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    return state.records.count(class_name) != 0;
}

template <class Record>
typename ClassRegistry<Record>::Entries ClassRegistry<Record>::get_entries() const
{
    State& state = get_state();
    Zelk::Threading::RecursiveMutex::Guard guard(state.mutex);
    return Entries(state.records.begin(), state.records.end());
}

template <class Record>
Zelk::Threading::RecursiveMutex& ClassRegistry<Record>::get_mutex() const
{
    return get_state().mutex;
}

template class ClassRegistry<ComponentClassFunctions>;
template class ClassRegistry<NonRenderableClassFunctions>;
template class ClassRegistry<CustomComponentClassFunctions>;

ComponentClassRegistry& get_component_class_registry()
{
    static ComponentClassRegistry registry;
    return registry;
}

NonRenderableClassRegistry& get_nonrenderable_class_registry()
{
    static NonRenderableClassRegistry registry;
    return registry;
}

CustomComponentClassRegistry& get_custom_component_class_registry()
{
    static CustomComponentClassRegistry registry;
    return registry;
}

void add_component_class(const std::wstring& class_name, const ComponentClassFunctions& functions)
{
    if (!get_component_class_registry().insert(class_name, functions))
        throw Zelk::ArgumentError(format(L"Component class '%ls' already registered.", class_name.c_str()));
}

void add_nonrenderable_component_class(const std::wstring& class_name, const NonRenderableClassFunctions& functions)
{
    if (!get_nonrenderable_class_registry().insert(class_name, functions))
        throw Zelk::ArgumentError(
            format(L"Non-renderable component class '%ls' already registered.", class_name.c_str()));
}

void add_custom_component_class(const std::wstring& base_class_name, const CustomComponentClassFunctions& functions)
{
    if (!get_custom_component_class_registry().insert(base_class_name, functions))
        throw Zelk::ArgumentError(format(L"Custom component class '%ls' already registered.", base_class_name.c_str()));
}

namespace
{

template <class Function>
bool register_guarded(Function&& insertion)
{
    try
    {
        insertion();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::handle_critical_exception(error);
    }
    return true;
}

} // namespace

bool register_component_class(const std::wstring& class_name, const ComponentClassFunctions& functions)
{
    return register_guarded([&] { add_component_class(class_name, functions); });
}

bool register_nonrenderable_component_class(const std::wstring& class_name,
                                            const NonRenderableClassFunctions& functions)
{
    return register_guarded([&] { add_nonrenderable_component_class(class_name, functions); });
}

bool register_custom_component_class(const std::wstring& base_class_name,
                                     const CustomComponentClassFunctions& functions)
{
    return register_guarded([&] { add_custom_component_class(base_class_name, functions); });
}

} // namespace PVNLib
