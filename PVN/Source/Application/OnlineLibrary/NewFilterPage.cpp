#include "Application/OnlineLibrary/NewFilterPage.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/OnlineLibrary/AboutPage.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/NewFilterPageRules.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/UpdateFilterPage.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

const PVNLib::LibraryStructure::Group& group_of(const PVNLib::LibraryStructure& structure, std::int32_t id)
{
    const PVNLib::LibraryStructure::Group* group = structure.find_group(id);
    if (group == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected group id (%i).", id));
    return *group;
}

} // namespace

void NewFilterPage::create()
{
    m_category_list = WizardPages::create_list(m_form, m_panel, m_width, 15, m_list_panel);
}

void NewFilterPage::activate()
{
    set_title(Zelk::Strings::format(L"Choose the category for %ls", WizardPages::filter_name(m_form).c_str()));
    m_category_ids.clear();
    m_category_list->model().clear();

    const PVNLib::LibraryStructure& structure =
        m_form.resources().get_filter_storage_visual().get_filter_storage().get_library_structure();
    std::vector<OfferedCategory> offered;
    for (const auto& [id, category] : structure.get_categories())
    {
        const PVNLib::LibraryStructure::Group& group = group_of(structure, category.m_group);
        if (static_cast<std::int32_t>(group.m_filter_type.get_id()) != m_form.get_filter_type())
            continue;
        offered.push_back({category.m_id, group.m_order, category.m_name.get_value(), category.m_group});
    }
    // Each comparison reads the groups' display orders from the structure.
    const auto display_order = [&structure](const OfferedCategory& category) {
        const PVNLib::LibraryStructure::Group* group = structure.find_group(category.group_id);
        if (group == nullptr)
            throw Zelk::StateError(Zelk::Strings::format(L"Group (%i) could not be found.", category.group_id));
        return group->m_order;
    };
    std::sort(offered.begin(), offered.end(), [&](const OfferedCategory& a, const OfferedCategory& b) {
        const std::int32_t first = display_order(a);
        const std::int32_t second = display_order(b);
        return category_goes_first({a.category_id, first, a.name, a.group_id},
                                   {b.category_id, second, b.name, b.group_id});
    });
    for (std::size_t i = 0; i < offered.size(); ++i)
    {
        const bool gap = i + 1 < offered.size() && group_of(structure, offered[i + 1].group_id).m_order !=
                                                       group_of(structure, offered[i].group_id).m_order;
        auto id = std::make_unique<std::int32_t>(offered[i].category_id);
        m_category_list->add_item_with_data(offered[i].name, id.get(), gap);
        m_category_ids.push_back(std::move(id));
    }
    if (offered.empty())
        throw Zelk::StateError(L"Category list is empty.");
    m_category_list->set_selected_index(0);
}

std::int32_t NewFilterPage::get_selected_category_id() const
{
    const int index = m_category_list->get_selected_index();
    if (index < 0 || index >= m_category_list->get_item_count())
        throw Zelk::StateError(L"No category selected.");
    return *static_cast<const std::int32_t*>(m_category_list->model().get_item_data(index));
}

void NewFilterPage::back()
{
    if (m_form.m_new_update_page->is_new_filter())
    {
        m_form.go_to_page(m_form.m_new_update_page);
        return;
    }
    if (m_form.m_update_filter_page->get_selected_user_filter().m_filter_type != m_form.get_filter_type())
        m_form.go_to_page(m_form.m_update_filter_page);
    else
        m_form.go_to_page(m_form.m_new_update_page);
}

void NewFilterPage::next()
{
    if (m_category_list->get_selected_index() < 0)
        throw Zelk::StateError(L"Could not continue without category selecting.");
    m_form.go_to_page(m_form.m_about_page);
}

} // namespace PVN
