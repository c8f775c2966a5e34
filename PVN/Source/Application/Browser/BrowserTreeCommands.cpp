// The main window's commands on the category tree's entries: deleting, unlinking or clearing the current category,
// New Folder, Set as Default, a storage folder's Properties, Add Storage Folder and Refresh.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/DeleteQuestions.h"
#include "Application/Browser/UserFolderPreferencesForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterHistory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

namespace
{

PVNLib::FilterCategory* top_of(PVNLib::FilterCategory* category)
{
    while (category != nullptr && category->get_parent() != nullptr)
        category = category->get_parent();
    return category;
}

bool is_shortcut_category(std::uint32_t kind)
{
    return kind == PVNLib::CATEGORY_SHORTCUTS || kind == PVNLib::CATEGORY_SEARCH_RESULT;
}

} // namespace

bool FilterBrowserForm::is_default_folder(const PVNLib::FilterCategory* category) const
{
    if (category == nullptr)
        return false;
    const PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    if (auto* root = dynamic_cast<PVNLib::FilterCategoryUserRoot*>(storage.get_user_root()))
        for (const PVNLib::FilterCategory* folder : root->get_subcategories())
            if (folder == category)
                return folder == storage.get_default_user_category();
    if (auto* root = dynamic_cast<PVNLib::FilterCategoryFavoritesRoot*>(storage.get_favorites_root()))
        if (category == root->get_default_storage())
            return true;
    if (auto* root = dynamic_cast<PVNLib::FilterCategoryProjectRoot*>(storage.get_project_root()))
        for (const PVNLib::FilterCategory* folder : root->get_subcategories())
            if (folder == category)
                return folder == root->get_default_category();
    return false;
}

void FilterBrowserForm::delete_current_category()
{
    PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr)
        return;
    const std::uint32_t kind = category->get_type();
    const bool history = kind == PVNLib::CATEGORY_RECENT || kind == PVNLib::CATEGORY_RECENT_ROOT;
    // Roots and the default folders report that they cannot go; the history is cleared instead.
    if ((!category->is_removable() && !history) || is_default_folder(category))
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    PVNLib::FilterCategory* next = history ? category : storage.get_next_category(category);
    const DeleteQuestions::Question question =
        DeleteQuestions::for_category(kind, category->get_name(), category->get_filters_count(true) != 0);
    if (!question.text.empty() &&
        show_message_box(m_form->get_handle(), question.text, MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_INFORMATION,
                         MESSAGE_NO_FLAGS, question.ok_default ? MESSAGE_DEFAULT_FIRST : MESSAGE_DEFAULT_SECOND) !=
            PVNCommon::MESSAGE_RESULT_OK)
    {
        process_pending_requests();
        return;
    }

    in_library_batch([&] {
        // The preview lets go of a filter that is about to go away with its category.
        if (m_documents.active != nullptr && m_documents.active->get_filter() != nullptr && !history &&
            category->contains(m_documents.active->get_filter(), true))
            leave_filter();
        if (history)
        {
            auto* root = Zelk::checked_cast<PVNLib::FilterCategoryRecentRoot>(top_of(category));
            if (kind == PVNLib::CATEGORY_RECENT)
                root->clear_group(category);
            else
                for (PVNLib::FilterCategory* group : root->get_subcategories())
                    root->clear_group(group);
            root->save();
            select_category(category);
            fill_filter_list(storage.get_position(category));
        }
        else
        {
            PVNLib::FilterCategory* parent = category->get_parent();
            PVNLib::FilterCategory* root = top_of(category);
            // A storage folder is unlinked: its folder stays on disk. Shortcut folders hold no files of their own.
            const bool shortcut = is_shortcut_category(kind);
            const bool with_files = !shortcut && kind != PVNLib::CATEGORY_USER_STORAGE;
            m_library.category_tree->model().clear();
            remove_from_library([&] {
                m_visual->remove_item(*category, parent, shortcut, with_files);
                root->save();
            });
            rebuild_category_tree();
            if (next == nullptr || !select_category(next))
                select_category(parent);
            fill_filter_list(storage.get_position(get_current_category()));
        }
        if (m_documents.documents_view != nullptr)
            m_documents.documents_view->invalidate();
    });
    // Requests from outside that waited while the question was open are opened now.
    process_pending_requests();
}

void FilterBrowserForm::new_folder(bool from_list)
{
    PVNLib::FilterCategory* target = get_current_category();
    if (from_list)
        if (auto* row = dynamic_cast<PVNLib::FilterCategory*>(find_current_item()))
            target = row;
    if (target == nullptr)
        return;
    const std::uint32_t kind = target->get_type();
    if (kind != PVNLib::CATEGORY_USER && kind != PVNLib::CATEGORY_USER_STORAGE && kind != PVNLib::CATEGORY_SHORTCUTS &&
        kind != PVNLib::CATEGORY_FAVORITES_ROOT && kind != PVNLib::CATEGORY_PROJECT &&
        kind != PVNLib::CATEGORY_PROJECT_ROOT)
        return;
    PVNLib::FilterCategory* folder = nullptr;
    run_reporting_failure(*m_form, [&] {
        folder = target->create_subcategory();
        if (folder != nullptr)
            top_of(target)->save();
    });
    if (folder == nullptr)
        return;
    rebuild_category_tree();
    if (!from_list)
    {
        select_category(folder);
        start_tree_rename();
        return;
    }
    select_category(target);
    if (Controls::TreeView::Item* entry = m_library.category_tree->model().find_item_by_data(target))
        m_library.category_tree->model().expand(entry);
    fill_filter_list(folder);
    start_list_rename();
}

void FilterBrowserForm::set_as_default(PVNLib::FilterCategory* category, bool from_list)
{
    if (category == nullptr || is_default_folder(category))
        return;
    PVNLib::FilterCategory* parent = category->get_parent();
    if (parent == nullptr)
        return;
    const std::uint32_t kind = category->get_type();
    if (kind == PVNLib::CATEGORY_USER_STORAGE)
        Zelk::checked_cast<PVNLib::FilterCategoryUserRoot>(parent)->set_default_category(category);
    else if (kind == PVNLib::CATEGORY_SHORTCUTS && parent->get_type() == PVNLib::CATEGORY_FAVORITES_ROOT)
        Zelk::checked_cast<PVNLib::FilterCategoryFavoritesRoot>(parent)->set_default_storage(category);
    else if (kind == PVNLib::CATEGORY_PROJECT && parent->get_type() == PVNLib::CATEGORY_PROJECT_ROOT)
        Zelk::checked_cast<PVNLib::FilterCategoryProjectRoot>(parent)->set_default_category(category);
    else
        return;
    parent->save();
    m_library.category_tree->invalidate();
    if (from_list)
        m_library.filter_list->invalidate();
}

void FilterBrowserForm::edit_storage_folder(PVNLib::FilterCategory* category)
{
    auto* folder = dynamic_cast<PVNLib::FilterCategoryUserStorage*>(category);
    if (folder == nullptr)
        return;
    PVNLib::FilterCategoryItem* current = find_current_item();
    bool changed = false;
    {
        UserFolderPreferencesForm form(m_form.get(), m_visual->get_filter_storage());
        Zelk::ReleaseGuard guard(form);
        changed = form.run_edit(*folder);
    }
    if (!changed)
        return;
    m_library.category_tree->invalidate();
    if (current != nullptr)
        fill_filter_list(current);
}

void FilterBrowserForm::add_storage_folder()
{
    PVNLib::FilterCategory* added = nullptr;
    {
        UserFolderPreferencesForm form(m_form.get(), m_visual->get_filter_storage());
        Zelk::ReleaseGuard guard(form);
        added = form.run_add();
    }
    if (added == nullptr)
        return;
    rebuild_category_tree();
    select_category(added);
}

void FilterBrowserForm::refresh_storage_folders()
{
    PVNLib::FilterCategory* root = m_visual->get_filter_storage().get_user_root();
    if (root == nullptr)
        return;
    leave_filter();
    run_reporting_failure(*m_form, [&] { Zelk::checked_cast<PVNLib::FilterCategoryRoot>(root)->reload(); });
    rebuild_category_tree();
    select_category(root);
    m_tree.report_refresh_problem();
}

} // namespace PVN
