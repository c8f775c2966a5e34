/*
 * Shows a modal dialog that asks for a filter's name and the category to save it in. run() drives
 * it: fill() loads the name and the category tree, the dialog runs, and take_result() writes the
 * name back and returns the chosen category after Save. Each root item in the tree carries its
 * category object as item data, and drawing, expansion and the result read categories back from
 * there. The listing mode belongs to the shared filter storage, so fill() changes it for the
 * dialog's time and a guard in run() puts it back.
 */
#include "Application/Editor/FilterSaveForm.h"

#include "Application/Browser/BrowserBitmaps.h"
#include "Application/Browser/CategoryTreeRow.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/CategoryTree.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListEventArgs.h"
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

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

#include <vector>

namespace PVN
{

namespace
{

// The root listing modes of the storage: the user's categories, or the open project's.
constexpr std::int32_t USER_ROOTS = 0;
constexpr std::int32_t PROJECT_ROOTS = 2;

// Restores the storage's listing mode on every way out.
// Gives the storage back the root listing mode it had before the dialog listed its own roots.
class RootModeRestore
{
public:
    // The earlier mode is passed in, not read here: when run() builds the guard, fill() has
    // already switched the storage.
    RootModeRestore(PVNLib::FilterStorage& storage, std::int32_t saved) : m_storage(storage), m_saved(saved) {}
    ~RootModeRestore() { m_storage.set_root_mode(m_saved); }
    // A copy would put the mode back a second time, at the end of its own lifetime, so copying is
    // ruled out.
    RootModeRestore(const RootModeRestore&) = delete;
    RootModeRestore& operator=(const RootModeRestore&) = delete;

private:
    PVNLib::FilterStorage& m_storage;
    std::int32_t m_saved;
};

constexpr double ROW_HEIGHT = 20;

// The dialog's client area at the start and the least a user may shrink it to; it has no largest size.
constexpr double WIDTH = 400;
constexpr double HEIGHT = 260;
// The bounds set in the constructor suit the starting size and the anchors carry them to others.
// At the least width of 300, the name field spans 10 to 290 and Save starts at 133 instead of 233.
constexpr double MIN_WIDTH = 300;
constexpr double MIN_HEIGHT = 200;

// The name field widens with the dialog, the category frame grows both ways, the buttons stay at its lower right.
constexpr std::uint32_t ANCHOR_NAME = Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT;
constexpr std::uint32_t ANCHOR_FRAME = ANCHOR_NAME | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t ANCHOR_BUTTON = Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;

// A user category lists the user's roots; anything else (a project's folder, a root or none) lists the open
// project's.
std::int32_t mode_for(const PVNLib::FilterCategory* category)
{
    // A dynamic_cast of a null pointer gives null, so a null category fails both tests and ends at
    // PROJECT_ROOTS.
    if (dynamic_cast<const PVNLib::FilterCategoryProject*>(category) != nullptr)
        return PROJECT_ROOTS;
    return dynamic_cast<const PVNLib::FilterCategoryUser*>(category) != nullptr ? USER_ROOTS : PROJECT_ROOTS;
}

} // namespace

FilterSaveForm::FilterSaveForm(Controls::Control* parent, ServicesHost& services, FilterStorageVisual& visual)
    : ModalForm(parent, WIDTH, HEIGHT, L"Save Filter", Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE),
      m_services(services), m_visual(visual), m_storage(visual.get_filter_storage())
{
    bind_key(this, &FilterSaveForm::on_key);
    build([this](Controls::Panel& panel) {
        // Before the controls: setting the limits puts the frame again.
        get_form().set_size_limits(MIN_WIDTH, MIN_HEIGHT, 0, 0);
        get_form().set_client_rect({0, 0, WIDTH, HEIGHT});
        m_name = new Controls::LocalizedEdit(&panel, false);
        m_name->set_bounds({10, 10, 390, 31});
        m_name->set_anchors(ANCHOR_NAME);
        m_name->set_max_length(100);
        m_name->set_focus_order(3);
        auto* frame = new Controls::Panel(&panel, 4);
        frame->set_bounds({10, 41, 390, 218});
        frame->set_anchors(ANCHOR_FRAME);
        m_tree = new Controls::TreeView(frame, Controls::TreeModel::STYLE_FIXED);
        // The tree takes the frame's client area as it is now; its anchors on all four sides keep
        // it filling the frame when the dialog is resized.
        const Controls::ControlRect client = frame->get_client_rect();
        m_tree->set_bounds({0, 0, client.width(), client.height()});
        m_tree->set_anchors(ANCHOR_FRAME);
        m_tree->set_focus_order(4);
        m_tree->model().set_line_height(ROW_HEIGHT);
        m_tree->m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterSaveForm::on_draw_item));
        // A root remembers whether it was open in this dialog; the main window's tree keeps its own states.
        m_tree->m_expand_state_change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterSaveForm::on_expand_state_change));
        // Unlike Cancel, Save passes no closing result of its own: its handler closes the dialog
        // with RESULT_OK once confirm() accepts the name, so an empty name leaves the dialog open.
        Controls::PushButton* save = add_button(L"Save", {233, 227, 308, 251}, 1, 0, [this] {
            if (confirm())
                close(RESULT_OK);
        });
        save->set_anchors(ANCHOR_BUTTON);
        get_form().set_default_button(save);
        add_button(L"Cancel", {315, 227, 390, 251}, 2, RESULT_CANCEL)->set_anchors(ANCHOR_BUTTON);
        // Must exist before load_triangles() and before the bounds handler is attached below,
        // since both load into it.
        m_triangles = std::make_unique<BrowserBitmaps>();
        load_triangles();
        // A dialog moved to a display of another scale draws its triangles at that scale.
        get_form().m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterSaveForm::on_bounds_changed));
        get_form().m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &FilterSaveForm::on_show));
    });
}

FilterSaveForm::~FilterSaveForm()
{
    // Called here because m_triangles and the other members of this class are already gone when
    // the base destructor runs.
    prepare_destruction();
}

void FilterSaveForm::release()
{
    // The bitmaps go first, then the base form. A failure in the first step is held until the
    // second has run, and raised at the end.
    Zelk::DeferredException deferred;
    // Null when building the dialog stopped before the bitmaps were created.
    if (m_triangles)
        deferred.run([&] { m_triangles->release(); });
    deferred.run([&] { ModalForm::release(); });
    deferred.raise_if_any();
}

void FilterSaveForm::load_triangles()
{
    // The scale is read anew on each call, which comes once while building and again at every
    // change of the form's bounds.
    m_triangles->load_triangles(m_services.get_resource_path(L""), get_form().get_scale_factor());
}

void FilterSaveForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        close(RESULT_CANCEL);
}

void FilterSaveForm::on_bounds_changed(const Controls::ControlNotificationEventArgs&)
{
    load_triangles();
    m_visual.notify_form(get_form());
}

void FilterSaveForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        m_name->set_focus();
}

void FilterSaveForm::on_expand_state_change(const Controls::TreeView::ExpandStateChangeEventArgs& arguments)
{
    // The 1 matches is_expanded(1) in fill(), so a root opened or closed here comes up the same
    // way the next time the dialog is filled. Items without a category are passed over.
    if (auto* category = static_cast<PVNLib::FilterCategory*>(arguments.item->data))
        category->set_expanded(arguments.expanded, 1);
}

void FilterSaveForm::on_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    // No item to draw: the region just gets a plain background.
    if (arguments.index == -1 || arguments.item == nullptr)
    {
        // A failed background fill is logged and dropped, so it does not leave the draw handler as
        // an exception.
        try
        {
            Controls::Utils::fill_region_syscolor(*arguments.context, arguments.region, 0);
        }
        catch (const Zelk::Exception&)
        {
            Zelk::Kernel::log_message(L"TreeView fill_region_syscolor\n");
        }
        return;
    }
    auto* item = static_cast<Controls::TreeView::Item*>(arguments.item);
    auto* category = static_cast<PVNLib::FilterCategory*>(item->data);
    FilterStorageVisual& visual = m_visual;
    const double scale = get_form().get_scale_factor();
    // An item without a category counts as no root and gets the regular font.
    const bool root = category != nullptr && category->is_top_level();
    CategoryRowCaption caption;
    caption.name = item->text;
    caption.font = root ? &visual.get_tree_bold_font(scale) : &visual.get_tree_font(scale);
    draw_category_tree_row(arguments, *m_tree, *m_triangles, visual, scale, caption, CategoryRowLayout::save_dialog);
}

// Returns the storage's earlier listing mode, which the caller must put back. If listing fails,
// the mode is put back here instead, because run() has no guard yet.
std::int32_t FilterSaveForm::fill(const PVNLib::FilterInfo& filter, const PVNLib::FilterCategory* category)
{
    m_name->set_localized_text(filter.get_localized_name());
    const std::int32_t saved = m_storage.get_root_mode();
    m_storage.set_root_mode(mode_for(category));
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
            // The last argument is false for the first root and true for later top-level ones:
            // three top-level roots give false, true, true.
            Controls::TreeView::Item* item = model.add_item_with_data(root->get_name(), nullptr, root->is_expanded(1),
                                                                      root, false, !first && root->is_top_level());
            fill_category_tree(*m_tree, item, *root);
            first = false;
        }
        // A category that is not among the listed roots has no entry, and then nothing is selected
        // here.
        if (Controls::TreeView::Item* selected = find_category_entry(*m_tree, category))
            model.select_item(selected);
    }
    catch (...)
    {
        // Closes the begin_update() above on the failing path too, before the exception goes on to
        // the caller.
        model.end_update();
        m_storage.set_root_mode(saved);
        throw;
    }
    model.end_update();
    return saved;
}

bool FilterSaveForm::confirm()
{
    if (!m_name->get_localized_text().get_value().empty())
        return true;
    show_message_box_titled(get_form().get_handle(), L"Please specify the filter name.", L"Save Filter",
                            MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    return false;
}

// A selected root stands for its default category, while any other category is returned as it is.
// With nothing selected the result is null, so callers of run() must expect a null category even
// after Save.
PVNLib::FilterCategory* FilterSaveForm::take_result(PVNLib::FilterInfo& filter)
{
    PVNLib::FilterCategory* category = nullptr;
    if (Controls::TreeView::Item* item = m_tree->model().get_selected_item())
        category = static_cast<PVNLib::FilterCategory*>(item->data);
    if (auto* user_root = dynamic_cast<PVNLib::FilterCategoryUserRoot*>(category))
        category = user_root->get_default_category();
    else if (auto* project_root = dynamic_cast<PVNLib::FilterCategoryProjectRoot*>(category))
        category = project_root->get_default_category();
    // The filter's name is first changed here, after Save, so a cancelled dialog leaves it as it
    // was.
    filter.set_localized_name(m_name->get_localized_text());
    return category;
}

// The category is both input and output: the one passed in is preselected, and the chosen one
// replaces it when the result is true. On false, both arguments keep their values.
bool FilterSaveForm::run(PVNLib::FilterInfo& filter, PVNLib::FilterCategory*& category)
{
    // The dialog's own listing holds while it runs.
    const RootModeRestore restore(m_storage, fill(filter, category));
    if (show_modal() != RESULT_OK)
        return false;
    // Still runs under the dialog's listing mode; the guard puts the earlier one back when run()
    // returns.
    category = take_result(filter);
    return true;
}

} // namespace PVN
