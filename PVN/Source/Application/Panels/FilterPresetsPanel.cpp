#include "Application/Panels/FilterPresetsPanel.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/StandardImageSets.h"
#include "Application/Documents/Rendering/PresetThumbnailsRenderingStorage.h"
#include "Application/Panels/FilterPresetNotesForm.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListView.h"
#include "Controls/Menu.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/ThumbnailBlend.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>

namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;
using Picture = PVNLib::FilterBinaryCache::Picture;

constexpr std::uint32_t ALL_ANCHORS =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr std::int32_t SIZE = PVNLib::FilterBinaryCache::PRESET_THUMBNAIL_SIZE;
// Modifier bits of the control core: Option, Control (Command) and Shift.
constexpr std::uint32_t MODIFIERS = 1 | 2 | 4;
constexpr std::int32_t KEY_RETURN = 13;
constexpr std::int32_t KEY_FORWARD_DELETE = 63272;

} // namespace

FilterPresetsPanel::FilterPresetsPanel(Controls::Control* parent, ServicesHost& services,
                                       ApplicationResources& resources, FilterStorageVisual* visual)
    : Controls::Panel(parent, Controls::PANEL_PLAIN), m_services(services), m_resources(resources), m_visual(visual)
{
    try
    {
        m_preview_images = std::make_unique<PVNLib::DataExchangeMap>();

        m_summary_label = new Controls::Label(this);
        m_summary_label->set_auto_size(true);
        m_summary_label->set_visible(true);

        m_menu_button = new Controls::PushButton(this, true);
        m_menu_button->load_image(m_services.get_resource_path(L"PresetMenu.bmp"));
        m_menu_button->load_disabled_image(m_services.get_resource_path(L"PresetMenuDisabled.png"));
        m_menu_button->set_focus_order(4000002);
        m_menu_button->set_anchors(Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
        m_menu_button->click_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_menu_button));
        m_menu_button->set_visible(true);

        m_list_frame = new Controls::Panel(this, Controls::PANEL_SOFT_FRAME);
        m_list_frame->set_anchors(ALL_ANCHORS);
        m_list_frame->set_visible(true);
        m_list = new Controls::ListView(m_list_frame);
        m_list->set_focus_order(4000003);
        m_list->model().set_item_width(CELL);
        m_list->model().set_item_height(CELL);
        m_list->model().set_type_ahead(false);
        m_list->model().set_multiple_selection(true);
        m_list->set_allow_drag(true);
        m_list->set_self_drop_only(true);
        m_list->set_wants_return(true);
        m_list->set_anchors(ALL_ANCHORS);
        m_list->m_draw_item_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_draw_item));
        m_list->m_item_double_click_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_double_click));
        m_list->m_key_press_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_key));
        m_list->m_context_menu_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_context_menu));
        m_list->m_drag_start_query_event.set_handler(
            make_invoke_adapter(this, &FilterPresetsPanel::on_drag_start_query));
        m_list->m_drag_data_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_drag_get_data));
        m_list->m_drag_over_query_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_drag_over_query));
        m_list->m_drop_event.set_handler(make_invoke_adapter(this, &FilterPresetsPanel::on_drop));
        m_list->set_scroll_step({0, SCROLL_STEP});
        m_list->set_tooltip_provider([this](const Zelk::NativePoint& point) { return get_tooltip_text(point); });
        m_list->set_visible(true);

        load_preview_images();
        create_rendering_manager();
        m_thumbnails_storage = std::make_unique<PresetThumbnailsRenderingStorage>(this);
        m_rendering_manager->set_rendering_storage(m_thumbnails_storage.get());
    }
    catch (...)
    {
        try
        {
            release();
        }
        catch (const Zelk::Exception&)
        {
        }
        throw;
    }
}

FilterPresetsPanel::~FilterPresetsPanel() = default;

void FilterPresetsPanel::load_preview_images()
{
    const std::wstring folder = m_resources.get_application_path(L"");
    load_standard_image_set(
        *m_preview_images, get_preset_thumbnail_images(),
        [&](const std::wstring& file) { return Zelk::IO::combine_path(folder, file); },
        &m_resources.get_cache_storage(), m_services.get_options().get_gamma(), SIZE,
        [](const std::wstring&) { return std::wstring(L"Invalid preset preview bitmap dimensions."); });
}

void FilterPresetsPanel::create_rendering_manager()
{
    PVNLib::DataExchangeStorage* images = m_resources.get_data_exchange_storage();
    if (images == nullptr)
        throw Zelk::StateError(L"No data exchange storage available.");
    m_rendering_manager = std::make_unique<PVNLib::RenderingManager>(
        &m_services.get_environment(), &m_resources.get_cache_storage(), &m_resources.get_environment_storage(),
        m_preview_images.get(), images, &m_resources.get_curve_presets().get_presets(), 1, true, true);
    m_rendering_manager->set_enabled(false);
    PVNLib::RenderingSettings settings = m_rendering_manager->get_settings(false);
    settings.output_width = SIZE;
    settings.output_height = SIZE;
    settings.result_blending = false;
    settings.unsafe_scripts_enabled = m_services.get_options().get_enable_unsafe_script_execution();
    settings.lua_instructions_limit = m_services.get_options().get_lua_instructions_limit();
    settings.use_cache_preservation = false;
    settings.cache_preservation_megapixels = 0.0;
    m_rendering_manager->set_settings(settings);
    m_rendering_manager->m_render_complete_event.subscribe(
        make_invoke_adapter(this, &FilterPresetsPanel::on_render_complete));
    m_rendering_manager->m_render_exception_event.subscribe(
        make_invoke_adapter(this, &FilterPresetsPanel::on_render_failed));
}

void FilterPresetsPanel::release()
{
    Zelk::DeferredException deferred;
    drop_handlers();
    if (m_rendering_manager)
    {
        deferred.run([this] {
            if (m_rendering_manager->has_rendering_storage())
                m_rendering_manager->stop_rendering();
        });
        deferred.run([this] {
            m_rendering_manager->release();
            m_rendering_manager.reset();
        });
    }
    if (m_thumbnails_storage)
        deferred.run([this] {
            m_thumbnails_storage->release();
            m_thumbnails_storage.reset();
        });
    if (m_preview_images)
        deferred.run([this] {
            m_preview_images->release();
            m_preview_images.reset();
        });
    m_filter_info = nullptr;
    deferred.run([this] { Controls::Panel::release(); });
    // Released, the panel leaves its parent's children: an owner that holds it (the filter editor keeps it in a
    // unique_ptr) deletes it once, and the parent's own release neither releases nor deletes it again.
    if (m_parent != nullptr)
        m_parent->remove_child(this);
    deferred.raise_if_any();
}

void FilterPresetsPanel::dispose()
{
    drop_handlers();
    Controls::Panel::dispose();
}

void FilterPresetsPanel::drop_handlers()
{
    for (Controls::ControlEvent* event : {&on_apply_preset, &on_add_preset, &on_update_preset, &on_change_presets_order,
                                          &on_delete_presets, &on_notes_changed, &on_render_exception})
        event->delete_handler();
}

FilterStorageVisual& FilterPresetsPanel::visual() const
{
    return m_visual != nullptr ? *m_visual : m_resources.get_filter_storage_visual();
}

PresetListFacts FilterPresetsPanel::facts() const
{
    return m_filter_info != nullptr ? PresetListFacts::of(*m_filter_info) : PresetListFacts{};
}

std::vector<int> FilterPresetsPanel::get_selection() const
{
    return m_list->model().get_selected_indices();
}

// ---- Layout and showing a filter ----

void FilterPresetsPanel::arrange(const Controls::ControlRect& bounds, double bottom_margin)
{
    set_bounds(bounds);
    const double width = bounds.width();
    const double height = bounds.height();
    m_summary_label->set_bounds({10, 7, 10 + m_summary_label->get_bounds().width(), 21});
    m_menu_button->set_bounds({width - 9 - 20, 5, width - 9, 25});
    m_list_frame->set_bounds({10, 30, width - 10, std::max(30.0, height - bottom_margin)});
    const Controls::ControlRect inside = m_list_frame->get_client_rect();
    m_list->set_bounds({0, 0, inside.width(), inside.height()});
}

void FilterPresetsPanel::drop_queue()
{
    if (m_rendering_manager->has_rendering_storage())
        m_rendering_manager->stop_rendering();
    m_thumbnails_storage->clear();
    ++m_generation;
}

void FilterPresetsPanel::set_filter_info(PVNLib::FilterInfo* filter)
{
    drop_queue();
    m_rendering_manager->set_enabled(true);
    if (filter != nullptr)
    {
        m_rendering_manager->reload_filter(filter);
        PVNLib::RenderingSettings settings = m_rendering_manager->get_settings(false);
        settings.supersampling_kernel = 2;
        settings.full_antialiasing = false;
        settings.clip_hdr_for_result = true;
        m_rendering_manager->set_settings(settings);
    }
    m_filter_info = filter;
    refresh_list();
}

void FilterPresetsPanel::reset_filter_info()
{
    drop_queue();
    m_rendering_manager->set_enabled(false);
    if (m_rendering_manager->has_filter())
        m_rendering_manager->unload_filter();
    m_filter_info = nullptr;
    refresh_list();
}

void FilterPresetsPanel::refresh_list()
{
    Controls::ListViewModel& model = m_list->model();
    const int selected = model.get_selected_index();
    m_list->begin_update();
    model.clear();
    if (m_filter_info != nullptr)
    {
        const int count = static_cast<int>(m_filter_info->get_presets_count());
        for (int index = 0; index < count; ++index)
            model.add_item(nullptr, std::wstring());
        if (selected >= 0 && selected < count)
            model.set_selected_index(selected);
        else if (selected >= 0)
            model.set_selected_index(count - 1);
        else if (count > 0)
            model.set_selected_index(0);
    }
    m_list->end_update();
    if (m_filter_info != nullptr)
        update_summary();
    m_list->invalidate();
}

void FilterPresetsPanel::update_summary()
{
    m_summary_label->set_text(make_presets_summary(facts()));
    m_summary_label->invalidate();
}

void FilterPresetsPanel::refresh_thumbnails()
{
    if (m_filter_info == nullptr)
        return;
    drop_queue();
    visual().get_filter_storage().erase_thumbnails(*m_filter_info);
    refresh_list();
    invalidate();
}

PVNLib::Preset& FilterPresetsPanel::get_selected_preset()
{
    const std::vector<int> selected = get_selection();
    if (selected.size() != 1)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to get selected preset due to empty or multiple selection in Filter Preset Panel %ls.",
            Zelk::describe_object(this).c_str()));
    if (m_filter_info == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Unable to get selected preset due to missing current filter in Filter Presets Panel %ls.",
            Zelk::describe_object(this).c_str()));
    return m_filter_info->get_preset(static_cast<std::uint32_t>(selected.front()));
}

PVNLib::Preset& FilterPresetsPanel::get_default_preset()
{
    if (m_filter_info == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected default preset getting, empty current filter in %ls.",
                                                     Zelk::describe_object(this).c_str()));
    return m_filter_info->get_default_preset();
}

void FilterPresetsPanel::set_rendering_active(bool active)
{
    if (!m_rendering_manager)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Missing rendering manager in presets panel %p.", static_cast<const void*>(this)));
    if (m_rendering_manager->is_enabled() == active)
        return;
    if (active)
    {
        m_rendering_manager->set_enabled(true);
        if (!m_thumbnails_storage->is_queue_empty())
            m_rendering_manager->update_rendering();
        invalidate();
    }
    else
    {
        drop_queue();
        m_rendering_manager->set_enabled(false);
    }
}

// ---- Editing operations ----

void FilterPresetsPanel::store_presets()
{
    m_filter_info->save(visual().get_filter_storage().get_folder());
}

void FilterPresetsPanel::add_preset(std::int32_t index, const PVNLib::Preset& preset)
{
    if (m_filter_info == nullptr)
        throw Zelk::StateError(L"Unable to add a preset without a filter in the presets panel.");
    if (index < 0 || std::uint32_t(index) > m_filter_info->get_presets_count())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Preset number (%i) out of range for presets for filter '%ls'.", index,
                                  m_filter_info->get_name().c_str()));
    drop_queue();
    PVNLib::Preset& added = m_filter_info->insert_preset(static_cast<std::uint32_t>(index));
    added = preset;
    try
    {
        store_presets();
    }
    catch (...)
    {
        m_filter_info->remove_preset(static_cast<std::uint32_t>(index));
        refresh_list();
        throw;
    }
    PVNLib::FilterStorage& storage = visual().get_filter_storage();
    storage.remove_preset_thumbnail(*m_filter_info, added);
    refresh_list();
    m_list->model().set_selected_index(index);
    m_list->invalidate();
}

void FilterPresetsPanel::update_preset(std::int32_t index, const PVNLib::Preset& preset)
{
    if (m_filter_info == nullptr)
        throw Zelk::StateError(L"Unable to update a preset without a filter in the presets panel.");
    PVNLib::Preset& target = m_filter_info->get_preset(static_cast<std::uint32_t>(index));
    drop_queue();
    const PVNLib::Preset before = target;
    target = preset;
    try
    {
        store_presets();
    }
    catch (...)
    {
        target = before;
        m_list->invalidate();
        throw;
    }
    PVNLib::FilterStorage& storage = visual().get_filter_storage();
    storage.remove_preset_thumbnail(*m_filter_info, target);
    // The default preset is the filter's own picture.
    if (index == 0)
        storage.remove_filter_thumbnail(*m_filter_info);
    m_list->model().set_selected_index(index);
    m_list->invalidate();
}

void FilterPresetsPanel::delete_presets(const std::vector<std::int32_t>& indexes)
{
    if (m_filter_info == nullptr)
        throw Zelk::StateError(L"Unable to delete presets without a filter in the presets panel.");
    // All or nothing: every number is checked before a preset goes, and the presets come back when storing fails.
    // A request that failed halfway would leave the panel's presets apart from the file, with no undo for the
    // presets already gone, and the next store would lose them.
    const std::vector<std::uint32_t> numbers = check_presets_deletion(facts(), indexes);
    drop_queue();
    // Copies in ascending order, to put back should storing fail.
    std::vector<PVNLib::Preset> removed;
    for (const std::uint32_t number : numbers)
        removed.push_back(m_filter_info->get_preset(number));
    PVNLib::FilterStorage& storage = visual().get_filter_storage();
    for (auto number = numbers.rbegin(); number != numbers.rend(); ++number)
    {
        storage.remove_preset_thumbnail(*m_filter_info, m_filter_info->get_preset(*number));
        m_filter_info->remove_preset(*number);
    }
    try
    {
        store_presets();
    }
    catch (...)
    {
        for (std::size_t i = 0; i < numbers.size(); ++i)
            m_filter_info->insert_preset(numbers[i]) = removed[i];
        refresh_list();
        throw;
    }
    // The thumbnail file holds the pictures by preset position: written again for the new numbering.
    storage.save_thumbnails(*m_filter_info);
    const int first = static_cast<int>(numbers.front());
    refresh_list();
    const int count = m_list->model().get_item_count();
    m_list->model().set_selected_index(first < count ? first : count - 1);
    update_summary();
}

void FilterPresetsPanel::change_presets_order(const std::vector<std::uint32_t>& order)
{
    if (m_filter_info == nullptr)
        throw Zelk::StateError(L"Unable to reorder presets without a filter in the presets panel.");
    if (order.size() != m_filter_info->get_presets_count())
        throw Zelk::ArgumentError(L"Invalid presets order.");
    const std::vector<std::uint32_t> restore = invert_presets_order(order);
    drop_queue();
    m_list->begin_update();
    try
    {
        m_filter_info->reorder_presets(order);
        try
        {
            store_presets();
        }
        catch (...)
        {
            m_filter_info->reorder_presets(restore);
            throw;
        }
        std::vector<int> list_order(order.begin(), order.end());
        m_list->model().reorder_items(list_order);
        visual().get_filter_storage().save_thumbnails(*m_filter_info);
    }
    catch (...)
    {
        m_list->end_update();
        m_list->invalidate();
        throw;
    }
    m_list->end_update();
    m_list->invalidate();
}

// ---- IPresetListView ----

bool FilterPresetsPanel::is_item_visible(std::int32_t index)
{
    return m_list->model().is_item_visible(index);
}

std::int32_t FilterPresetsPanel::get_first_visible_item()
{
    return m_list->model().get_first_visible_index();
}

std::int32_t FilterPresetsPanel::get_last_visible_item()
{
    return m_list->model().get_last_visible_index();
}

// ---- Requests ----

void FilterPresetsPanel::raise_apply()
{
    if (m_filter_info == nullptr || get_selection().size() != 1)
        return;
    Controls::ControlNotificationEventArgs arguments(this);
    on_apply_preset.raise(arguments);
}

void FilterPresetsPanel::raise_add()
{
    if (m_filter_info == nullptr)
        return;
    AddPresetEventArgs arguments;
    arguments.m_index = m_filter_info->get_presets_count();
    on_add_preset.raise(arguments);
}

void FilterPresetsPanel::raise_update()
{
    const int selected = m_list->model().get_selected_index();
    if (selected == -1)
        throw Zelk::StateError(L"Unable to update preset because of no presets found.");
    UpdatePresetEventArgs arguments;
    arguments.m_index = static_cast<std::uint32_t>(selected);
    on_update_preset.raise(arguments);
}

void FilterPresetsPanel::request_delete()
{
    const std::vector<int> selected = get_selection();
    if (m_filter_info == nullptr || !can_delete_presets(facts(), selected))
        return;
    Controls::Control* owner = get_parent() != nullptr ? get_parent() : this;
    const std::wstring question = selected.size() == 1 ? L"Delete this preset?" : L"Delete these presets?";
    if (show_message_box_titled(get_window_handle(owner), question, L"Presets", MESSAGE_BUTTONS_YES_NO,
                                MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_YES)
        return;
    DeletePresetsEventArgs arguments;
    for (const int number : selected)
        arguments.m_indexes.push_back(static_cast<std::uint32_t>(number));
    std::sort(arguments.m_indexes.rbegin(), arguments.m_indexes.rend());
    on_delete_presets.raise(arguments);
}

void FilterPresetsPanel::edit_notes()
{
    const std::vector<int> selected = get_selection();
    if (m_filter_info == nullptr || selected.empty())
        return;
    const int first = *std::min_element(selected.begin(), selected.end());
    PVNLib::Preset& preset = m_filter_info->get_preset(static_cast<std::uint32_t>(first));
    {
        FilterPresetNotesForm form(get_parent() != nullptr ? get_parent() : this, m_resources);
        Zelk::ReleaseGuard guard(form);
        if (form.execute(*m_filter_info, preset))
            m_list->model().invalidate_item(first);
        guard.release();
    }
    Controls::ControlNotificationEventArgs arguments(this);
    on_notes_changed.raise(arguments);
}

void FilterPresetsPanel::build_menu(Controls::PopupMenu& menu, bool with_add) const
{
    const PresetsMenuState state = get_presets_menu_state(facts(), get_selection());
    if (with_add)
    {
        menu.add_item(L"Add Preset", MENU_ADD, false, 0);
        menu.add_separator();
    }
    menu.add_item(L"Apply Preset", MENU_APPLY, false, 0)->set_enabled(state.apply);
    menu.add_item(L"Update Preset", MENU_UPDATE, false, 0)->set_enabled(state.update);
    menu.add_item(L"Notes...", MENU_NOTES, false, 0)->set_enabled(state.notes);
    menu.add_separator();
    menu.add_item(L"Delete", MENU_DELETE, false, 0)->set_enabled(state.remove);
}

void FilterPresetsPanel::run_menu_item(std::uint32_t identifier)
{
    switch (identifier)
    {
    case MENU_ADD:
        raise_add();
        break;
    case MENU_APPLY:
        raise_apply();
        break;
    case MENU_UPDATE:
        raise_update();
        break;
    case MENU_NOTES:
        edit_notes();
        break;
    case MENU_DELETE:
        request_delete();
        break;
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid presets popup menu item (%i).", int(identifier)));
    }
}

void FilterPresetsPanel::show_menu(const Zelk::NativePoint& screen_point, bool with_add)
{
    if (m_filter_info == nullptr)
        return;
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    build_menu(menu, with_add);
    const Controls::MenuItem* chosen = menu.popup(screen_point.x, screen_point.y);
    const std::uint32_t identifier = chosen != nullptr ? chosen->get_identifier() : 0;
    guard.release();
    if (identifier != 0)
        run_menu_item(identifier);
}

void FilterPresetsPanel::request_drop()
{
    // The drag-over query has accepted the drop just before it arrives (Controls::Control::perform_drop).
    std::vector<int> order;
    m_list->model().get_drop_order(order);
    ChangePresetsOrderEventArgs arguments;
    arguments.m_new_order.assign(order.begin(), order.end());
    arguments.m_restore_order = invert_presets_order(arguments.m_new_order);
    on_change_presets_order.raise(arguments);
}

// ---- Handlers ----

void FilterPresetsPanel::on_menu_button(const Controls::ControlNotificationEventArgs&)
{
    const Controls::ControlRect bounds = m_menu_button->get_bounds();
    show_menu(client_to_screen({bounds.left, bounds.bottom}), true);
}

void FilterPresetsPanel::on_double_click(const Controls::MouseEventArgs& arguments)
{
    if (arguments.event.button == 1)
        raise_apply();
}

void FilterPresetsPanel::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if ((arguments.event.modifiers & MODIFIERS) != 0)
        return;
    if (arguments.event.key == KEY_RETURN)
        raise_apply();
    else if (arguments.event.key == KEY_FORWARD_DELETE)
        request_delete();
}

void FilterPresetsPanel::on_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Controls::ListViewModel& model = m_list->model();
    const int selected = model.get_selected_index();
    if (selected == -1)
        return;
    Zelk::NativePoint point = arguments.point;
    if (point.x == -1 && point.y == -1)
    {
        // From the keyboard: the centre of the selected cell in view, else of the first selected one in view.
        int cell = model.is_item_visible(selected) ? selected : -1;
        if (cell == -1)
            for (const int index : get_selection())
                if (model.is_item_visible(index))
                {
                    cell = index;
                    break;
                }
        const Zelk::NativePoint scroll = m_list->get_scroll_point();
        Zelk::NativePoint local{CELL / 2, 10};
        if (cell != -1)
        {
            const Zelk::NativePoint corner = model.get_item_position(cell);
            local = {corner.x - scroll.x + CELL / 2, corner.y - scroll.y + CELL / 2};
        }
        point = m_list->client_to_screen(local);
    }
    show_menu(point, false);
}

void FilterPresetsPanel::on_drag_start_query(Controls::DragStartQueryEventArgs& arguments)
{
    arguments.allowed = !get_selection().empty();
    if (arguments.allowed)
        m_list->model().note_drag_started();
}

void FilterPresetsPanel::on_drag_get_data(Controls::DragGetDataArgs&)
{
}

void FilterPresetsPanel::on_drag_over_query(Controls::DragOverQueryEventArgs& arguments)
{
    Controls::ListViewModel& model = m_list->model();
    const Controls::ControlRect client = m_list->get_client_rect();
    const bool inside = arguments.point.x >= client.left && arguments.point.y >= client.top &&
                        arguments.point.x < client.right && arguments.point.y < client.bottom;
    const bool accepted =
        arguments.source == m_list && inside && m_filter_info != nullptr &&
        accepts_presets_drop(facts(), get_selection(), model.get_drop_index(), model.get_drop_position());
    arguments.effect = accepted ? 1 : 0;
    model.set_drop_highlight(accepted && model.drop_changes_order());
}

void FilterPresetsPanel::on_drop(const Controls::DropEventArgs&)
{
    request_drop();
}

} // namespace PVN
