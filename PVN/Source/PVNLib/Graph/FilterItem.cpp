#include "PVNLib/Graph/FilterItem.h"

#include "PVNLib/Graph/ComponentManager.h"

#include "Zelk_Core/ByteOrder.h"
#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;

namespace PVNLib
{

FilterItem::FilterItem(ComponentManager* manager) : m_manager(manager)
{
}

FilterItem::~FilterItem()
{
    prepare_destruction();
}

bool FilterItem::is_valid_item_name(const std::wstring& name)
{
    if (name.empty())
        return false;
    for (wchar_t c : name)
    {
        const bool valid =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L' ';
        if (!valid)
            return false;
    }
    return true;
}

void FilterItem::set_name(const std::wstring& name, bool check_uniqueness)
{
    if (!is_valid_item_name(name))
        throw InvalidItemName(format(L"'%ls' is not a valid item name.", name.c_str()));
    if (check_uniqueness && m_manager->has_component(name))
        throw ItemAlreadyExists(format(L"Item '%ls' already exists.", name.c_str()));
    m_name = name;
    m_checksum_salt = Zelk::text_checksum(m_name);
}

void FilterItem::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
}

Property FilterItem::get_property(const std::wstring& name, uint32_t interface_id) const
{
    throw PropertyNotFoundError(format(L"Filter item '%ls' does not have property '%ls' (interface %i).",
                                       m_name.c_str(), name.c_str(), static_cast<int>(interface_id)));
}

void FilterItem::set_property(const Property& property)
{
    if (property.is_read_only())
        throw Zelk::StateError(format(L"Cannot set read-only property '%ls' for filter item '%ls'(%ls).",
                                      property.get_name().c_str(), m_name.c_str(),
                                      Zelk::describe_object(this).c_str()));
    throw Zelk::ArgumentError(format(L"Filter item '%ls'(%ls) does not have property '%ls'.", m_name.c_str(),
                                     Zelk::describe_object(this).c_str(), property.get_name().c_str()));
}

bool FilterItem::accepts_property(const Property& property) const
{
    return true;
}

const ScriptSettings& FilterItem::get_script_settings() const
{
    throw Zelk::RuntimeError(
        format(L"Script settings is not supported by component '%ls'.", Zelk::describe_object(this).c_str()));
}

void FilterItem::set_script_settings(const ScriptSettings& settings)
{
    throw Zelk::RuntimeError(
        format(L"Script settings is not supported by component '%ls'.", Zelk::describe_object(this).c_str()));
}

bool FilterItem::has_property(const std::wstring& name, uint32_t interface_id) const
{
    PropertiesList properties;
    get_properties(properties, get_properties_list_interface(interface_id));
    return find_property(properties, name) != nullptr;
}

std::unique_ptr<Property> FilterItem::try_get_property(const std::wstring& name, uint32_t interface_id) const
{
    try
    {
        return std::make_unique<Property>(get_property(name, interface_id));
    }
    catch (const PropertyNotFoundError&)
    {
        return nullptr;
    }
}

Property FilterItem::read_property(const Property& property) const
{
    return get_property(property.get_name(), property.get_interface());
}

bool FilterItem::property_differs(const Property& property) const
{
    return !read_property(property).equals(property);
}

} // namespace PVNLib
