#include "Application/Editor/PaletteClassCollection.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

constexpr const wchar_t* ADVANCED = L"Advanced";
constexpr const wchar_t* SERVICE_COMPONENTS = L"ServiceComponents";
// The palette group of the script classes.
constexpr std::int32_t ADVANCED_GROUP = 3;

template <class Registry>
void collect_registered(PaletteClassCollection& collection, const Registry& registry, bool public_only)
{
    for (const auto& [name, functions] : registry.get_entries())
    {
        if (functions.get_class_info_static == nullptr)
            continue;
        const PVNLib::ClassInfo& info = functions.get_class_info_static();
        if (public_only && !info.is_public())
            continue;
        add_palette_class(collection, {info.get_class_name(), info.get_display_name(), info.get_category(),
                                       static_cast<std::int32_t>(info.get_placement())});
    }
}

} // namespace

void add_palette_class(PaletteClassCollection& collection, const PaletteClassRecord& record)
{
    if (record.group <= 0)
        return;
    const bool debug = record.category == L"Debug";
    if ((debug && !collection.show_debug) || (record.category == L"Obsolete" && !collection.show_obsolete))
        return;
    ComponentPaletteEntry entry;
    entry.class_name = record.class_name;
    entry.display_name = record.display_name;
    entry.search_key = entry.display_name;
    if (!debug && collection.make_icon)
        entry.preview = collection.make_icon(record.class_name);
    const auto group = collection.groups.try_emplace(record.group).first;
    if (group == collection.groups.end())
        throw Zelk::RuntimeError(L"Unable to collect list of components.");
    std::vector<ComponentPaletteCategory>& categories = group->second;
    const auto category = std::find_if(categories.begin(), categories.end(),
                                       [&](const ComponentPaletteCategory& c) { return c.name == record.category; });
    if (category == categories.end())
        categories.push_back(ComponentPaletteCategory{record.category, {std::move(entry)}});
    else
        category->entries.push_back(std::move(entry));
}

void collect_component_classes(PaletteClassCollection& collection, bool public_only)
{
    collect_registered(collection, PVNLib::get_component_class_registry(), public_only);
    collect_registered(collection, PVNLib::get_nonrenderable_class_registry(), public_only);
    // The bases a filter derives its own classes from. Only the script bases: a group class is made by grouping,
    // and an empty group class dropped from the palette would be a group without content.
    for (const auto& [name, functions] : PVNLib::get_custom_component_class_registry().get_entries())
    {
        if (functions.get_class_domain == nullptr || functions.get_class_domain() != PVNLib::CLASS_DOMAIN_SCRIPT)
            continue;
        add_palette_class(collection, {name, functions.display_name.empty() ? name : functions.display_name, ADVANCED,
                                       ADVANCED_GROUP});
    }
}

void collect_custom_classes(const PVNLib::TheComponentDispatcher& dispatcher, PaletteClassCollection& collection)
{
    for (const auto& [name, definition] : dispatcher)
    {
        switch (definition.get_class_info().get_class_domain())
        {
        case PVNLib::CLASS_DOMAIN_NORMAL:
            throw Zelk::LogicError(
                Zelk::Strings::format(L"Custom class '%ls' has normal domain. It is invalid.", name.c_str()));
        case PVNLib::CLASS_DOMAIN_SCRIPT:
        {
            std::wstring display = definition.get_display_name().get_value();
            add_palette_class(collection, {name, display.empty() ? name : display, ADVANCED, ADVANCED_GROUP});
            break;
        }
        case PVNLib::CLASS_DOMAIN_GROUP:
            add_palette_class(collection, {name, definition.get_display_name().get_value(), SERVICE_COMPONENTS, 0});
            break;
        default:
            break;
        }
    }
}

} // namespace PVN
