#include "PVNCommon/Preferences/SettingsFile.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include <exception>

namespace PVNCommon
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;
namespace Ser = PVNLib::Serialization;

SettingsFile::SettingsFile(const Schema& schema, const wchar_t* kind, const wchar_t* root_name)
    : m_serializer(std::make_unique<Ser::XMLSerializer>(schema)), m_kind(kind), m_root_name(root_name)
{
}

SettingsFile::~SettingsFile() = default;

void SettingsFile::release()
{
    Zelk::DeferredException deferred;
    m_changed_handler.reset();
    deferred.run([&] { save(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void SettingsFile::dispose()
{
    m_changed_handler.reset();
    m_save_failure_handler = nullptr;
}

void SettingsFile::set_file_name(const std::wstring& path)
{
    if (!m_file_name.empty())
        throw Zelk::StateError(
            Zelk::Strings::format(L"File name already assigned to %ls %p.", m_kind, static_cast<const void*>(this)));
    m_file_name = path;
    load();
}

void SettingsFile::set_changed_handler(Zelk::Events::BaseEventInvokeAdapter* handler)
{
    m_changed_handler.reset(handler);
}

void SettingsFile::load()
{
    m_loading = true;
    ++m_update_counter;
    bool failed = false;
    try
    {
        if (Zelk::IO::file_exists(m_file_name))
        {
            std::unique_ptr<DataItem> root;
            {
                Zelk::IO::File file(m_file_name, Zelk::IO::File::mode_read);
                Zelk::IO::StreamCloser closer(file);
                root = m_serializer->read(file, false);
                closer.close();
            }
            read_items(*root);
        }
    }
    catch (const Zelk::Exception& error)
    {
        failed = true;
        Zelk::Kernel::log_message(
            Zelk::Strings::format(L"Reading '%ls' stopped: %ls\n", m_file_name.c_str(), error.get_message().c_str()));
    }
    catch (...)
    {
        // Whatever else ends the reading stops it the same way.
        failed = true;
        Zelk::Kernel::log_message(Zelk::Strings::format(L"Reading '%ls' stopped.\n", m_file_name.c_str()));
    }
    if (failed)
    {
        // What was not read keeps its default; the file itself is kept for the user before the next write.
        try
        {
            if (Zelk::IO::file_exists(m_file_name))
            {
                const std::wstring kept = Zelk::IO::keep_unreadable_file(m_file_name, L".bad");
                Zelk::Kernel::log_message(Zelk::Strings::format(L"The file was kept as '%ls'.\n", kept.c_str()));
            }
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::log_message(error.get_message() + L"\n");
        }
    }
    end_update();
    m_loading = false;
}

void SettingsFile::save()
{
    if (m_file_name.empty())
        return;
    DataItem root(m_root_name);
    write_items(root);
    if (!m_save_failure_handler)
    {
        m_serializer->write_file(m_file_name, root);
        return;
    }
    try
    {
        m_serializer->write_file(m_file_name, root);
    }
    catch (const Zelk::Exception& error)
    {
        m_save_failure_handler(m_file_name, error);
    }
}

void SettingsFile::begin_update()
{
    ++m_update_counter;
}

void SettingsFile::end_update()
{
    if (m_update_counter == 0)
        throw Zelk::StateError(L"Attempt to end update which was not started.");
    if (--m_update_counter == 0 && (m_change_pending || m_loading))
    {
        commit();
        m_change_pending = false;
    }
}

void SettingsFile::commit()
{
    if (!m_loading)
        save();
    if (m_changed_handler)
    {
        const Zelk::Events::BaseEventArgs arguments;
        m_changed_handler->invoke(arguments);
    }
}

void SettingsFile::mark_changed()
{
    if (m_update_counter == 0)
        commit();
    else
        m_change_pending = true;
}

namespace SettingsItems
{

Schema& add_group(Schema& parent, const wchar_t* name)
{
    return parent.add_item(Schema(name, Ser::ITEM_UNIQUE));
}

void add_value(Schema& parent, const wchar_t* name, void (*declare)(Schema&))
{
    Schema child(name, Ser::ITEM_UNIQUE);
    declare(child);
    parent.add_item(std::move(child));
}

const Ser::DataParameter* find_value(const DataItem& item, const wchar_t* name)
{
    return item.has_item(name) ? &item.get_item(name).get_parameter(L"value") : nullptr;
}

void read_flag(const DataItem& item, const wchar_t* name, bool& member)
{
    if (const auto* value = find_value(item, name))
        member = value->get_boolean();
}

void read_unsigned(const DataItem& item, const wchar_t* name, uint32_t& member)
{
    if (const auto* value = find_value(item, name))
        member = value->get_unsigned();
}

void read_id(const DataItem& item, const wchar_t* name, std::wstring& member)
{
    if (const auto* value = find_value(item, name))
        member = value->get_id();
}

std::optional<Color> read_color(const DataItem& item, const wchar_t* name)
{
    if (!item.has_item(name))
        return std::nullopt;
    Color color;
    PVNLib::Utils::read_color_checked(item.get_item(name), color.red, color.green, color.blue, color.alpha);
    return color;
}

void put_color(DataItem& parent, const wchar_t* name, const Color& value)
{
    PVNLib::Utils::write_color(parent.add_unique_item(name), value.red, value.green, value.blue, value.alpha);
}

void put_flag(DataItem& parent, const wchar_t* name, bool value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_BOOLEAN, L"value").set_boolean(value);
}

void put_unsigned(DataItem& parent, const wchar_t* name, uint32_t value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_UNSIGNED, L"value").set_unsigned(value);
}

void put_integer(DataItem& parent, const wchar_t* name, int32_t value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_INTEGER, L"value").set_integer(value);
}

void put_real(DataItem& parent, const wchar_t* name, double value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_REAL, L"value").set_real(value);
}

void put_id(DataItem& parent, const wchar_t* name, const std::wstring& value)
{
    parent.add_unique_item(name).add_parameter(Ser::TYPE_ID, L"value").set_id(value);
}

} // namespace SettingsItems

} // namespace PVNCommon
