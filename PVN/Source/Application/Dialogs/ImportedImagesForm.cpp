#include "Application/Dialogs/ImportedImagesForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Dialogs/ImportedImagesTexts.h"
#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/FileDialogs.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Menu.h"
#include "Controls/MessageEvents.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr double ITEM_HEIGHT = 68;
constexpr double TILE = 64;
constexpr double TILE_OFFSET = 2;
// How far the tile's one-pixel border is blended towards the text colour.
constexpr double TILE_BORDER_FADE = 0.3;
constexpr std::int32_t HELP_TOPIC = 46;
constexpr std::int32_t KIND_DELETE = 5;
constexpr std::int32_t DELETE_ANSWER = 1;
constexpr std::int32_t KEY_RETURN = 13;
constexpr std::int32_t KEY_ESCAPE = 27;
constexpr std::int32_t KEY_F2 = 0xF705;
constexpr std::int32_t KEY_FORWARD_DELETE = 0xF728;
constexpr std::uint32_t ALL =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr const wchar_t* FILE_TYPES =
    L"BMP 24 or 32 bit|.bmp;.dib|JPEG|.jpg;.jpeg;.jpe|TIFF|.tif;.tiff|TGA|.tga|PNG|.png|OpenEXR|.exr|PFM|.pfm";

Zelk::Graphics::Rect rect_of(const Controls::ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

std::wstring image_key(const ProjectImage& image)
{
    return Zelk::Strings::format(L"%u", image.get_image_id());
}

bool choose_files(Controls::Control* owner, std::vector<std::wstring>& paths)
{
    Controls::OpenDialog dialog(owner);
    bool chosen = false;
    try
    {
        dialog.set_filter(FILE_TYPES);
        dialog.set_filter_index(1);
        dialog.set_multiple_selection(true);
        chosen = dialog.run();
        if (chosen)
            paths = dialog.get_paths();
    }
    catch (...)
    {
        dialog.release();
        throw;
    }
    dialog.release();
    return chosen && !paths.empty();
}

using Notification = void (ImportedImagesForm::*)(const Controls::ControlNotificationEventArgs&);

template <class T>
T* placed(T* control, const Controls::ControlRect& rect, std::uint32_t anchors, std::uint32_t focus = 0)
{
    control->set_bounds(rect);
    if (anchors != 0)
        control->set_anchors(anchors);
    if (focus != 0)
        control->set_focus_order(focus);
    control->set_visible(true);
    return control;
}

} // namespace

ImportedImagesForm::ImportedImagesForm(Controls::Control* parent, ServicesHost& services, XProject* project)
    : m_services(services), m_project(project), m_file_chooser(&choose_files)
{
    m_form = DialogLayout::create_form(parent, 599, 348, Controls::FORM_CLOSABLE | Controls::FORM_RESIZABLE);
    try
    {
        m_import_manager = std::make_unique<ProjectImportManager>(project, &FileProcessingForm::make_window);
        build();
        try
        {
            // A row dragged to its new place shows these cursors; over a place that takes no drop, the declined one.
            m_form->set_move_cursor(m_services.get_drag_cursor());
            m_form->set_copy_cursor(m_services.get_drag_copy_cursor());
            m_form->set_declined_cursor(m_services.get_declined_drag_cursor());
        }
        catch (const Zelk::StateError&)
        {
            // An application without interface (tests) makes no drag cursors unless asked to.
        }
    }
    catch (...)
    {
        if (m_import_manager)
            m_import_manager->release();
        m_form->release();
        throw;
    }
}

ImportedImagesForm::~ImportedImagesForm()
{
    prepare_destruction();
}

void ImportedImagesForm::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_import_manager->release(); });
    DialogLayout::release_form(m_form.get(), [&] {
        Zelk::Object::release();
        deferred.raise_if_any();
    });
}

void ImportedImagesForm::build()
{
    Controls::Form& form = *m_form;
    form.set_text(L"Imported Images");
    form.m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_key));
    form.m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_show));
    form.m_bounds_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_bounds_changed));
    m_import_manager->set_subscriber(Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_import_complete));

    m_base_panel = DialogLayout::create_client_panel(form, 599, 348);
    m_status_label = placed(new Controls::Label(m_base_panel), {10, 13, 110, 27}, 0);
    m_status_label->set_auto_size(true);
    const auto button = [&](const wchar_t* text, const Controls::ControlRect& rect, std::uint32_t anchors,
                            std::uint32_t focus, Notification handler) {
        auto* made = placed(new Controls::PushButton(m_base_panel, false), rect, anchors, focus);
        made->set_text(text);
        made->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler));
        return made;
    };
    const std::uint32_t top_right = Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT;
    m_delete_button =
        button(L"Delete...", {516, 10, 589, 30}, top_right, 1, &ImportedImagesForm::delete_selected_images);
    m_rename_button =
        button(L"Rename...", {439, 10, 512, 30}, top_right, 2, &ImportedImagesForm::rename_selected_image);
    m_import_button = button(L"Import...", {362, 10, 435, 30}, top_right, 3, &ImportedImagesForm::import_images);

    m_list_panel = placed(new Controls::Panel(m_base_panel, 4), {10, 30, 589, 305}, ALL);
    m_list_box = new Controls::ListBox(m_list_panel, 1, true);
    const Controls::ControlRect inside = m_list_panel->get_client_bounds();
    placed(m_list_box, {0, 0, inside.width(), inside.height()}, ALL);
    m_list_box->model().set_line_height(std::max<double>(ITEM_HEIGHT, m_form->get_font_info().size));
    m_list_box->set_scroll_step({0, 78});
    m_list_box->set_allow_drag(true);
    m_list_box->m_draw_item_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_draw_item));
    m_list_box->m_selection_changed_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, static_cast<Notification>(&ImportedImagesForm::update_state)));
    m_list_box->m_context_menu_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_context_menu));
    m_list_box->m_drag_start_query_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_drag_start));
    m_list_box->m_drag_over_query_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_drag_over));
    m_list_box->m_drop_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_drop));
    m_list_box->set_tooltip_provider([this](const Zelk::NativePoint& point) { return get_usage_tooltip(point); });

    Controls::EditOptions options;
    m_rename_edit = new Controls::Edit(m_list_box, options);
    m_rename_edit->set_bounds({0, 0, 140, 21});
    m_rename_edit->set_max_length(100);
    m_rename_edit->key_down_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_edit_key));
    m_rename_edit->focus_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_edit_focus));
    m_rename_edit->set_visible(false);

    m_close_button = button(L"Close", {514, 315, 589, 339}, Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM, 4,
                            &ImportedImagesForm::on_close);
    m_help_link = placed(new Controls::LinkLabel(m_base_panel, 0), {10, 321, 11, 335},
                         Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM);
    m_help_link->set_auto_size(true);
    m_help_link->set_text(L"Help: Imported Images");
    m_help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ImportedImagesForm::on_help));

    form.set_default_button(m_close_button);
    form.set_client_rect({0, 0, 599, 348});
    form.set_size_limits(500, 300, 0, 0);
    form.center(false);
}

bool ImportedImagesForm::execute()
{
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    const auto& stored = preferences.get_imported_images_window_rectangle();
    if (stored.right - stored.left != 0 || stored.bottom - stored.top != 0)
    {
        // The frame's corner with the client size, moved onto a display that is there now.
        m_form->set_placement({stored.left, stored.top, stored.right, stored.bottom});
    }
    else
        m_form->center(false);
    m_delete_button->set_enabled(false);
    m_rename_button->set_enabled(false);
    fill_list();
    update_state();
    const std::int32_t result = m_form->show_modal(Controls::SHOW_NORMAL);
    m_list_box->model().clear();
    m_items.clear();
    m_preset_users.clear();
    m_control_users.clear();
    return result == ModalForm::RESULT_OK;
}

void ImportedImagesForm::fill_list()
{
    m_list_box->model().clear();
    m_items.clear();
    m_preset_users.clear();
    m_control_users.clear();
    for (const auto& image : m_project->get_images())
    {
        add_list_item(image.get());
        m_preset_users[image_key(*image)];
        m_control_users[image_key(*image)];
    }
    // The filters whose presets and the artboards whose filter settings use an image (under the keys present).
    if (const PVNLib::FilterStorage* storage = m_services.get_filter_storage())
        storage->collect_preset_image_users(m_preset_users);
    m_project->collect_image_users(m_control_users);
}

void ImportedImagesForm::add_list_item(ProjectImage* image)
{
    m_items.push_back({{}, image});
    m_list_box->add_item_with_data(L"", &m_items.back());
}

const std::vector<std::wstring>& ImportedImagesForm::users(const std::map<std::wstring, std::vector<std::wstring>>& map,
                                                           const ProjectImage& image) const
{
    static const std::vector<std::wstring> none;
    const auto found = map.find(image_key(image));
    return found == map.end() ? none : found->second;
}

bool ImportedImagesForm::is_in_use(const ProjectImage& image) const
{
    std::vector<std::wstring> background;
    m_project->get_artboards_using_image(image.get_image_id(), background);
    return !background.empty() || !users(m_control_users, image).empty() || !users(m_preset_users, image).empty();
}

std::vector<ProjectImage*> ImportedImagesForm::selected_images() const
{
    std::vector<ProjectImage*> images;
    for (const int index : m_list_box->model().get_marked_indices())
        images.push_back(static_cast<ImageItem*>(m_list_box->model().get_item_data(index))->image);
    return images;
}

void ImportedImagesForm::update_state()
{
    const std::vector<ProjectImage*> selected = selected_images();
    std::uint64_t selected_size = 0;
    for (const ProjectImage* image : selected)
        selected_size += image->get_file_size();
    m_status_label->set_text(imported_images_status(m_project->get_image_count(), m_project->get_images_file_size(),
                                                    selected.size(), selected_size));
    m_delete_button->set_enabled(
        !selected.empty() &&
        std::none_of(selected.begin(), selected.end(), [&](const ProjectImage* image) { return is_in_use(*image); }));
    m_rename_button->set_enabled(selected.size() == 1);
}

void ImportedImagesForm::delete_selected_images()
{
    const std::vector<ProjectImage*> selected = selected_images();
    if (selected.empty())
        return;
    for (const ProjectImage* image : selected)
        if (is_in_use(*image))
            return;
    const std::wstring question = selected.size() == 1
                                      ? L"Delete this image from the project? This cannot be undone."
                                      : L"Delete these images from the project? This cannot be undone.";
    if (run_message_box_form(m_form.get(), question, KIND_DELETE) != DELETE_ANSWER)
        return;
    for (const ProjectImage* image : selected)
    {
        m_project->remove_image(image->get_image_id());
        m_project->mark_modified();
    }
    // Raises the selection change, which updates the status line and the buttons.
    m_list_box->model().delete_marked_items();
}

void ImportedImagesForm::rename_selected_image()
{
    const std::vector<int> marked = m_list_box->model().get_marked_indices();
    if (marked.size() != 1)
        return;
    const int index = marked.front();
    // Return renames the current item: a control-click that unmarks an item leaves it current while the one
    // selected item is another, so the edit's item becomes the current one first.
    m_list_box->model().set_selected_index(index);
    m_list_box->model().ensure_visible(index);
    const double size = m_form->get_font_info().size;
    const double top = m_list_box->model().get_item_top(index) -
                       m_list_box->get_scroll_position(Controls::SCROLL_VERTICAL) +
                       std::floor((m_list_box->model().get_item_height(index) - size) / 2) - 3;
    const double left = 68 + std::floor(size / 4) - 3;
    m_rename_edit->set_bounds({left, top, left + 140, top + 21});
    m_rename_edit->set_text(
        static_cast<ImageItem*>(m_list_box->model().get_item_data(index))->image->get_display_name());
    m_rename_edit->select_all(true);
    m_rename_edit->set_visible(true);
    m_rename_edit->set_focus();
}

void ImportedImagesForm::commit_rename()
{
    const int index = m_list_box->get_selected_index();
    if (index >= 0 && index < m_list_box->get_item_count())
    {
        ProjectImage* image = static_cast<ImageItem*>(m_list_box->model().get_item_data(index))->image;
        const std::wstring name = m_rename_edit->get_text();
        if (name != image->get_display_name())
        {
            image->set_display_name(name);
            m_project->mark_modified();
        }
    }
}

void ImportedImagesForm::end_rename()
{
    m_handling_edit_key = true;
    m_rename_edit->set_visible(false);
    m_list_box->set_focus();
    m_list_box->invalidate();
    m_handling_edit_key = false;
}

void ImportedImagesForm::import_images()
{
    std::vector<std::wstring> paths;
    if (!m_file_chooser || !m_file_chooser(m_form.get(), paths))
        return;
    m_form->set_enabled(false);
    try
    {
        m_import_manager->import_images(paths, m_form.get());
    }
    catch (...)
    {
        m_form->set_enabled(true);
        throw;
    }
}

void ImportedImagesForm::on_import_complete(const ProjectImportManager::ImportImagesCompleteEventArgs& arguments)
{
    const std::wstring message = import_results_message(arguments.results);
    if (!message.empty())
        show_message_box_titled(m_form->get_handle(), message, L"Import Results", MESSAGE_BUTTONS_OK,
                                MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    for (const ProjectImportManager::ImportRecord& record : arguments.results)
        if (record.m_status == ProjectImportManager::ImportRecord::IMPORTED && !record.m_is_duplicate)
            add_list_item(&m_project->get_image_by_hash(record.m_id));
    update_state();
    m_form->set_enabled(true);
}

void ImportedImagesForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (!arguments.event.has_no_modifiers())
        return;
    if (arguments.event.key == KEY_ESCAPE)
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
    else if (arguments.event.key == KEY_F2)
        rename_selected_image();
    else if (arguments.event.key == KEY_FORWARD_DELETE)
        delete_selected_images();
}

void ImportedImagesForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        return;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    preferences.begin_update();
    try
    {
        preferences.set_imported_images_window_rectangle(
            {m_window_rect.left, m_window_rect.top, m_window_rect.right, m_window_rect.bottom});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

void ImportedImagesForm::on_bounds_changed(const Controls::ControlNotificationEventArgs&)
{
    if (m_form->is_minimized())
        return;
    const Controls::ControlRect bounds = m_form->get_bounds();
    const Controls::ControlRect client = m_form->get_client_bounds();
    m_window_rect = {bounds.left, bounds.top, bounds.left + client.width(), bounds.top + client.height()};
}

void ImportedImagesForm::delete_selected_images(const Controls::ControlNotificationEventArgs&)
{
    delete_selected_images();
}

void ImportedImagesForm::rename_selected_image(const Controls::ControlNotificationEventArgs&)
{
    rename_selected_image();
}

void ImportedImagesForm::import_images(const Controls::ControlNotificationEventArgs&)
{
    import_images();
}

void ImportedImagesForm::update_state(const Controls::ControlNotificationEventArgs&)
{
    update_state();
}

void ImportedImagesForm::on_close(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void ImportedImagesForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(m_form.get(), HELP_TOPIC, L"", L"");
}

void ImportedImagesForm::on_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    try
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
    }
    catch (const Zelk::Exception&)
    {
        Zelk::Kernel::log_message(L"ListBox fill_region_syscolor\n");
    }
    Zelk::NativeFont* font = m_list_box->get_effective_font();
    if (font == nullptr)
        return;
    const Controls::ControlRect client = m_list_box->get_client_bounds();
    const double item_height = m_list_box->model().get_line_height();
    if (m_project->get_image_count() == 0)
    {
        Controls::Utils::draw_text(context, L"To import images into the project, click the Import button above.",
                                   {0, std::floor(item_height / 3), client.width(), client.height()}, *font,
                                   Controls::Utils::get_system_color(1003),
                                   Controls::TF_CENTER | Controls::TF_SINGLE_LINE | Controls::TF_NO_PREFIX |
                                       Controls::TF_END_ELLIPSIS);
        return;
    }
    if (arguments.index < 0 || arguments.index >= m_list_box->get_item_count())
        return;
    auto* item = static_cast<ImageItem*>(m_list_box->model().get_item_data(arguments.index));
    const ProjectImage& image = *item->image;
    const Controls::ControlRect rect = arguments.item_rect;
    const double width = rect.width();
    const double height = rect.height();

    Controls::RGBColor background = Controls::Utils::get_system_color(0);
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    if (!arguments.selected)
    {
        if (arguments.index == m_list_box->get_hot_index())
            background = Controls::Utils::blend_system_colors(0, 4, 10);
    }
    else if (m_list_box->is_focused())
    {
        background = Controls::Utils::get_system_color(4);
        text = Controls::Utils::get_system_color(1001);
    }
    else
        background = Controls::Utils::blend_system_colors(0, 4, 20);

    // The item is composed off screen and drawn over its rectangle at the end.
    Controls::BitmapWrapper composed;
    Zelk::ReleaseGuard composed_guard(composed);
    composed.create_for_scale({width, height}, m_form->get_scale_factor());
    Zelk::GraphicsContext& canvas = composed.get_context();
    Controls::Utils::fill_rect(canvas, {0, 0, width, height}, background);

    // The thumbnail in its 64 x 64 tile, with its border faded towards the text colour.
    Controls::BitmapWrapper& picture = const_cast<ProjectImage&>(image).get_thumbnail();
    if (picture.is_initialized())
    {
        Controls::BitmapWrapper tile({TILE, TILE}, 1);
        Zelk::ReleaseGuard tile_guard(tile);
        Controls::Utils::fill_rect(tile.get_context(), {0, 0, TILE, TILE},
                                   Controls::Utils::blend_system_colors(0, 1000, 10));
        const auto& pixels = picture.get_bitmap();
        const double pw = pixels.get_width();
        const double ph = pixels.get_height();
        if (pw > 0 && ph > 0)
        {
            const double side = std::ceil(TILE / (std::max(pw, ph) / std::min(pw, ph)));
            const double offset = std::floor((TILE - side) / 2);
            const Zelk::Graphics::Rect target = pw > ph ? Zelk::Graphics::Rect{0, offset, TILE, offset + side}
                                                        : Zelk::Graphics::Rect{offset, 0, offset + side, TILE};
            picture.stretch_draw(tile.get_context(), target, {0, 0, pw, ph});
        }
        Controls::Utils::fade_bitmap_border(tile.get_bitmap(), Controls::Utils::get_system_color(1000), 1,
                                            TILE_BORDER_FADE);
        tile.draw(canvas, {TILE_OFFSET, TILE_OFFSET, TILE_OFFSET + TILE, TILE_OFFSET + TILE}, {0, 0});
        tile_guard.release();
    }

    // The name line and the usage note, right-aligned after it, spaced by the size of the list's font.
    const double size = Controls::FontInfo::from_font(font).size;
    const double top = std::floor((height - std::floor(size)) / 2);
    const std::wstring name =
        Zelk::Strings::format(L" %ls - %u x %u, %ls", image.get_display_name().c_str(), image.get_width(),
                              image.get_height(), format_byte_size(image.get_file_size()).c_str());
    std::vector<std::wstring> background_users;
    m_project->get_artboards_using_image(image.get_image_id(), background_users);
    const bool other_users = !users(m_control_users, image).empty() || !users(m_preset_users, image).empty();
    const std::wstring usage = image_usage_text(background_users, other_users);
    const Controls::RGBColor usage_color =
        background_users.empty() && !other_users ? Controls::Utils::blend_colors(text, background, 50) : text;
    const double area_left = TILE + size;
    const double area_right = width - size;
    const std::uint32_t measure_flags = Controls::TF_SINGLE_LINE | Controls::TF_NO_PREFIX;
    const std::uint32_t draw_flags = measure_flags | Controls::TF_END_ELLIPSIS;
    const Zelk::Graphics::Rect name_size =
        Controls::Utils::measure_text(&canvas, name, {area_left, top, area_right, height}, *font, measure_flags);
    const double name_end = std::min<double>(area_right, static_cast<double>(name_size.right));
    const Zelk::Graphics::Rect usage_size =
        Controls::Utils::measure_text(&canvas, usage, {area_left, top, name_end, height}, *font, measure_flags);
    const double usage_width = static_cast<double>(usage_size.right) - static_cast<double>(usage_size.left);
    double usage_left = area_right - usage_width;
    double name_right = name_end;
    if (usage_left < name_end)
    {
        usage_left = std::max(area_left, usage_left);
        name_right = usage_left;
    }
    Controls::Utils::draw_text(canvas, usage, {usage_left, top, area_right, height}, *font, usage_color, draw_flags);
    Controls::Utils::draw_text(canvas, name, {area_left, top, name_right, height}, *font, text, draw_flags);
    composed.draw(context, rect_of(rect), {0, 0});
    composed_guard.release();
    // Where the note was drawn, for the tooltip.
    item->usage_rect = {rect.left + usage_left, rect.top + top, rect.left + area_right, rect.top + height};
}

std::wstring ImportedImagesForm::get_usage_tooltip(const Zelk::NativePoint& point) const
{
    const int index = m_list_box->model().get_item_at(point.y);
    if (index < 0 || index >= m_list_box->get_item_count())
        return L"";
    const auto* item = static_cast<const ImageItem*>(m_list_box->model().get_item_data(index));
    std::vector<std::wstring> background_users;
    m_project->get_artboards_using_image(item->image->get_image_id(), background_users);
    const std::wstring text = image_usage_tooltip(background_users, users(m_control_users, *item->image),
                                                  users(m_preset_users, *item->image));
    const Controls::ControlRect& area = item->usage_rect;
    if (text.empty() || point.x < area.left || point.x >= area.right || point.y < area.top || point.y >= area.bottom)
        return L"";
    return text;
}

void ImportedImagesForm::on_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    Zelk::NativePoint at = arguments.point;
    if (at.x == -1 && at.y == -1)
    {
        const Controls::ControlRect bounds = m_list_box->get_client_bounds();
        at = m_list_box->client_to_screen({std::floor(bounds.width() / 2), std::floor(bounds.height() / 2)});
    }
    const std::size_t selected = m_list_box->model().get_marked_indices().size();
    Controls::PopupMenu menu;
    Controls::MenuItem* chosen = nullptr;
    try
    {
        menu.add_item(L"Delete...", 1)->set_enabled(selected >= 1);
        menu.add_item(L"Rename...", 2)->set_enabled(selected == 1);
        chosen = menu.popup(at.x, at.y);
    }
    catch (...)
    {
        menu.release();
        throw;
    }
    const std::uint32_t identifier = chosen != nullptr ? chosen->get_identifier() : 0;
    menu.release();
    if (identifier == 1)
        delete_selected_images();
    else if (identifier == 2)
        rename_selected_image();
}

void ImportedImagesForm::on_drag_start(Controls::DragStartQueryEventArgs& arguments)
{
    arguments.allowed = !m_list_box->model().get_marked_indices().empty();
}

void ImportedImagesForm::on_drag_over(Controls::DragOverQueryEventArgs& arguments)
{
    const Controls::ControlRect client = m_list_box->get_client_bounds();
    const bool own = arguments.source == m_list_box || arguments.source == arguments.sender;
    const bool inside = arguments.point.x >= 0 && arguments.point.y >= 0 && arguments.point.x < client.width() &&
                        arguments.point.y < client.height();
    arguments.effect = own && inside ? 1 : 0;
    m_list_box->model().set_drop_highlight(own && inside && m_list_box->model().is_reorder_drop());
}

void ImportedImagesForm::on_drop(const Controls::DropEventArgs&)
{
    std::vector<int> order;
    m_list_box->model().get_drop_order(order);
    // A drop without a place keeps the order.
    if (order.empty())
        return;
    const std::vector<std::uint32_t> permutation(order.begin(), order.end());
    m_list_box->begin_update();
    try
    {
        m_project->reorder_images(permutation);
        m_list_box->model().apply_order(order);
    }
    catch (...)
    {
        m_list_box->end_update();
        throw;
    }
    m_list_box->end_update();
}

void ImportedImagesForm::on_edit_key(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key == KEY_RETURN)
    {
        commit_rename();
        arguments.event.set_handled();
        end_rename();
    }
    else if (arguments.event.key == KEY_ESCAPE)
    {
        arguments.event.set_handled();
        end_rename();
    }
}

void ImportedImagesForm::on_edit_focus(const Controls::FocusEventArgs& arguments)
{
    if (m_handling_edit_key || arguments.event.focused || !m_rename_edit->is_visible())
        return;
    commit_rename();
    end_rename();
}

} // namespace PVN
