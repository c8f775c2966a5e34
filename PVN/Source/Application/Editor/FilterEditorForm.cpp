#include "Application/Panels/EditorMapImageLoad.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorPreferencesUpdate.h"
#include "Application/Editor/FilterSaveForm.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/MessageBox.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

namespace PVN
{

namespace
{

constexpr double CLIENT_WIDTH = 950;
constexpr double CLIENT_HEIGHT = 734;
constexpr double LEFT_WIDTH = 383;
constexpr double SPLITTER_WIDTH = 9;
constexpr double SIDE_HEIGHT = 436;
constexpr double BUTTON_BAND = 45;
constexpr double TOOL_STRIP = 39;
constexpr double WORKSPACE_FONT_SIZE = 16;

} // namespace

FilterEditorForm::FilterEditorForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources)
    : m_services(services), m_resources(resources),
      m_update_lock(
          [this](EditorUpdateLock::Refresh refresh, std::uint32_t mode) { m_preview_area.run_deferred(refresh, mode); })
{
    m_images.use_preview(m_preview_area);
    m_editing.use_selection_view(m_preview_area);
    m_form = std::make_unique<Controls::Form>(&services.get_environment(),
                                              Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE, parent);
    try
    {
        m_store = [&resources](std::unique_ptr<PVNLib::FilterInfo> filter, PVNLib::FilterInfo* existing,
                               PVNLib::FilterCategory* category) {
            return resources.get_filter_storage_visual().save_filter(std::move(filter), existing, category);
        };
        m_control_preview = std::make_unique<ControlPreviewForm>(m_form.get());
        m_color_inspector = std::make_unique<ColorInspectorForm>(m_form.get());
        Controls::FontInfo font;
        font.size = 14;
        m_form->set_font(font);
        m_form->set_client_rect({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
        m_form->set_text(L"Filter Editor");
        try
        {
            // A palette row dragged over the window shows these cursors; over a place that takes no drop, the
            // declined one.
            m_form->set_move_cursor(services.get_drag_cursor());
            m_form->set_copy_cursor(services.get_drag_copy_cursor());
            m_form->set_declined_cursor(services.get_declined_drag_cursor());
        }
        catch (const Zelk::StateError&)
        {
            // An application without interface (tests) makes no drag cursors unless asked to.
        }
        m_form->m_close_query_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterEditorForm::on_close_query));
        build_menu();
        build_controls();
        m_component_settings = std::make_unique<ComponentSettings>(
            m_form.get(), &m_resources.get_curve_presets_renderer(), &m_services, &m_resources);
        m_component_settings->set_parent_control(m_controls.properties_page);
        m_filter_controls = std::make_unique<FilterControls>(m_form.get(), this, m_services, m_resources);
        m_filter_controls->attach(m_controls.settings_page);
        m_presets = std::make_unique<FilterPresetsPanel>(m_parts.presets_page, m_services, m_resources);
        m_panel_events.mount_side_panels();
        m_save_form = std::make_unique<FilterSaveForm>(m_form.get(), services, resources.get_filter_storage_visual());
        m_form->set_size_limits(980, 578, 0, 0);
        place_window();
        m_undo.on_change().set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterEditorForm::on_undo_list_changed));
    }
    catch (...)
    {
        // The form takes down what it built; a failure of that is what the caller hears, else the failure that
        // stopped the construction.
        std::unique_ptr<Zelk::Exception> release_failure;
        try
        {
            release();
        }
        catch (const Zelk::Exception& error)
        {
            release_failure.reset(error.clone());
        }
        dispose();
        if (release_failure)
            release_failure->raise();
        throw;
    }
}

FilterEditorForm::~FilterEditorForm()
{
    dispose();
    prepare_destruction();
}

void FilterEditorForm::build_controls()
{
    const double height = CLIENT_HEIGHT;
    auto* top_line = new Controls::Bevel(m_form.get(), 1);
    top_line->set_bounds({0, 0, CLIENT_WIDTH, 2});
    top_line->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    m_parts.top_line = top_line;
    auto* left = new Controls::Panel(m_form.get(), 0);
    left->set_bounds({0, 2, LEFT_WIDTH, height});
    left->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_BOTTOM);
    left->set_size_limits(LEFT_WIDTH, 0, 0, 0);
    m_controls.left_column = left;

    auto* right = new Controls::Panel(m_form.get(), 0);
    right->set_bounds({LEFT_WIDTH + SPLITTER_WIDTH, 2, CLIENT_WIDTH, height});
    right->set_anchors(15);
    m_controls.right_area = right;

    // The preview with its tool strip above the side area.
    const double column_height = height - 2;
    const double side_top = column_height - SIDE_HEIGHT;
    auto* side = new Controls::Panel(left, 0);
    side->set_bounds({0, side_top, LEFT_WIDTH, column_height});
    side->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    side->set_size_limits(373, 250, 0, 0);
    m_controls.side_area = side;
    auto* preview_area = new Controls::Panel(left, 0);
    preview_area->set_bounds({0, 0, LEFT_WIDTH, side_top - SPLITTER_WIDTH});
    preview_area->set_anchors(15);
    m_parts.preview_area = preview_area;
    build_preview_tools();
    auto* holder = new Controls::Panel(preview_area, 4);
    holder->set_bounds({10, TOOL_STRIP, LEFT_WIDTH - 10, side_top - 20});
    holder->set_anchors(15);
    holder->set_size_limits(120, 120, 0, 0);
    m_controls.preview_holder = holder;
    m_controls.preview =
        new Controls::FilterPreview(&m_resources.get_cache_storage(), holder, m_services.get_resource_path(L""));
    const Controls::ControlRect inner = holder->get_client_rect();
    m_controls.preview->set_bounds({1, 1, inner.width() - 1, inner.height() - 1});
    m_controls.preview->set_anchors(15);
    m_controls.preview->set_scroll_step({10, 10});
    m_controls.preview->set_content_text_a(L"No Items Selected");
    m_controls.preview->set_content_text_b(L"Multiple Items Selected");
    // The border, the channel captions and the wheel as the options say.
    {
        const PVNCommon::Options& options = m_services.get_options();
        const PVNCommon::Options::Color border = options.get_border_color();
        const Controls::RGBColor color{static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.red * 255)),
                                       static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.green * 255)),
                                       static_cast<std::uint8_t>(Zelk::Math::round_to_int(border.blue * 255))};
        m_controls.preview->set_border_color(color.pack());
        m_controls.preview->set_border_mix(options.get_border_transparency());
        m_controls.preview->set_channel_label_visible(options.get_show_map_description());
        m_controls.preview->set_invert_wheel_zoom(options.get_invert_mouse_wheel_zoom());
    }
    build_side_tabs();

    // The workspace over the bottom band with the buttons.
    const double right_width = CLIENT_WIDTH - LEFT_WIDTH - SPLITTER_WIDTH;
    auto* workspace_holder = new Controls::Panel(right, 4);
    workspace_holder->set_bounds({0, TOOL_STRIP, right_width, column_height - BUTTON_BAND});
    workspace_holder->set_anchors(15);
    workspace_holder->set_size_limits(585, 120, 0, 0);
    m_controls.workspace_holder = workspace_holder;
    m_controls.workspace = new Controls::FilterEditor(workspace_holder, m_services.get_options().get_ltr_direction(),
                                                      m_services.get_resource_path(L"Workspace"));
    const Controls::ControlRect area = workspace_holder->get_client_rect();
    m_controls.workspace->set_bounds({0, 0, area.width(), area.height()});
    m_controls.workspace->set_anchors(15);
    Controls::FontInfo workspace_font;
    workspace_font.size = WORKSPACE_FONT_SIZE;
    m_controls.workspace->set_font(workspace_font);
    m_controls.workspace->set_move_subtree(m_services.get_preferences().get_move_subtree());
    // The workspace's own options: the grid's tint, the wheel's zoom direction and selecting with the hand tool
    // (which also makes the hand tool's context menu the item menu).
    const PVNCommon::Options& options = m_services.get_options();
    m_controls.workspace->set_workspace_opacity(options.get_workspace_opacity());
    m_controls.workspace->set_invert_wheel_zoom(options.get_invert_mouse_wheel_zoom());
    m_controls.workspace->set_selection_in_pan_mode(options.get_enable_selection_in_pan_mode());
    Controls::FilterEditor& workspace = *m_controls.workspace;
    using Zelk::Events::make_invoke_adapter;
    workspace.m_on_component_connect_disconnect.set_handler(
        make_invoke_adapter(this, &FilterEditorForm::on_connect_disconnect));
    workspace.m_on_component_thumbnail_request.set_handler(
        make_invoke_adapter(&m_preview_area, &EditorPreviewArea::on_thumbnail_request));
    workspace.m_on_move_resize_begin.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_move_resize_begin));
    workspace.m_on_move_resize_end.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_move_resize_end));
    workspace.m_on_group_navigate.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_group_navigate));
    m_workspace_events.bind_workspace_events();
    m_panel_events.build_palette();
    build_message_log_panel();

    m_controls.save_button = new Controls::PushButton(right, false);
    m_controls.save_button->set_text(L"Save Filter");
    m_controls.save_button->set_bounds({right_width - 180, column_height - 35, right_width - 87, column_height - 10});
    m_controls.save_button->set_anchors(Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_controls.save_button->set_focus_order(1);
    m_controls.save_button->click_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_save_clicked));
    m_controls.cancel_button = new Controls::PushButton(right, false);
    m_controls.cancel_button->set_text(L"Cancel");
    m_controls.cancel_button->set_bounds({right_width - 80, column_height - 35, right_width - 7, column_height - 10});
    m_controls.cancel_button->set_anchors(Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_controls.cancel_button->set_focus_order(2);
    m_controls.cancel_button->click_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_cancel_clicked));
    auto* help = new Controls::LinkLabel(right, 0);
    help->set_text(L"Help: Filter Editor");
    help->set_auto_size(true);
    help->set_bounds({19, column_height - 30, 119, column_height - 16});
    help->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM);
    m_parts.editor_help = help;
    build_workspace_tools();
    build_splitters();
    m_window_events.bind();
}

void FilterEditorForm::place_window()
{
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    if (preferences.has_editor_window_rectangle())
    {
        // The frame's left and top with the client size: the window comes back where it was, moved onto a
        // visible display whatever the file holds.
        const auto& rectangle = preferences.get_editor_window_rectangle();
        if (rectangle.right - rectangle.left > 0 && rectangle.bottom - rectangle.top > 0)
        {
            m_form->set_placement({rectangle.left, rectangle.top, rectangle.right, rectangle.bottom});
            return;
        }
    }
    m_form->center(false);
}

void FilterEditorForm::remember_place()
{
    if (!m_form || !m_form->has_valid_handle())
        return;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    // The normal place also while maximized, and the maximized state on its own; the place as the window was
    // last moved or sized, or where it opened.
    const Controls::ControlRect placement = m_window_frame ? *m_window_frame : m_form->get_placement();
    preferences.begin_update();
    try
    {
        preferences.set_editor_window_maximized(m_form->is_maximized());
        preferences.set_editor_window_rectangle({placement.left, placement.top, placement.right, placement.bottom});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

void FilterEditorForm::record_window_frame()
{
    // A maximized window keeps the place it had before, to come back to.
    if (m_form && m_form->has_valid_handle() && !m_form->is_maximized())
        m_window_frame = m_form->get_placement();
}

void FilterEditorForm::store_window_place()
{
    // One write of the preferences for the place and the splitters.
    in_preferences_update(m_services.get_preferences(), [this] {
        remember_place();
        remember_splitters();
    });
}

void FilterEditorForm::reporting(const std::function<void()>& work)
{
    BrowserFormParts::run_reporting_failure(*m_form, work);
}

void FilterEditorForm::on_save_clicked(Controls::ControlNotificationEventArgs&)
{
    reporting([this] { save_and_close(); });
}

void FilterEditorForm::on_cancel_clicked(Controls::ControlNotificationEventArgs&)
{
    reporting([this] { exit_editor(); });
}

void FilterEditorForm::on_undo_list_changed(Zelk::Events::BaseEventArgs&)
{
    update_caption();
    // Undo and Redo follow the list, so that their keys work after every change.
    commands().update_enabling(*this, m_form->get_main_menu());
}

void FilterEditorForm::on_close_query(Controls::CloseQueryEventArgs& arguments)
{
    if (m_edit_mode == MODE_NO_EDIT_SESSION || m_close_query_suppressed)
        return;
    // An edit still open in a control becomes its undo step first, so that it counts as a change.
    m_undo.finish_editing_session();
    if (!is_modified())
        return;
    const std::uint32_t answer = PVN::show_message_box(
        m_form->get_handle(), L"The filter has been modified. Save changes?", MESSAGE_BUTTONS_YES_NO_CANCEL,
        MESSAGE_ICON_QUESTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    if (answer == PVNCommon::MESSAGE_RESULT_NO)
        return;
    // This close is refused either way: Yes goes on with the save-and-close step, which closes the window once
    // the filter is stored (a save-as step the user cancels keeps it); Cancel keeps the window as it is.
    arguments.can_close = false;
    if (answer == PVNCommon::MESSAGE_RESULT_YES)
        reporting([this] { save_and_close(); });
}

void FilterEditorForm::show_message_box(const std::wstring& message, std::int32_t buttons, std::int32_t icon)
{
    PVN::show_message_box(m_form->get_handle(), message, static_cast<std::uint32_t>(buttons), icon, MESSAGE_NO_FLAGS,
                          MESSAGE_DEFAULT_FIRST);
}

Zelk::Graphics::IntRect FilterEditorForm::VisibleRect::get_visible_rect()
{
    return m_form.m_controls.preview->get_visible_image_rect();
}

} // namespace PVN
