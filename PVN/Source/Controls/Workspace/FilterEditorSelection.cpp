// The workspace's selection: selecting items, the selection's snapshot for undo, subtree and group queries, and
// the default values a single selected component saves or resets.
#include "Controls/Workspace/FilterEditor.h"

#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/GroupBar.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/NoteComponentInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/GroupInfo.h"
#include "PVNLib/Graph/NoteComponent.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace Controls
{

// ------------------------------------------------------------------------------------------------
// Selection

FilterEditor::SelectionState FilterEditor::get_selection_state() const
{
    SelectionState state;
    for_each_item_data([&](FilterEditorItemData& data, GeneralComponentInfo* owner) {
        if (!data.is_selectable())
            return;
        auto place = std::find(m_z_order.begin(), m_z_order.end(), owner);
        if (place == m_z_order.end())
            throw Zelk::StateError(Zelk::Strings::format(L"Cannot find z-order information for component '%ls'(%ls).",
                                                         owner->get_component().get_name().c_str(),
                                                         Zelk::describe_object(&owner->get_component()).c_str()));
        state.insert({data.get_filter_item(), data.is_selected(), uint64_t(place - m_z_order.begin()),
                      int32_t(data.get_info_area_index())});
    });
    return state;
}

void FilterEditor::set_selected(PVNLib::FilterItem& item, int32_t area, bool selected, bool additive)
{
    if (!selected && !additive)
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Invalid FilterEditor::set_selected() parameters in control %p.", static_cast<const void*>(this)));
    FilterItemInfo& info = find_info_of_item(item);
    if (!additive)
        deselect_all();
    if (area > 0)
        info.get_info_area(uint32_t(area)).set_selected(selected);
    else
    {
        info.set_selected(selected);
        invalidate_info(info);
    }
    if (selected)
        bring_to_front(info, true);
}

void FilterEditor::select(PVNLib::FilterItem& item)
{
    set_selected(item, 0, true, false);
    repaint();
}

void FilterEditor::select_group_root()
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to set selection for the root component because of filter editor %p is not initialized.",
            static_cast<const void*>(this)));
    PVNLib::FilterComponent* root = nullptr;
    if (m_current_group.empty())
        root = m_component_manager->find_component(L"result");
    else if (PVNLib::FilterComponent* group = m_component_manager->find_component(m_current_group))
        if (group->is_a_group() && group->get_group_info().has_root_component())
            root = group->get_group_info().get_root_component();
    if (root != nullptr && has_item_info(root->get_name()))
        set_selected(*root, 0, true, false);
    repaint();
}

void FilterEditor::select_filter_controls()
{
    if (m_component_manager == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to set selection for the root component because of filter editor %p is not initialized.",
            static_cast<const void*>(this)));
    set_selected(*m_component_manager->get_component(L"result"), 1, true, false);
    repaint();
}

void FilterEditor::select_components(const std::vector<std::wstring>& names)
{
    deselect_all();
    for (const std::wstring& name : names)
        set_selected(find_item_info(name).get_component(), 0, true, true);
    repaint();
}

void FilterEditor::deselect_all()
{
    for_each_item_data([](FilterEditorItemData& data, GeneralComponentInfo*) {
        if (data.is_selectable() && data.is_selected())
            data.set_selected(false);
    });
}

void FilterEditor::select_all()
{
    const SelectionState before = get_selection_state();
    for_each_item_data([](FilterEditorItemData& data, GeneralComponentInfo*) {
        if (data.is_selectable())
            data.set_selected(true);
    });
    raise_selection_change(before);
    repaint();
}

void FilterEditor::set_selection_state(const SelectionState& snapshot)
{
    const SelectionState current = get_selection_state();
    if (current.size() == snapshot.size() && std::equal(current.begin(), current.end(), snapshot.begin(),
                                                        [](const SelectionEntry& a, const SelectionEntry& b) {
                                                            return a.item == b.item && a.selected == b.selected &&
                                                                   a.z_index == b.z_index && a.area == b.area;
                                                        }))
        return;
    std::vector<SelectionEntry> entries(snapshot.begin(), snapshot.end());
    std::stable_sort(entries.begin(), entries.end(), [](const SelectionEntry& a, const SelectionEntry& b) {
        if (a.z_index != b.z_index)
            return a.z_index < b.z_index;
        const bool a_component = dynamic_cast<const PVNLib::FilterComponent*>(a.item) != nullptr;
        const bool b_component = dynamic_cast<const PVNLib::FilterComponent*>(b.item) != nullptr;
        if (a_component != b_component)
            return a_component;
        if (a.area != b.area)
            return a.area < b.area;
        return SelectionOrder()(a, b);
    });
    for (size_t index = 1; index < entries.size(); ++index)
        if (entries[index].item == entries[index - 1].item && entries[index].area == entries[index - 1].area)
            throw Zelk::StateError(L"Detected duplicated items in the selection.");
    deselect_all();
    m_z_order.clear();
    struct RaiseGuard
    {
        bool& flag;
        ~RaiseGuard() { flag = true; }
    } guard{m_raise_on_select};
    for (const SelectionEntry& entry : entries)
    {
        if (entry.item == nullptr)
            continue;
        m_raise_on_select = false;
        set_selected(*entry.item, entry.area, entry.selected, true);
        FilterItemInfo& info = find_info_of_item(*entry.item);
        auto* component = dynamic_cast<GeneralComponentInfo*>(&info);
        if (component != nullptr && entry.area == 0 && component->get_component().get_group_name() == m_current_group &&
            std::find(m_z_order.begin(), m_z_order.end(), component) == m_z_order.end())
            m_z_order.push_back(component);
    }
    // Boxes the snapshot did not name (none in a full snapshot) keep a place at the back.
    for (auto& [name, info] : m_group_item_infos)
        if (std::find(m_z_order.begin(), m_z_order.end(), info) == m_z_order.end())
            m_z_order.push_back(info);
    repaint();
}

void FilterEditor::drop_unselectable_selection()
{
    for_each_item_data(
        [](FilterEditorItemData& data, GeneralComponentInfo*) { data.drop_selection_if_unselectable(); });
}

namespace
{

const FilterEditor::SelectionEntry* single_selected(const FilterEditor::SelectionState& state)
{
    const FilterEditor::SelectionEntry* found = nullptr;
    for (const auto& entry : state)
        if (entry.selected)
        {
            if (found != nullptr)
                return nullptr;
            found = &entry;
        }
    return found;
}

// The entry found points into the set: a temporary set would be gone before the entry is read.
const FilterEditor::SelectionEntry* single_selected(const FilterEditor::SelectionState&& state) = delete;

} // namespace

bool FilterEditor::can_select_subtree() const
{
    const SelectionState selection = get_selection_state();
    const SelectionEntry* entry = single_selected(selection);
    if (entry == nullptr || entry->area != 0)
        return false;
    const auto* renderable = dynamic_cast<const PVNLib::RenderableComponent*>(entry->item);
    if (renderable == nullptr)
        return false;
    for (const PVNLib::ConnectionPoint* point : renderable->get_interface())
        if (point->is_connected())
            return true;
    return false;
}

void FilterEditor::select_subtree(PVNLib::FilterComponent& component)
{
    if (!can_select_subtree())
        throw Zelk::StateError(
            L"Could not select component subtree because of invalid selection in filter editor control.");
    const SelectionState before = get_selection_state();
    deselect_all();
    std::set<PVNLib::FilterComponent*> visited;
    std::vector<std::pair<PVNLib::FilterComponent*, bool>> pending{{&component, true}};
    struct RaiseGuard
    {
        bool& flag;
        ~RaiseGuard() { flag = true; }
    } guard{m_raise_on_select};
    while (!pending.empty())
    {
        auto [current, raise] = pending.back();
        pending.pop_back();
        if (!visited.insert(current).second || dynamic_cast<PVNLib::NonRenderableComponent*>(current) != nullptr)
            continue;
        if (has_item_info(current->get_name()))
        {
            GeneralComponentInfo& info = find_item_info(current->get_name());
            if (info.is_selectable() && !info.is_selected())
            {
                m_raise_on_select = raise;
                set_selected(*current, 0, true, true);
                m_raise_on_select = true;
            }
        }
        if (auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(current))
            for (PVNLib::ConnectionPoint* point : renderable->get_interface())
                if (point->is_visible() && point->is_connected())
                    pending.push_back({point->get_connected_component(), false});
    }
    raise_selection_change(before);
    repaint();
}

std::wstring FilterEditor::get_selected_group_name() const
{
    const SelectionState selection = get_selection_state();
    const SelectionEntry* entry = single_selected(selection);
    if (entry == nullptr)
        return std::wstring();
    const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry->item);
    return component != nullptr && component->is_a_group() ? component->get_name() : std::wstring();
}

bool FilterEditor::is_group_selected() const
{
    const SelectionState selection = get_selection_state();
    const SelectionEntry* entry = single_selected(selection);
    if (entry == nullptr || entry->area != 0)
        return false;
    const auto* component = dynamic_cast<const PVNLib::FilterComponent*>(entry->item);
    return component != nullptr && component->is_a_group();
}

void FilterEditor::bring_to_front(FilterEditorItemData& info, bool with_upstream)
{
    if (!m_raise_on_select)
        return;
    FilterEditorItemData* target = &info;
    if (auto* row = dynamic_cast<ConnectionPointInfo*>(&info))
        target = row->get_component_info();
    else if (auto* area = dynamic_cast<InfoArea*>(&info))
        target = area->get_component_info();
    auto* box = dynamic_cast<GeneralComponentInfo*>(target);
    if (box == nullptr)
    {
        const PVNLib::FilterItem* item = info.get_filter_item();
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot bring to front filter item '%ls'(%ls).",
                                                     item != nullptr ? item->get_name().c_str() : L"",
                                                     Zelk::describe_object(&info).c_str()));
    }
    auto place = std::find(m_z_order.begin(), m_z_order.end(), box);
    if (place == m_z_order.end())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot find z-order information for component '%ls'(%ls).",
                                                     box->get_component().get_name().c_str(),
                                                     Zelk::describe_object(&box->get_component()).c_str()));
    m_z_order.erase(place);
    m_z_order.insert(m_z_order.begin(), box);
    auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(&box->get_component());
    if (!with_upstream || renderable == nullptr)
        return;
    std::set<const PVNLib::RenderableComponent*> upstream;
    renderable->collect_upstream(upstream);
    upstream.insert(renderable);
    std::vector<GeneralComponentInfo*> front;
    std::vector<GeneralComponentInfo*> back;
    for (GeneralComponentInfo* entry : m_z_order)
    {
        const auto* component = dynamic_cast<const PVNLib::RenderableComponent*>(&entry->get_component());
        if (component != nullptr && upstream.count(component) == 0)
            back.push_back(entry);
        else
            front.push_back(entry);
    }
    front.insert(front.end(), back.begin(), back.end());
    m_z_order = std::move(front);
}

namespace
{

const PVNLib::FilterComponent& single_component(const FilterEditor::SelectionState& state, const wchar_t* message)
{
    const FilterEditor::SelectionEntry* entry = single_selected(state);
    const auto* component =
        entry != nullptr && entry->area == 0 ? dynamic_cast<const PVNLib::FilterComponent*>(entry->item) : nullptr;
    if (component == nullptr)
        throw Zelk::RuntimeError(message);
    return *component;
}

} // namespace

bool FilterEditor::can_save_default_values() const
{
    const SelectionState selection = get_selection_state();
    const SelectionEntry* entry = single_selected(selection);
    const auto* component =
        entry != nullptr && entry->area == 0 ? dynamic_cast<const PVNLib::FilterComponent*>(entry->item) : nullptr;
    return component != nullptr && component->supports_default_values();
}

void FilterEditor::save_default_values()
{
    const PVNLib::FilterComponent& component =
        single_component(get_selection_state(), L"Cannot find component to save default values.");
    const auto* renderable = dynamic_cast<const PVNLib::RenderableComponent*>(&component);
    if (renderable == nullptr)
        throw Zelk::LogicError(L"Non-renderable component cannot save a default values.");
    const std::wstring class_name = component.get_class_info().get_class_name();
    PVNLib::Serialization::DataItem item(class_name);
    renderable->store_defaults(item);
    PVNLib::ComponentDefaults::get_instance().set_defaults(class_name, item);
}

bool FilterEditor::can_reset_default_values() const
{
    const SelectionState selection = get_selection_state();
    const SelectionEntry* entry = single_selected(selection);
    const auto* component =
        entry != nullptr && entry->area == 0 ? dynamic_cast<const PVNLib::FilterComponent*>(entry->item) : nullptr;
    return component != nullptr && PVNLib::ComponentDefaults::has_instance() &&
           PVNLib::ComponentDefaults::get_instance().has_defaults(component->get_class_info().get_class_name());
}

void FilterEditor::reset_default_values()
{
    const PVNLib::FilterComponent& component =
        single_component(get_selection_state(), L"Cannot find component to reset default values.");
    if (dynamic_cast<const PVNLib::RenderableComponent*>(&component) == nullptr)
        throw Zelk::LogicError(L"Non-renderable component cannot reset a default values.");
    PVNLib::ComponentDefaults::get_instance().remove_defaults(component.get_class_info().get_class_name());
}

} // namespace Controls
