// The filter editor's component palette at the workspace's right edge: a search field, the list of categories
// ("All", "Search Results", then the categories group by group) and the classes of the chosen category, each row
// with the class's picture and name. It is filled once per session from the registered classes.
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Actions/UndoRedoList.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorComponentCommands.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorMapImages.h"
#include "Application/Editor/EditorPanelSession.h"
#include "Application/Editor/EditorPasteCascade.h"
#include "Application/Editor/EditorSelectionQueries.h"
#include "Application/Editor/EditorSelectionView.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Actions/Workspace/FilterEditorSelection.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Application/Editor/FilterEditorMenuIds.h"

#include "Application/Editor/ComponentPreviewLoader.h"
#include "Application/Editor/PaletteClassCollection.h"
#include "Application/Panels/EditorLayout.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Menu.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/DisclosureTriangle.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/CustomClassDefinition.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <set>
#include <tuple>

namespace PVN
{

namespace
{

constexpr std::uint32_t ALL =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
// The controls in build_palette sit at fixed coordinates inside this width, from 9 to 205, so a
// change here has to be matched there.
constexpr double PALETTE_WIDTH = 207;
// The cue is ordinary text in the field, not a separate hint, so on_palette_search_focus has to
// compare against it to tell an untouched field from a typed search.
constexpr const wchar_t* CUE = L"Search...";
constexpr int ALL_ROW = 0;
// Rows 0 and 1 are fixed, so category n of palette_categories stands in row n + 2.
// refill_component_list undoes this with row - 2 and must follow if another fixed row is added.
constexpr int SEARCH_ROW = 1;
// The rows' text format, 320: one line shortened with "..."; the row centres it vertically itself.
constexpr std::uint32_t TEXT_FLAGS = Controls::TF_NO_PREFIX | Controls::TF_END_ELLIPSIS;

// The text drawn in the rectangle, centred vertically on the height it takes.
void draw_row_text(Zelk::GraphicsContext& context, const std::wstring& text, const Zelk::Graphics::Rect& rect,
                   Zelk::NativeFont& font, Controls::RGBColor color)
{
    const double height =
        Controls::Utils::measure_text(&context, text, rect, font, TEXT_FLAGS).get_height().get_value();
    Zelk::Graphics::Rect centred = rect;
    // The offset is cut to a whole number: a 13 high text in a 40 high row starts 13 below the
    // top, not 13.5. A text taller than the row gets a negative offset and sticks out on both
    // sides.
    const double top = rect.top.get_value() + std::trunc((rect.get_height().get_value() - height) / 2);
    centred.top = top;
    centred.bottom = top + height;
    Controls::Utils::draw_text(context, text, centred, font, color, TEXT_FLAGS);
}

std::wstring trimmed(const std::wstring& text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c); });
    // base() turns the reverse iterator into the position just after the last non-space character.
    // For text of blanks alone, first is the end and last the beginning, so the test below gives
    // an empty string instead of an inverted range.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), [](wchar_t c) { return std::iswspace(c); }).base();
    return first < last ? std::wstring(first, last) : std::wstring();
}


} // namespace

EditorPanelEvents::~EditorPanelEvents() = default;

// Builds the controls once and keeps plain pointers to them in m_parts; the lists stay empty until
// FilterEditorForm::fill_categories_list runs. Positions come from the workspace's size at this
// moment, and the anchors follow later changes of size.
void EditorPanelEvents::build_palette()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::FilterEditor& workspace = *m_controls.workspace;
    const Controls::ControlRect area = workspace.get_client_rect();
    auto* palette = new Controls::Panel(&workspace, 0);
    palette->set_bounds({area.width() - PALETTE_WIDTH, 0, area.width(), area.height()});
    palette->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    // The panel starts hidden; set_components_visible shows it and brings the workspace, the
    // button and the menu into line.
    palette->set_visible(false);
    m_parts.palette = palette;
    const double height = area.height();

    auto* search = new Controls::Edit(palette);
    search->set_bounds({9, 0, 205, 21});
    search->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    search->set_max_length(100);
    // The cue is set before the change handler is attached, so it starts no search. A search at
    // this point would reach for m_parts.categories, which is still unset.
    search->set_text(CUE);
    search->set_focus_order(7000008);
    search->change_event.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_palette_search_changed));
    search->focus_event.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_palette_search_focus));
    m_parts.palette_search = search;

    auto* category_frame = new Controls::Panel(palette, Controls::PANEL_SOFT_FRAME);
    category_frame->set_bounds({9, 29, 205, 280});
    category_frame->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    const Controls::ControlRect category_client = category_frame->get_client_rect();
    auto* categories = new Controls::ListBox(category_frame, 2, false);
    categories->set_bounds({0, 0, category_client.width(), category_client.height()});
    categories->set_anchors(ALL);
    categories->set_focus_order(7000009);
    categories->set_scroll_step({14, 14});
    categories->m_selection_changed_event.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_category_changed));
    m_parts.categories = categories;

    auto* hint = new Controls::Label(palette);
    hint->set_text(L"Drag components to the workspace:");
    hint->set_auto_size(true);
    hint->set_bounds({9, 296, 205, 310});
    hint->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP);
    m_parts.palette_hint = hint;

    auto* component_frame = new Controls::Panel(palette, Controls::PANEL_SOFT_FRAME);
    // The controls above have fixed heights, and this frame alone is anchored to both top and
    // bottom, so it takes all the height gained or lost when the window is resized.
    component_frame->set_bounds({9, 314, 205, height});
    component_frame->set_anchors(ALL);
    const Controls::ControlRect component_client = component_frame->get_client_rect();
    auto* components = new Controls::ListBox(component_frame, 1, false);
    components->set_bounds({0, 0, component_client.width(), component_client.height()});
    components->set_anchors(ALL);
    components->set_focus_order(7000010);
    components->set_scroll_step({78, 78});
    // A row is at least 4 higher than the picture, which leaves a margin of 2 above and below it,
    // and grows further if the font's line is higher than the picture.
    components->model().set_line_height(
        4 + std::max(EditorLayout::PALETTE_ICON_HEIGHT, components->model().get_line_height()));
    components->m_draw_item_event.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_palette_draw_item));
    // A row dragged out hands over its entry; the workspace's drop makes the component.
    components->set_allow_drag(true);
    // The start query refuses a point with no row under it, so the data handler, which throws for
    // such a point, is normally asked only about a real entry.
    components->m_drag_start_query_event.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_palette_drag_start));
    components->m_drag_data_event.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_palette_drag_data));
    components->m_drag_over_query_event.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_palette_drag_over));
    components->m_item_double_click_event.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_palette_double_click));
    components->m_context_menu_event.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_palette_context_menu));
    // The receiving end of the drag is the workspace itself, so its handlers are attached along
    // with those of the list.
    workspace.m_drag_over_query_event.set_handler(
        make_invoke_adapter(this, &EditorPanelEvents::on_workspace_drag_over));
    workspace.m_drop_event.set_handler(make_invoke_adapter(this, &EditorPanelEvents::on_workspace_drop));
    m_parts.palette_list = components;
}

// Showing and hiding go through here so that the panel, the space the workspace reserves, the
// button and the menu's check mark agree. Before the palette is built it does nothing.
void FilterEditorForm::set_components_visible(bool visible)
{
    if (m_parts.palette == nullptr)
        return;
    m_parts.palette->set_visible(visible);
    // The workspace keeps the graph out from under the palette: fitting and showing items use the width left.
    m_controls.workspace->set_side_panel_width(m_parts.palette->get_bounds().width());
    m_controls.workspace->set_side_panel(visible);
    // A button already in the wanted state is left alone, so a call that began with the button
    // does not set it a second time.
    if (m_parts.components != nullptr && m_parts.components->get_state() != visible)
        m_parts.components->set_state(visible);
    if (Controls::MenuItem* item = m_form->get_main_menu().get_item(FilterEditorMenuIds::SHOW_COMPONENTS))
        item->set_checked(visible);
}

void FilterEditorForm::find_components()
{
    // The search field is hidden together with its panel, so the panel is shown before the focus
    // moves. The palette must have been built, as the field is used without a test. Gaining the
    // focus then clears the cue.
    set_components_visible(true);
    m_parts.palette_search->set_focus();
}

bool FilterEditorForm::are_components_visible() const
{
    return m_parts.palette != nullptr && m_parts.palette->is_visible();
}

void FilterEditorForm::add_palette_classes(PaletteClassCollection& collection)
{
    collect_component_classes(collection, true);
}

void FilterEditorForm::add_palette_custom_classes(PaletteClassCollection& collection)
{
    // These classes belong to the loaded filter and are read from its own dispatcher, so without a
    // preview manager there are none to add.
    if (m_preview_manager)
        collect_custom_classes(m_preview_manager->get_component_manager().get_component_dispatcher(), collection);
}

// Turns the collected groups into the flat palette_categories. It appends, so the caller clears
// the old palette first, and it moves the categories out of the collection, which is spent
// afterwards. Captions must be final before the entries are sorted, and the vectors must not
// change once lists hold pointers to their entries.
void FilterEditorForm::lay_out_palette(PaletteClassCollection& collection)
{
    std::vector<ComponentPaletteCategory>& palette = m_panel_events.state().palette_categories;
    // The groups in their order, each group's categories by name, each category's classes by caption.
    for (auto& [group, categories] : collection.groups)
    {
        std::stable_sort(
            categories.begin(), categories.end(),
            [](const ComponentPaletteCategory& a, const ComponentPaletteCategory& b) { return a.name < b.name; });
        for (ComponentPaletteCategory& category : categories)
        {
            // The key is folded in the same way as the typed text in search_palette; the two must
            // stay alike for matches to be found.
            for (ComponentPaletteEntry& entry : category.entries)
                entry.search_key = ComponentPreviewLoader::fold(entry.display_name);
            category.last_in_group = false;
            palette.push_back(std::move(category));
        }
        // Marks the category after which the list draws a separator. With groups of two and one
        // categories, the second and third are marked. An empty group only marks the previous
        // group's last category again, or nothing if it comes first.
        if (!palette.empty())
            palette.back().last_in_group = true;
    }
    // Two classes of different categories may share a caption (the maps' "Blend" and the curves' "Blend"): the
    // lists that mix categories ("All", the search) would show two rows alike, so each such caption takes its
    // category.
    std::map<std::wstring, std::set<std::wstring>> categories_of;
    // The captions are all counted before one is changed, since renaming during the count would
    // hide later duplicates. The set holds category names, so two classes with the same caption in
    // one category count once and keep it.
    for (const ComponentPaletteCategory& category : palette)
        for (const ComponentPaletteEntry& entry : category.entries)
            categories_of[entry.display_name].insert(category.name);
    for (ComponentPaletteCategory& category : palette)
    {
        for (ComponentPaletteEntry& entry : category.entries)
            if (categories_of[entry.display_name].size() > 1)
            {
                // With "Blend" in categories named Maps and Curves, the entries become "Blend
                // (Maps)" and "Blend (Curves)". The key is made again so that sorting and
                // searching use the new caption, and typing the category's name finds the entry
                // too.
                entry.display_name += L" (" + category.name + L")";
                entry.search_key = ComponentPreviewLoader::fold(entry.display_name);
            }
        std::stable_sort(
            category.entries.begin(), category.entries.end(),
            [](const ComponentPaletteEntry& a, const ComponentPaletteEntry& b) { return a.search_key < b.search_key; });
    }
}

// Rebuilds the whole palette from the registered classes and the loaded filter's own. Without a
// filter it throws before touching the old contents. A later failure ends the list's update and is
// passed on, and the palette may then be partly filled.
void FilterEditorForm::fill_categories_list()
{
    if (!m_preview_manager)
        throw Zelk::StateError(L"Failed to update categories list because filter was not loaded in the Filter Editor.");
    Controls::ListBox& list = *m_parts.categories;
    list.begin_update();
    try
    {
        list.model().clear();
        // The old entries go before new ones are collected, because lay_out_palette adds to
        // palette_categories and rows still on show point into it.
        m_panel_events.clear_palette();
        PaletteClassCollection collection;
        // The debugging components only where the hidden debug switch is on; the classes kept only for old
        // filters where the option asks for them.
        collection.show_debug = m_services.get_preferences().get_allow_debug_menu();
        collection.show_obsolete = m_services.get_options().get_show_obsolete_category();
        const std::wstring resources = m_services.get_resource_path(L"");
        // Pictures are kept by source class, so script classes made from one base share a bitmap.
        // A null is remembered as well, so a picture that fails to load is tried and logged once
        // per fill.
        std::map<std::wstring, const Controls::BitmapWrapper*> icons;
        // The callback holds references to locals of this function. That works because the
        // collection is a local too and is used up before the function returns. It has to be set
        // before the classes are added below.
        collection.make_icon = [&](const std::wstring& class_name) -> const Controls::BitmapWrapper* {
            // A filter's own script class shows the picture of the class it was made from.
            std::wstring source = class_name;
            if (const PVNLib::TheComponentDispatcher& dispatcher =
                    m_preview_manager->get_component_manager().get_component_dispatcher();
                dispatcher.has_custom_class(class_name))
                source = dispatcher.get_custom_class(class_name).get_base_class_name();
            if (const auto known = icons.find(source); known != icons.end())
                return known->second;
            const Controls::BitmapWrapper* icon = nullptr;
            try
            {
                // palette_previews owns the bitmap while entries keep the bare pointer, so the
                // bitmaps must outlive the entries; clear_palette releases them last. If loading
                // throws, nothing is appended.
                m_panel_events.state().palette_previews.push_back(ComponentPreviewLoader::load(resources, source));
                icon = m_panel_events.state().palette_previews.back().get();
            }
            catch (const Zelk::Exception& error)
            {
                // The row shows a placeholder in place of the picture.
                Zelk::Kernel::log_message(L"Filter editor palette: " + error.get_message() + L"\n");
            }
            icons.emplace(source, icon);
            return icon;
        };
        add_palette_classes(collection);
        add_palette_custom_classes(collection);
        // Layout comes after both kinds of classes are in, because it moves the categories out and
        // has to see all captions to find the shared ones.
        lay_out_palette(collection);
        std::vector<ComponentPaletteCategory>& categories = m_panel_events.state().palette_categories;
        // With no categories the two fixed rows are left out as well, so the list is empty.
        // search_palette and show_search_results test the row count for this reason.
        if (!categories.empty())
        {
            list.add_item(L"All");
            list.add_item(L"Search Results", true);
        }
        // Rows are added in the order of palette_categories, which the row - 2 lookup depends on;
        // the list must not be sorted on its own.
        for (const ComponentPaletteCategory& category : categories)
            list.add_item(category.name, category.last_in_group);
        // Separators part groups: none closes the list.
        const int last = list.get_item_count() - 1;
        if (last >= 0 && list.model().get_separator(last, false))
            list.model().set_separator(last, false, false);
    }
    catch (...)
    {
        list.end_update();
        throw;
    }
    list.end_update();
    // Selecting the row fills the class list by way of on_category_changed, so it waits until the
    // categories are complete and the update has ended.
    if (list.get_item_count() > 0)
        list.set_selected_index(ALL_ROW);
}

// Clears from the users to the owners: first the rows and the two lists of entry pointers, then
// the categories that hold the entries, and last the pictures the entries point to. Another order
// would leave dangling pointers for a while. It also works before the list is built.
void EditorPanelEvents::clear_palette()
{
    if (m_parts.palette_list != nullptr)
        m_parts.palette_list->model().clear();
    m_state.palette_shown.clear();
    m_state.palette_found.clear();
    m_state.palette_categories.clear();
    ComponentPreviewLoader::release_all(m_state.palette_previews);
}

// Finds the entries whose key contains the typed text anywhere, ignoring blanks around it. Empty
// text finds nothing rather than everything. The results are pointers into palette_categories and
// are valid until the palette is next cleared.
void FilterEditorForm::search_palette(const std::wstring& text)
{
    m_panel_events.state().palette_found.clear();
    const std::wstring key = ComponentPreviewLoader::fold(trimmed(text));
    if (!key.empty())
        for (const ComponentPaletteCategory& category : m_panel_events.state().palette_categories)
            for (const ComponentPaletteEntry& entry : category.entries)
                if (entry.search_key.find(key) != std::wstring::npos)
                    m_panel_events.state().palette_found.push_back(&entry);
    // If the search row is already selected, selecting it again would be no change, so the list is
    // refilled directly. Otherwise the selection event does the refill. An empty category list has
    // no search row to select.
    if (m_parts.categories->get_selected_index() == SEARCH_ROW)
        m_panel_events.refill_component_list();
    else if (m_parts.categories->get_item_count() > SEARCH_ROW)
        m_parts.categories->set_selected_index(SEARCH_ROW);
}

void FilterEditorForm::show_search_results()
{
    // No new search is made: the row shows what the last one left in palette_found.
    if (m_parts.categories->get_item_count() > SEARCH_ROW)
        m_parts.categories->set_selected_index(SEARCH_ROW);
}

void EditorPanelEvents::on_palette_search_changed(const Controls::ControlNotificationEventArgs&)
{
    const std::wstring text = m_parts.palette_search->get_text();
    m_session.reporting([&] { m_session.search_palette(text); });
}

void EditorPanelEvents::on_palette_search_focus(const Controls::FocusEventArgs& arguments)
{
    Controls::Edit& search = *m_parts.palette_search;
    // Blanks alone count as empty, so the cue returns when the focus leaves such a field. Other
    // typed text survives both gaining and losing the focus.
    const std::wstring text = trimmed(search.get_text());
    if (arguments.event.focused && text == CUE)
        search.set_text(L"");
    else if (!arguments.event.focused && (text.empty() || text == CUE))
        search.set_text(CUE);
}

void EditorPanelEvents::on_category_changed(const Controls::ControlNotificationEventArgs&)
{
    m_session.reporting([this] { refill_component_list(); });
}

// Turns the selected category row into entries: row 4, for example, shows palette_categories[2].
// With no row selected, or one beyond the categories, the class list is emptied.
void EditorPanelEvents::refill_component_list()
{
    std::vector<const ComponentPaletteEntry*> entries;
    const int row = m_parts.categories->get_selected_index();
    if (row == SEARCH_ROW)
    {
        fill_component_search_results();
        return;
    }
    if (row == ALL_ROW)
    {
        // The categories are joined one after another, so "All" is alphabetical within each
        // category but not as a whole.
        for (const ComponentPaletteCategory& category : m_state.palette_categories)
            for (const ComponentPaletteEntry& entry : category.entries)
                entries.push_back(&entry);
    }
    else if (row > SEARCH_ROW && static_cast<std::size_t>(row - 2) < m_state.palette_categories.size())
        for (const ComponentPaletteEntry& entry : m_state.palette_categories[static_cast<std::size_t>(row - 2)].entries)
            entries.push_back(&entry);
    show_palette_entries(entries);
}

void EditorPanelEvents::fill_component_search_results()
{
    show_palette_entries(m_state.palette_found);
}

// Rows and palette_shown are filled together here, so row i always stands for palette_shown[i];
// hit testing and drawing rely on that. Rows must not be added, removed or sorted elsewhere.
void EditorPanelEvents::show_palette_entries(const std::vector<const ComponentPaletteEntry*>& entries)
{
    Controls::ListBox& list = *m_parts.palette_list;
    list.begin_update();
    try
    {
        list.model().clear();
        // The pointers are copied, so a new search can clear palette_found without disturbing the
        // rows on show.
        m_state.palette_shown = entries;
        for (const ComponentPaletteEntry* entry : entries)
            list.add_item_with_data(entry->display_name, const_cast<ComponentPaletteEntry*>(entry));
    }
    catch (...)
    {
        list.end_update();
        throw;
    }
    list.end_update();
    // The first class is selected, and -1 stands for no selection when there are no entries.
    list.set_selected_index(list.get_item_count() > 0 ? 0 : -1);
}

// Only the height of the point matters, not its horizontal position. A point below the last row
// gives null, which the callers take as no entry.
const ComponentPaletteEntry* EditorPanelEvents::palette_entry_at(const Zelk::NativePoint& point) const
{
    const int row = m_parts.palette_list->model().get_item_at(point.y);
    if (row < 0 || static_cast<std::size_t>(row) >= m_state.palette_shown.size())
        return nullptr;
    return m_state.palette_shown[static_cast<std::size_t>(row)];
}

void EditorPanelEvents::on_palette_drag_start(Controls::DragStartQueryEventArgs& arguments)
{
    arguments.allowed = palette_entry_at(arguments.point) != nullptr;
}

void EditorPanelEvents::on_palette_drag_data(Controls::DragGetDataArgs& arguments)
{
    const ComponentPaletteEntry* entry =
        arguments.start_point != nullptr ? palette_entry_at(*arguments.start_point) : nullptr;
    if (entry == nullptr)
        throw Zelk::StateError(L"Drag source is undefined.");
    // The drag carries a pointer to the palette's own entry, not a copy, so it is good only until
    // the palette is filled again. The cast merely fits the argument's type; the receiver should
    // not change the entry.
    arguments.data = const_cast<ComponentPaletteEntry*>(entry);
}

void EditorPanelEvents::on_palette_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    Controls::ListBox& list = *m_parts.palette_list;
    Zelk::NativeFont* font = list.get_effective_font();
    // A negative index asks for the area outside the rows. It is painted here, along with the
    // message for a search that found nothing; an empty category shows no message.
    if (arguments.index < 0)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        if (font != nullptr && list.get_item_count() == 0 && m_parts.categories->get_selected_index() == SEARCH_ROW)
        {
            const Controls::ControlRect client = list.get_client_rect();
            Controls::Utils::draw_text(context, L"No results.", {0, 8, client.width(), 30}, *font,
                                       Controls::Utils::get_system_color(1003), TEXT_FLAGS | Controls::TF_CENTER);
        }
        return;
    }
    // Skips a row that has no entry behind it, so a row count that differs from palette_shown
    // cannot lead past its end.
    if (static_cast<std::size_t>(arguments.index) >= m_state.palette_shown.size())
        return;
    const ComponentPaletteEntry& entry = *m_state.palette_shown[static_cast<std::size_t>(arguments.index)];
    const Controls::ControlRect& row = arguments.item_rect;
    const Controls::RGBColor control = Controls::Utils::get_system_color(0);
    const Controls::RGBColor selection = Controls::Utils::get_system_color(4);
    Controls::RGBColor background = control;
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    // A selected row gets the full selection colours only while the list has the focus. Without it
    // the background is a blend and the text keeps its normal colour.
    if (arguments.selected && list.is_focused())
    {
        background = selection;
        text = Controls::Utils::get_system_color(1001);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_colors(control, selection, 20);
    Controls::Utils::fill_rect(context, {row.left, row.top, row.right, row.bottom}, background);
    // The row's middle is rounded down, so a row from 10 to 51 is centred on 30 and not 30.5,
    // which keeps the picture off half positions.
    const double top = std::floor((row.top + row.bottom) / 2) - EditorLayout::PALETTE_ICON_HEIGHT / 2;
    const Zelk::Graphics::Rect picture{row.left + 2, top, row.left + 2 + EditorLayout::PALETTE_ICON_WIDTH,
                                       top + EditorLayout::PALETTE_ICON_HEIGHT};
    // The preview is null when the picture could not be loaded. The box drawn instead has the same
    // size, so the captions stay aligned.
    if (entry.preview != nullptr)
        entry.preview->draw(context, picture, {0, 0});
    else
        Controls::Utils::fill_rect(context, picture,
                                   Controls::Utils::blend_colors(control, Controls::Utils::get_system_color(1000), 30));
    if (font != nullptr)
        draw_row_text(context, L" " + entry.display_name, {picture.right + 4, row.top, row.right, row.bottom}, *font,
                      text);
}

} // namespace PVN
