#include "Application/Dialogs/ArtboardPropertiesForm.h"

#include "Application/Dialogs/ArtboardRules.h"
#include "Application/Dialogs/ColorPickerForm.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/FileProcessingForm.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/ProjectImage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Preferences.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Controls/FileDialogs.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/TabHeader.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace PVN
{

namespace
{

constexpr std::int32_t RETURN_KEY = 13;
constexpr double PAGE_TOP = 22;
constexpr double TABS_TOP = 44;
constexpr double SEPARATOR_TOP = ArtboardPropertiesForm::HEIGHT - 46;
const wchar_t* const FILE_TYPES =
    L"BMP 24 or 32 bit|.bmp;.dib|JPEG|.jpg;.jpeg;.jpe|TIFF|.tif;.tiff|TGA|.tga|PNG|.png|OpenEXR|.exr|PFM|.pfm";
const wchar_t* const NO_IMAGES = L"No imported images";

bool choose_files(Controls::Control* owner, std::vector<std::wstring>& paths)
{
    Controls::OpenDialog dialog(owner);
    Zelk::ReleaseGuard guard(dialog);
    dialog.set_filter(FILE_TYPES);
    dialog.set_filter_index(1);
    dialog.set_multiple_selection(true);
    const bool chosen = dialog.run();
    if (chosen)
        paths = dialog.get_paths();
    guard.release();
    return chosen && !paths.empty();
}

std::wstring image_item(const std::wstring& name, std::uint32_t width, std::uint32_t height)
{
    return Zelk::Strings::format(L"%ls - %u x %u px", name.c_str(), width, height);
}

template <class T>
T* placed(T* control, const Controls::ControlRect& bounds, std::uint32_t focus_order = 0)
{
    control->set_bounds(bounds);
    if (focus_order != 0)
        control->set_focus_order(focus_order);
    control->set_visible(true);
    return control;
}

Controls::Label* add_label(Controls::Panel& page, const wchar_t* text, const Controls::ControlRect& bounds)
{
    auto* label = placed(new Controls::Label(&page), bounds);
    label->set_text(text);
    return label;
}

Controls::NumericEdit* add_side_field(Controls::Panel& page, double left, double top, std::uint32_t focus_order)
{
    auto* field = placed(new Controls::NumericEdit(&page, Controls::NUMERIC_INTEGER), {left, top, left + 62, top + 21},
                         focus_order);
    field->set_integer_range(0, INT32_MAX);
    return field;
}

Controls::Panel* add_page(Controls::TabHeader& tabs, const wchar_t* caption)
{
    auto* page = new Controls::Panel(&tabs, Controls::PANEL_PLAIN);
    page->set_transparent(true);
    page->set_bounds({0, PAGE_TOP, ArtboardPropertiesForm::WIDTH, SEPARATOR_TOP - 10 - TABS_TOP});
    tabs.add_tab(caption, page, true);
    return page;
}

} // namespace

ArtboardPropertiesForm::ArtboardPropertiesForm(Controls::Control* parent, ServicesHost& services, XProject* project)
    : ModalForm(parent, WIDTH, HEIGHT, L"Artboard Properties"), m_services(services), m_project(project),
      m_file_chooser(&choose_files)
{
    if (project == nullptr)
        throw Zelk::ArgumentError(L"The artboard properties need a project.");
    m_import_manager = std::make_unique<ProjectImportManager>(project, &FileProcessingForm::make_window);
    try
    {
        m_import_manager->set_subscriber(
            Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_import_complete));
        build([this](Controls::Panel& panel) {
            Controls::EditOptions options;
            options.single_line = true;
            m_name = placed(new Controls::Edit(&panel, options), {16, 12, 316, 33}, 4);
            m_name->set_max_length(static_cast<std::uint32_t>(ArtboardRules::MAX_NAME_LENGTH));
            m_name->set_text(ArtboardRules::PLACEHOLDER);
            m_name->key_down_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_field_key));
            m_name->focus_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_name_focus));

            m_tabs = placed(new Controls::TabHeader(&panel), {0, TABS_TOP, WIDTH, SEPARATOR_TOP - 10}, 3);
            m_tabs->set_tab_offset(16);
            m_tabs->set_tab_spacing(16);
            m_source_page = add_page(*m_tabs, L"Background Source");
            m_settings_page = add_page(*m_tabs, L"Settings");
            build_source_page();
            build_settings_page();
            m_tabs->select_tab(m_source_page);

            add_separator(SEPARATOR_TOP);
            const double top = SEPARATOR_TOP + 12;
            const double cancel_left = WIDTH - 10 - DialogLayout::BUTTON_WIDTH;
            const double ok_left = cancel_left - DialogLayout::BUTTON_STEP;
            m_ok = add_button(L"OK", {ok_left, top, ok_left + DialogLayout::BUTTON_WIDTH, top + 24}, 1, 0,
                              [this] { on_ok(); });
            get_form().set_default_button(m_ok);
            add_button(L"Cancel", {cancel_left, top, cancel_left + DialogLayout::BUTTON_WIDTH, top + 24}, 2,
                       RESULT_CANCEL);
            auto* help = placed(new Controls::LinkLabel(&panel, Controls::LINK_UNDERLINE_ON_HOVER),
                                {16, top + 5, 16 + 160, top + 19});
            help->set_text(L"Help: Artboard Properties");
            help->set_auto_size(true);
            help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_help));
            get_form().m_after_show_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_after_show));
        });
    }
    catch (...)
    {
        m_import_manager->release();
        throw;
    }
}

ArtboardPropertiesForm::~ArtboardPropertiesForm()
{
    prepare_destruction();
}

void ArtboardPropertiesForm::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_import_manager->release(); });
    deferred.run([&] { ModalForm::release(); });
    deferred.raise_if_any();
}

void ArtboardPropertiesForm::build_source_page()
{
    Controls::Panel& page = *m_source_page;
    const auto radio = [&](const wchar_t* caption, double top, std::uint32_t focus_order) {
        auto* button = placed(new Controls::RadioButton(&page), {16, top, 136, top + 20}, focus_order);
        button->set_text(caption);
        button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_source_click));
        return button;
    };
    m_blank = radio(L"Blank Image:", 20, 10);
    m_width = add_side_field(page, 140, 20, 11);
    add_label(page, L"x", {206, 23, 216, 37});
    m_height = add_side_field(page, 218, 20, 12);
    add_label(page, L"px", {284, 23, 302, 37});
    add_label(page, L"Color", {310, 23, 346, 37});
    m_swatch = placed(new Controls::ColorControl(&page, true, false), {350, 21, 388, 40}, 13);
    m_swatch->set_highlight_level(0.5);
    m_swatch->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_swatch_click));
    for (Controls::NumericEdit* field : {m_width, m_height})
        field->key_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_field_key));

    m_imported = radio(L"Imported Image:", 56, 14);
    m_image_list = placed(new Controls::ComboBox(&page, 1, 0), {140, 55, 318, 77}, 15);
    m_import = placed(new Controls::PushButton(&page, false), {324, 54, 400, 78}, 16);
    m_import->set_text(L"Import...");
    m_import->click_event.set_handler(
        Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_import_click));
}

void ArtboardPropertiesForm::build_settings_page()
{
    Controls::Panel& page = *m_settings_page;
    m_dithering = placed(new Controls::CheckBox(&page), {16, 20, 400, 40}, 17);
    m_dithering->set_text(L"Use output dithering when saving images");
    m_gamma_box = placed(new Controls::CheckBox(&page), {16, 50, 340, 70}, 18);
    m_gamma_box->set_text(L"Enforce consistent gamma when loading and saving images:");
    // The field follows the caption as the font measures it.
    m_gamma_box->set_auto_size(true);
    const double gamma_left = m_gamma_box->get_bounds().right + 6;
    m_gamma =
        placed(new Controls::NumericEdit(&page, Controls::NUMERIC_REAL), {gamma_left, 49, gamma_left + 50, 70}, 19);
    m_gamma->set_real_range(0.1, 10.0);
    m_gamma->key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ArtboardPropertiesForm::on_field_key));
}

bool ArtboardPropertiesForm::execute(Artboard* artboard, bool create)
{
    if (artboard == nullptr)
        throw Zelk::ArgumentError(L"The artboard properties need an artboard.");
    get_form().center(true);
    m_create = create;
    m_artboard = artboard;
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    const PVNCommon::Preferences::Color& defaults = preferences.get_new_image_color();
    const double default_color[4] = {defaults.red, defaults.green, defaults.blue, defaults.alpha};
    const auto default_width =
        static_cast<std::int32_t>(std::min<std::uint32_t>(preferences.get_new_image_width(), INT32_MAX));
    const auto default_height =
        static_cast<std::int32_t>(std::min<std::uint32_t>(preferences.get_new_image_height(), INT32_MAX));
    if (create)
    {
        artboard->set_size(default_width, default_height);
        artboard->set_color(default_color);
    }
    m_ok->set_text(create ? L"Create" : L"Ok");
    get_form().set_text(create ? L"New Artboard" : L"Artboard Properties");

    m_name->set_text(artboard->get_name().empty() ? ArtboardRules::PLACEHOLDER : artboard->get_name());
    const ArtboardSettings& settings = artboard->get_settings();
    m_dithering->set_checked(settings.UseOutputDithering);
    m_gamma_box->set_checked(settings.EnforceConsistentGamma);
    m_gamma->set_real_value(std::clamp(settings.Gamma, 0.1, 10.0));
    fill_image_list();

    const bool blank = artboard->get_source() == Artboard::SOURCE_COLOR;
    m_blank->set_checked(blank);
    m_imported->set_checked(!blank);
    const double* color = blank ? artboard->get_color() : default_color;
    m_width->set_integer_value(std::max(blank ? artboard->get_width() : default_width, 0));
    m_height->set_integer_value(std::max(blank ? artboard->get_height() : default_height, 0));
    m_swatch->set_color(Controls::RealColor{color[0], color[1], color[2], color[3]});
    update_source_controls();
    get_form().center(true);
    if (show_modal() != RESULT_OK)
    {
        m_artboard = nullptr;
        return false;
    }
    write_result();
    return true;
}

void ArtboardPropertiesForm::fill_image_list()
{
    m_image_list->clear();
    const XProject::Images& images = m_project->get_images();
    if (images.empty())
    {
        m_image_list->add_item(NO_IMAGES);
        m_image_list->set_selected_index(0);
        return;
    }
    std::int32_t selected = 0;
    for (std::size_t index = 0; index < images.size(); ++index)
    {
        const ProjectImage& image = *images[index];
        m_image_list->add_item(image_item(image.get_display_name(), image.get_width(), image.get_height()));
        if (m_artboard->get_source() == Artboard::SOURCE_IMAGE && image.get_image_id() == m_artboard->get_image_id())
            selected = static_cast<std::int32_t>(index);
    }
    m_image_list->set_selected_index(selected);
}

void ArtboardPropertiesForm::update_source_controls()
{
    const bool blank = m_blank->is_checked();
    m_width->set_enabled(blank);
    m_height->set_enabled(blank);
    m_swatch->set_enabled(blank);
    m_image_list->set_enabled(!blank);
    m_import->set_enabled(!blank);
}

void ArtboardPropertiesForm::on_ok()
{
    std::vector<std::wstring> names;
    for (const auto& other : m_project->get_artboards())
        if (other.get() != m_artboard)
            names.push_back(other->get_name());
    // A new artboard is not in the project yet; its own name (from the constructor) counts as no other's.
    std::optional<ArtboardRules::Refusal> refusal =
        ArtboardRules::check_name(m_name->get_text(), m_artboard->get_name(), names);
    if (!refusal && m_blank->is_checked())
        refusal = ArtboardRules::check_size(m_width->get_text(), m_height->get_text());
    if (!refusal && m_imported->is_checked() && m_project->get_images().empty())
        refusal =
            ArtboardRules::Refusal{L"There are no images in the project. Use the Import button to import them.", false};
    if (refusal)
    {
        show_message_box_titled(get_form().get_handle(), refusal->message, get_form().get_text(), MESSAGE_BUTTONS_OK,
                                refusal->caution ? MESSAGE_ICON_CAUTION : MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                                MESSAGE_DEFAULT_FIRST);
        return;
    }
    close(RESULT_OK);
}

void ArtboardPropertiesForm::write_result()
{
    Artboard& artboard = *m_artboard;
    artboard.set_name(m_name->get_text());
    artboard.set_settings({m_dithering->is_checked(), m_gamma_box->is_checked(), m_gamma->get_real_value()});
    if (m_blank->is_checked())
    {
        // The sides were checked against the limit, so they fit 32 bits.
        const auto width = static_cast<std::int32_t>(*ArtboardRules::parse_side(m_width->get_text()));
        const auto height = static_cast<std::int32_t>(*ArtboardRules::parse_side(m_height->get_text()));
        const Controls::RealColor& picked = m_swatch->get_color();
        const double color[4] = {picked.red, picked.green, picked.blue, picked.alpha};
        artboard.set_color(color);
        artboard.set_size(width, height);
        PVNCommon::Preferences& preferences = m_services.get_preferences();
        preferences.begin_update();
        try
        {
            preferences.set_new_image_width(static_cast<std::uint32_t>(width));
            preferences.set_new_image_height(static_cast<std::uint32_t>(height));
            preferences.set_new_image_color({picked.red, picked.green, picked.blue, picked.alpha});
        }
        catch (...)
        {
            preferences.end_update();
            throw;
        }
        preferences.end_update();
    }
    else
    {
        const ProjectImage& image =
            m_project->get_image_at(static_cast<std::size_t>(std::max(m_image_list->get_selected_index(), 0)));
        artboard.set_size(static_cast<std::int32_t>(image.get_width()), static_cast<std::int32_t>(image.get_height()));
        artboard.set_image(image.get_image_id());
    }
    artboard.update_placeholders();
}

void ArtboardPropertiesForm::on_import_click(const Controls::ControlNotificationEventArgs&)
{
    import_images();
}

void ArtboardPropertiesForm::import_images()
{
    std::vector<std::wstring> paths;
    if (!m_file_chooser || !m_file_chooser(&get_form(), paths))
        return;
    get_form().set_enabled(false);
    try
    {
        m_import_manager->import_images(paths, &get_form());
    }
    catch (...)
    {
        get_form().set_enabled(true);
        throw;
    }
}

void ArtboardPropertiesForm::on_import_complete(const ProjectImportManager::ImportImagesCompleteEventArgs& arguments)
{
    // The form is enabled again once the list holds the imported images, also when reporting them fails.
    try
    {
        show_import_results(arguments);
    }
    catch (...)
    {
        get_form().set_enabled(true);
        throw;
    }
    get_form().set_enabled(true);
}

void ArtboardPropertiesForm::show_import_results(const ProjectImportManager::ImportImagesCompleteEventArgs& arguments)
{
    std::vector<ArtboardRules::ImportResult> results;
    for (const ProjectImportManager::ImportRecord& record : arguments.results)
        results.push_back(
            {record.m_path, record.m_standard_image_name, record.m_status, record.m_is_duplicate, record.m_error});
    const std::wstring report = ArtboardRules::make_import_report(results);
    if (!report.empty())
        show_message_box_titled(get_form().get_handle(), report, L"Import Results", MESSAGE_BUTTONS_OK,
                                MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    for (const ProjectImportManager::ImportRecord& record : arguments.results)
    {
        if (record.m_status != ProjectImportManager::ImportRecord::IMPORTED || record.m_is_duplicate)
            continue;
        if (m_image_list->get_count() > 0 && m_image_list->get_item_text(0) == NO_IMAGES)
            m_image_list->remove_item(0);
        m_image_list->add_item(image_item(Zelk::IO::get_file_name(record.m_path),
                                          static_cast<std::uint32_t>(std::max(record.m_width, 0)),
                                          static_cast<std::uint32_t>(std::max(record.m_height, 0))));
        m_image_list->set_selected_index(m_image_list->get_count() - 1);
    }
}

void ArtboardPropertiesForm::on_field_key(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key != RETURN_KEY)
        return;
    // Return reaches the default button (a number field has ended its input before).
    arguments.event.set_handled();
    arguments.event.propagate = false;
    on_ok();
}

void ArtboardPropertiesForm::on_name_focus(const Controls::FocusEventArgs& arguments)
{
    const std::wstring trimmed = Zelk::Strings::trim(m_name->get_text());
    if (arguments.event.focused)
    {
        if (trimmed == ArtboardRules::PLACEHOLDER)
            m_name->set_text(L"");
    }
    else if (trimmed.empty() || trimmed == ArtboardRules::PLACEHOLDER)
        m_name->set_text(ArtboardRules::PLACEHOLDER);
}

void ArtboardPropertiesForm::on_source_click(const Controls::ControlNotificationEventArgs& arguments)
{
    // The layer leaves the other button of the pair alone.
    m_blank->set_checked(arguments.sender == m_blank);
    m_imported->set_checked(arguments.sender == m_imported);
    update_source_controls();
}

void ArtboardPropertiesForm::on_swatch_click(const Controls::ControlNotificationEventArgs&)
{
    ColorPickerForm picker(&get_form(), true, false);
    Zelk::ReleaseGuard guard(picker);
    const Controls::ControlRect bounds = m_swatch->get_bounds();
    const Zelk::NativePoint corner = m_swatch->get_parent()->client_to_screen({bounds.right + 16, bounds.top});
    const Controls::ControlRect frame = picker.get_form().get_bounds();
    picker.get_form().set_bounds({corner.x, corner.y, corner.x + frame.width(), corner.y + frame.height()});
    const Controls::RealColor remembered = m_swatch->get_color();
    if (!picker.execute(*m_swatch))
        m_swatch->set_color(remembered);
    guard.release();
}

void ArtboardPropertiesForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_services.get_help_manager().show_help(&get_form(), HELP_TOPIC, L"", L"");
}

void ArtboardPropertiesForm::on_after_show(const Controls::ShowEventArgs&)
{
    m_name->set_focus();
}

} // namespace PVN
