#include "Application/Editor/FilterSaveForm.h"

#include "Application/Services/CategoryTree.h"
#include "Application/Services/MessageBoxes.h"

#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/Panel.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/UserStorages.h"

#include <vector>

namespace PVN
{

namespace
{

// The root listing modes of the storage: the user's categories, or the open project's.
constexpr std::int32_t USER_ROOTS = 0;
constexpr std::int32_t PROJECT_ROOTS = 2;

// Restores the storage's listing mode on every way out.
class RootModeGuard
{
public:
    RootModeGuard(PVNLib::FilterStorage& storage, std::int32_t mode) : m_storage(storage), m_saved(storage.get_root_mode())
    {
        storage.set_root_mode(mode);
    }
    ~RootModeGuard() { m_storage.set_root_mode(m_saved); }
    RootModeGuard(const RootModeGuard&) = delete;
    RootModeGuard& operator=(const RootModeGuard&) = delete;

private:
    PVNLib::FilterStorage& m_storage;
    std::int32_t m_saved;
};

std::int32_t mode_for(const PVNLib::FilterCategory* category)
{
    return dynamic_cast<const PVNLib::FilterCategoryUser*>(category) != nullptr ||
                   dynamic_cast<const PVNLib::FilterCategoryUserRoot*>(category) != nullptr
               ? USER_ROOTS
               : PROJECT_ROOTS;
}

} // namespace

FilterSaveForm::FilterSaveForm(Controls::Control* parent, PVNLib::FilterStorage& storage)
    : ModalForm(parent, 400, 260, L"Save Filter"), m_storage(storage)
{
    build([this](Controls::Panel& panel) {
        m_name = new Controls::LocalizedEdit(&panel, false);
        m_name->set_bounds({10, 10, 390, 31});
        m_name->set_max_length(100);
        m_name->set_focus_order(3);
        auto* frame = new Controls::Panel(&panel, 4);
        frame->set_bounds({10, 41, 390, 218});
        m_tree = new Controls::TreeView(frame, 0);
        const Controls::ControlRect client = frame->get_client_rect();
        m_tree->set_bounds({0, 0, client.width(), client.height()});
        m_tree->set_anchors(15);
        m_tree->set_focus_order(4);
        Controls::PushButton* save =
            add_button(L"Save", {233, 227, 308, 251}, 1, 0, [this] {
                if (confirm())
                    close(RESULT_OK);
            });
        get_form().set_default_button(save);
        add_button(L"Cancel", {315, 227, 390, 251}, 2, RESULT_CANCEL);
    });
}

void FilterSaveForm::fill(const PVNLib::FilterInfo& filter, const PVNLib::FilterCategory* category)
{
    m_name->set_localized_text(filter.get_localized_name());
    RootModeGuard mode(m_storage, mode_for(category));
    Controls::TreeModel& model = m_tree->model();
    model.begin_update();
    try
    {
        model.clear();
        std::vector<PVNLib::FilterCategoryRoot*> roots;
        m_storage.get_roots(roots);
        bool first = true;
        for (PVNLib::FilterCategoryRoot* root : roots)
        {
            Controls::TreeView::Item* item = model.add_item(root->get_name(), nullptr, true, root, false, !first);
            fill_category_tree(*m_tree, item, *root);
            first = false;
        }
        if (Controls::TreeView::Item* selected = find_category_entry(*m_tree, category))
            model.select_item(selected);
    }
    catch (...)
    {
        model.end_update();
        throw;
    }
    model.end_update();
}

bool FilterSaveForm::confirm()
{
    if (!m_name->get_localized_text().get_value().empty())
        return true;
    show_message_box_titled(get_form().get_handle(), L"Please specify the filter name.", L"Save Filter", 0, 2, 0, 1);
    return false;
}

PVNLib::FilterCategory* FilterSaveForm::take_result(PVNLib::FilterInfo& filter)
{
    PVNLib::FilterCategory* category = nullptr;
    if (Controls::TreeView::Item* item = m_tree->model().get_selected_item())
        category = static_cast<PVNLib::FilterCategory*>(item->data);
    if (auto* user_root = dynamic_cast<PVNLib::FilterCategoryUserRoot*>(category))
        category = user_root->get_default_category();
    else if (auto* project_root = dynamic_cast<PVNLib::FilterCategoryProjectRoot*>(category))
        category = project_root->get_default_category();
    filter.set_localized_name(m_name->get_localized_text());
    return category;
}

bool FilterSaveForm::run(PVNLib::FilterInfo& filter, PVNLib::FilterCategory*& category)
{
    fill(filter, category);
    m_name->set_focus();
    if (show_modal() != RESULT_OK)
        return false;
    category = take_result(filter);
    return true;
}

} // namespace PVN
