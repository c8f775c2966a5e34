#include "Application/Panels/EditorMapImageLoad.h"
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Browser/BrowserFormParts.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorPreferencesUpdate.h"
#include "Application/Editor/FilterSaveForm.h"
#include "Application/Editors/ControlPreviewForm.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Panels/ComponentSettings.h"
#include "Application/Panels/EditorLayout.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "Controls/CustomControl.h"
#include "Controls/FileDialogs.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/Splitter.h"
#include "Controls/Widgets/TabHeader.h"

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
constexpr double PREVIEW_AREA_GAP = 20;
// The workspace's design width in the right area of 558: its right edge stays 8 points from the area's.
constexpr double WORKSPACE_WIDTH = 550;
constexpr double WORKSPACE_FONT_SIZE = 16;
constexpr std::uint32_t ALL =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
// The file types the open-image dialog offers, the first chosen.
constexpr const wchar_t* OPEN_IMAGE_FILTER =
    L"BMP 24 or 32 bit|.bmp;.dib|JPEG|.jpg;.jpeg;.jpe|TIFF|.tif;.tiff|TGA|.tga|"
    L"PNG|.png|OpenEXR|.exr|PFM|.pfm";
// The least sizes of the window and of its parts.
constexpr double WINDOW_MIN_WIDTH = 980;
constexpr double WINDOW_MIN_HEIGHT = 578;
constexpr double SIDE_MIN_WIDTH = 373;
constexpr double SIDE_MIN_HEIGHT = 250;
constexpr double WORKSPACE_MIN_WIDTH = 585;
constexpr double WORKSPACE_MIN_HEIGHT = 120;
constexpr double PREVIEW_MIN_SIDE = 120;

} // namespace

FilterEditorForm::FilterEditorForm(Controls::Control* parent, ServicesHost& services, DocumentServices& documents,
                                   ApplicationResources& resources)
    : m_services(services), m_document_services(documents), m_resources(resources),
      m_update_lock(
          [this](EditorUpdateLock::Refresh refresh, std::uint32_t mode) { m_preview_area.run_deferred(refresh, mode); })
{
    // The areas reach each other through the interfaces the form hands them.
    m_images.use_preview(m_preview_area);
    m_editing.use_selection_view(m_preview_area);
    // 1: the undo list is the first member. 2: the window.
    m_form = std::make_unique<Controls::Form>(&services.get_environment(),
                                              Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE, parent);
    // 3: the control pointers start null and the palette empty (EditorControls, EditorWindowParts).
    // 4: the component settings logic over the window; its page comes with the side area.
    m_component_settings = std::make_unique<ComponentSettings>(m_form.get(), &m_resources.get_curve_presets_renderer(),
                                                               &m_services, &m_resources);
    // 5: the editor state's first values.
    m_window_frame = Controls::ControlRect{0, 0, CLIENT_WIDTH, CLIENT_HEIGHT};
    m_placement.random_state = EditorLayout::seed_random_state();
    m_store = [&resources](std::unique_ptr<PVNLib::FilterInfo> filter, PVNLib::FilterInfo* existing,
                           PVNLib::FilterCategory* category) {
        return resources.get_filter_storage_visual().save_filter(std::move(filter), existing, category);
    };
    // 6: the control preview form, the message log (a member), the filter save form and the export channel
    // settings (a member at their defaults).
    m_control_preview = std::make_unique<ControlPreviewForm>(m_form.get(), m_document_services);
    m_save_form = std::make_unique<FilterSaveForm>(m_form.get(), services, resources.get_filter_storage_visual());
    try
    {
        build_window();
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

void FilterEditorForm::build_window()
{
    using Zelk::Events::make_invoke_adapter;
    // 7: the window's font, client size and title.
    Controls::FontInfo font;
    font.size = 14;
    m_form->set_font(font);
    m_form->set_client_rect({0, 0, CLIENT_WIDTH, CLIENT_HEIGHT});
    m_form->set_text(L"Filter Editor");
    // 8: the window's events; a handler that a later step's control serves waits for it.
    m_window_events.bind_window();
    m_form->m_close_query_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_close_query));
    // 9: the colour inspector.
    m_color_inspector = std::make_unique<ColorInspectorForm>(m_form.get());
    // 10: the menu bar.
    build_menu();
    // 11: the columns, their splitters and the top line.
    build_frame();
    // 12: the preview's tool strip.
    build_preview_tools();
    m_window_events.bind_preview_tools();
    // 13: the workspace with its options and events.
    build_workspace();
    // 14: the palette's end of the tool strip and the palette.
    build_palette_strip();
    // 15: the message log.
    build_message_log_panel();
    m_window_events.bind_log();
    // 16: the bottom band.
    build_bottom_band();
    // 17: the workspace's tool strip.
    build_workspace_tools();
    m_window_events.bind_workspace_tools();
    // 18: the preview.
    build_preview();
    m_window_events.bind_preview();
    // 19: the component settings page.
    build_settings_page();
    // 20: the side tabs and their pages.
    build_side_tabs();
    // 21: the drag cursors, the preview at actual pixels with its pan tool, the Settings tab.
    set_drag_cursors();
    m_controls.preview->set_zoom(1);
    m_parts.preview_tools->set_selected_segment(0);
    m_parts.side_tabs->select_tab(m_controls.settings_page);
    m_panel_events.bind_side_tabs();
    // 22: the progress window and the notices of the image work, the image dialogs.
    m_images.state().create(*m_form, *m_controls.workspace_holder);
    build_image_dialogs();
    // 23: the least sizes.
    m_controls.left_column->set_size_limits(LEFT_WIDTH, 0, 0, 0);
    m_controls.side_area->set_size_limits(SIDE_MIN_WIDTH, SIDE_MIN_HEIGHT, 0, 0);
    m_controls.workspace_holder->set_size_limits(WORKSPACE_MIN_WIDTH, WORKSPACE_MIN_HEIGHT, 0, 0);
    m_controls.preview_holder->set_size_limits(PREVIEW_MIN_SIDE, PREVIEW_MIN_SIDE, 0, 0);
    m_form->set_size_limits(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, 0, 0);
    // 24: the window's place.
    place_window();
    // 25: the application's events.
    m_window_events.bind_environment();
    // 26: the undo list's change and lock change.
    m_undo.on_change().set_handler(make_invoke_adapter(this, &FilterEditorForm::on_undo_list_changed));
    m_panel_events.bind_undo_lock();
}

void FilterEditorForm::build_image_dialogs()
{
    m_open_dialog = std::make_unique<Controls::OpenDialog>(m_form.get());
    m_open_dialog->set_filter(OPEN_IMAGE_FILTER);
    m_open_dialog->set_filter_index(1);
    m_save_dialog = std::make_unique<Controls::SaveDialog>(m_form.get());
    m_save_dialog->set_filter(EditorImageRules::SAVE_FILTER);
}

void FilterEditorForm::set_drag_cursors()
{
    try
    {
        // A palette row dragged over the window shows these cursors; over a place that takes no drop, the
        // declined one.
        m_form->set_move_cursor(m_services.get_drag_cursor());
        m_form->set_copy_cursor(m_services.get_drag_copy_cursor());
        m_form->set_declined_cursor(m_services.get_declined_drag_cursor());
    }
    catch (const Zelk::StateError&)
    {
        // An application without interface (tests) makes no drag cursors unless asked to.
    }
}

void FilterEditorForm::build_frame()
{
    const double height = CLIENT_HEIGHT;
    auto* left = new Controls::Panel(m_form.get(), 0);
    left->set_bounds({0, 2, LEFT_WIDTH, height});
    left->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_BOTTOM);
    m_controls.left_column = left;
    auto* right = new Controls::Panel(m_form.get(), 0);
    right->set_bounds({LEFT_WIDTH + SPLITTER_WIDTH, 2, CLIENT_WIDTH, height});
    right->set_anchors(ALL);
    m_controls.right_area = right;
    m_parts.column_splitter = new Controls::Splitter(m_form.get(), Controls::SPLITTER_VERTICAL, 0);
    m_parts.column_splitter->set_bounds({LEFT_WIDTH, 2, LEFT_WIDTH + SPLITTER_WIDTH, height});
    m_parts.column_splitter->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_BOTTOM);
    m_parts.column_splitter->bind_control(left);
    m_parts.column_splitter->bind_control(right);
    auto* top_line = new Controls::Bevel(m_form.get(), 1);
    top_line->set_bounds({0, 0, CLIENT_WIDTH, 2});
    top_line->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT);
    m_parts.top_line = top_line;

    // In the left column the side area at the bottom, the preview above it.
    const double column_height = height - 2;
    const double side_top = column_height - SIDE_HEIGHT;
    auto* side = new Controls::Panel(left, 0);
    side->set_bounds({0, side_top, LEFT_WIDTH, column_height});
    side->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_controls.side_area = side;
    auto* preview_area = new Controls::Panel(left, 0);
    // The preview area ends 20 above the side area, 11 above the splitter between them.
    preview_area->set_bounds({0, 0, LEFT_WIDTH, side_top - PREVIEW_AREA_GAP});
    preview_area->set_anchors(ALL);
    m_parts.preview_area = preview_area;
    m_parts.preview_splitter = new Controls::Splitter(left, Controls::SPLITTER_HORIZONTAL, 0);
    m_parts.preview_splitter->set_bounds({0, side_top - SPLITTER_WIDTH, LEFT_WIDTH, side_top});
    m_parts.preview_splitter->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_parts.preview_splitter->bind_control(preview_area);
    m_parts.preview_splitter->bind_control(side);
}

void FilterEditorForm::build_workspace()
{
    using Zelk::Events::make_invoke_adapter;
    const double column_height = CLIENT_HEIGHT - 2;
    auto* workspace_holder = new Controls::CustomPanel(m_controls.right_area);
    workspace_holder->set_bounds({0, TOOL_STRIP, WORKSPACE_WIDTH, column_height - BUTTON_BAND});
    workspace_holder->set_anchors(ALL);
    m_controls.workspace_holder = workspace_holder;
    m_controls.workspace = new Controls::FilterEditor(workspace_holder, m_services.get_options().get_ltr_direction(),
                                                      m_services.get_resource_path(L"Workspace"));
    const Controls::ControlRect area = workspace_holder->get_client_rect();
    m_controls.workspace->set_bounds({0, 0, area.width(), area.height()});
    m_controls.workspace->set_anchors(ALL);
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
    workspace.m_on_component_connect_disconnect.set_handler(
        make_invoke_adapter(this, &FilterEditorForm::on_connect_disconnect));
    workspace.m_on_component_thumbnail_request.set_handler(
        make_invoke_adapter(&m_preview_area, &EditorPreviewArea::on_thumbnail_request));
    workspace.m_on_move_resize_begin.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_move_resize_begin));
    workspace.m_on_move_resize_end.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_move_resize_end));
    workspace.m_on_group_navigate.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_group_navigate));
    m_workspace_events.bind_workspace_events();
}

void FilterEditorForm::build_bottom_band()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::Panel* right = m_controls.right_area;
    const double column_height = CLIENT_HEIGHT - 2;
    const double right_width = CLIENT_WIDTH - LEFT_WIDTH - SPLITTER_WIDTH;
    m_controls.cancel_button = new Controls::PushButton(right, false);
    m_controls.cancel_button->set_text(L"Cancel");
    m_controls.cancel_button->set_bounds({right_width - 80, column_height - 35, right_width - 7, column_height - 10});
    m_controls.cancel_button->set_anchors(Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_controls.cancel_button->set_focus_order(2);
    m_controls.cancel_button->click_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_cancel_clicked));
    m_controls.save_button = new Controls::PushButton(right, false);
    m_controls.save_button->set_text(L"Save Filter");
    m_controls.save_button->set_bounds({right_width - 180, column_height - 35, right_width - 87, column_height - 10});
    m_controls.save_button->set_anchors(Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM);
    m_controls.save_button->set_focus_order(1);
    m_controls.save_button->click_event.set_handler(make_invoke_adapter(this, &FilterEditorForm::on_save_clicked));
    auto* help = new Controls::LinkLabel(right, 0);
    help->set_text(L"Help: Filter Editor");
    help->set_auto_size(true);
    help->set_bounds({19, column_height - 30, 119, column_height - 16});
    help->set_anchors(Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM);
    m_parts.editor_help = help;
    m_panel_events.bind_help_link(*help, 7);
}

void FilterEditorForm::build_preview()
{
    auto* holder = new Controls::CustomPanel(m_parts.preview_area);
    holder->set_bounds({10, TOOL_STRIP, LEFT_WIDTH - 10, m_parts.preview_area->get_client_rect().height()});
    holder->set_anchors(ALL);
    m_controls.preview_holder = holder;
    m_controls.preview =
        new Controls::FilterPreview(&m_resources.get_cache_storage(), holder, m_services.get_resource_path(L""));
    const Controls::ControlRect inner = holder->get_client_rect();
    m_controls.preview->set_bounds({1, 1, inner.width() - 1, inner.height() - 1});
    m_controls.preview->set_anchors(ALL);
    m_controls.preview->set_scroll_step({10, 10});
    m_controls.preview->set_content_text_a(L"No Items Selected");
    m_controls.preview->set_content_text_b(L"Multiple Items Selected");
    // The border, the channel captions and the wheel as the options say.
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

void FilterEditorForm::on_save_clicked(const Controls::ControlNotificationEventArgs&)
{
    reporting([this] { save_and_close(); });
}

void FilterEditorForm::on_cancel_clicked(const Controls::ControlNotificationEventArgs&)
{
    reporting([this] { exit_editor(); });
}

void FilterEditorForm::on_undo_list_changed(const Zelk::Events::BaseEventArgs&)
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
