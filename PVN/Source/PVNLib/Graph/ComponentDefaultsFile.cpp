// Reading and writing the per-class component defaults file "ComponentDefaults.xml".
#include "PVNLib/Graph/ComponentDefaults.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

std::unique_ptr<Schema> build_defaults_schema()
{
    auto schema = std::make_unique<Schema>(L"Defaults", ITEM_REQUIRED_UNIQUE);
    ComponentDefaults::add_defaults_schema(*schema);
    return schema;
}

} // namespace

void ComponentDefaults::add_defaults_schema(Schema& root)
{
    for (const auto& entry : get_component_class_registry().get_entries())
    {
        const ComponentClassFunctions& functions = entry.second;
        // A class takes part only when it supplies both functions: one tells whether it keeps
        // defaults, the other adds its schema.
        if (functions.create_defaults_schema == nullptr || functions.get_class_info_static == nullptr)
            continue;
        if (!functions.get_class_info_static().has_defaults())
            continue;
        functions.create_defaults_schema(root);
    }
}

ComponentDefaults& ComponentDefaults::create_instance(const std::wstring& path)
{
    // Held for the whole call, so two threads cannot both pass the has_instance check. The mutex
    // has to be recursive because has_instance and install_instance lock it again.
    Zelk::Threading::RecursiveMutex::Guard guard(get_holder_mutex());
    if (has_instance())
        throw Zelk::RuntimeError(L"Instance of Component Defaults object already created.");
    auto instance = std::make_unique<ComponentDefaults>(path);
    instance->set_schema(build_defaults_schema());
    // Must be set before load, which clears it when an unreadable file cannot be set aside.
    instance->m_saves_at_exit = true;
    instance->load();
    // Stays valid after the move below, which transfers ownership but leaves the object at its
    // address.
    ComponentDefaults& created = *instance;
    install_instance(std::move(instance));
    return created;
}

void ComponentDefaults::load()
{
    // A missing file is no error: the map stays as it is, and an instance that saves at exit
    // writes the file then.
    if (!Zelk::IO::file_exists(m_path))
        return;
    if (!m_schema)
        m_schema = build_defaults_schema();
    std::unique_ptr<DataItem> root;
    try
    {
        Zelk::IO::File file(m_path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        XMLSerializer serializer(*m_schema);
        root = serializer.read(file, false);
        // The root is already set here, so a failure while closing is logged but the items that
        // were read are still used.
        closer.close();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(error.get_message() + L"\n");
    }
    catch (...)
    {
        Zelk::Kernel::log_message(L"ComponentDefaults::load() failed\n");
    }
    if (!root)
    {
        // Keep the unreadable file for the user instead of replacing it with the defaults of this run.
        try
        {
            const std::wstring kept = Zelk::IO::keep_unreadable_file(m_path, L".unreadable");
            Zelk::Kernel::log_message(
                format(L"[ComponentDefaults] The unreadable file was kept as %ls.\n", kept.c_str()));
        }
        catch (const Zelk::Exception& error)
        {
            // The file stays where it is and is not written over at exit.
            m_saves_at_exit = false;
            Zelk::Kernel::log_message(error.get_message() + L"\n");
        }
        return;
    }
    // Merges into the map: a class named in the file is replaced, and a class absent from it keeps
    // the entry it had.
    for (const auto& entry : root->get_unique_items())
        set_defaults(entry.first, entry.second);
}

void ComponentDefaults::save()
{
    // Serves instances constructed directly; create_instance has already set a schema.
    if (!m_schema)
        m_schema = build_defaults_schema();
    // The copied map shares immutable items, so the file is written without holding the mutex, and
    // a set_defaults call made meanwhile does not affect it.
    const auto snapshot = get_all_defaults();
    DataItem root(L"Defaults");
    for (const auto& entry : snapshot)
        root.add_unique_item(*entry.second);
    XMLSerializer serializer(*m_schema);
    serializer.write_file(m_path, root);
}

// Called from the destructor, where an escaping exception would end the process, so save errors
// stop here.
void ComponentDefaults::save_at_exit() noexcept
{
    if (!m_saves_at_exit)
        return;
    try
    {
        save();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(
            format(L"[ComponentDefaults] Failed to save %ls: %ls\n", m_path.c_str(), error.get_message().c_str()));
    }
    catch (...)
    {
        Zelk::Kernel::log_message(L"ComponentDefaults::save() failed\n");
    }
}

} // namespace PVNLib
