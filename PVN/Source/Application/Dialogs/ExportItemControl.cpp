#include "Application/Dialogs/ExportItemControl.h"

#include "Application/Dialogs/ExportRowRules.h"
#include "Application/Dialogs/FormatOptionsRequest.h"
#include "Application/Documents/Export/ExportItem.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/UserInterfaceHelpers.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/MessageEvents.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"

#include <algorithm>

namespace PVN
{

namespace
{

constexpr double FILE_NAME_LEFT = 93;
constexpr double SIZE_FROM_RIGHT = 279;
constexpr double PROGRESS_FROM_RIGHT = 42;
constexpr double ICON_FROM_RIGHT = 190;
constexpr double ICON_TOP = 14;
constexpr double ICON_SIZE = 20;
constexpr std::uint32_t TOP_RIGHT = Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT;
constexpr std::uint32_t TEXT_FLAGS =
    Controls::TF_END_ELLIPSIS | Controls::TF_NO_PREFIX | Controls::TF_SINGLE_LINE | Controls::TF_VCENTER;
constexpr std::int32_t PFM_ENTRY = 3;

// The formats in the order of the choice; the entry plus one is the format's index.
const wchar_t* const FORMAT_ENTRIES[] = {L"PNG", L"JPEG", L"OpenEXR", L"PFM", L"BMP", L"TIFF", L"TGA"};

Zelk::Graphics::Rect rect_of(double left, double top, double right, double bottom)
{
    return {left, top, right, bottom};
}

Controls::ControlRect control_rect(const Zelk::Graphics::Rect& rect)
{
    return {static_cast<double>(rect.left), static_cast<double>(rect.top), static_cast<double>(rect.right),
            static_cast<double>(rect.bottom)};
}

bool contains(const Zelk::Graphics::Rect& rect, double x, double y)
{
    return x >= static_cast<double>(rect.left) && x < static_cast<double>(rect.right) &&
           y >= static_cast<double>(rect.top) && y < static_cast<double>(rect.bottom);
}

// A mark of 20 by 20 points from the resources at the scale (the "@2x" file when there is one).
} // namespace

ExportItemControl::ExportItemControl(Controls::Control* parent, std::uint32_t tab_index, ExportItem* item)
    : Controls::CustomDrawControl(parent, 0), m_item(item)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(Controls::CAPTURE_LEFT | Controls::CAPTURE_RIGHT | Controls::CAPTURE_OTHER);
        m_alpha_warning = m_item->loses_alpha();
        m_hdr_warning = m_item->loses_hdr();

        m_check = new Controls::CheckBox(this);
        m_check->set_focus_order(tab_index);
        m_check->set_checked(m_item->is_checked());
        m_check->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ExportItemControl::on_check_clicked));
        m_check->set_visible(true);

        m_info_button = new Controls::PushButton(this, false);
        m_info_button->set_text(L"Info...");
        m_info_button->set_focus_order(tab_index + 1);
        m_info_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ExportItemControl::on_info_clicked));
        m_info_button->set_anchors(TOP_RIGHT);
        m_info_button->set_visible(false);

        m_combo = new Controls::ComboBox(this, 1, 0);
        m_combo->set_focus_order(tab_index + 2);
        m_combo->set_anchors(TOP_RIGHT);
        for (const wchar_t* entry : FORMAT_ENTRIES)
            m_combo->add_item(entry);
        const std::int32_t entry =
            PVNCommon::FileFormatOptions::get_format_index(m_item->get_file_format_options().get_default_format()) - 1;
        // Selecting raises the change, which finds the format unchanged.
        m_combo->change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ExportItemControl::on_format_changed));
        m_combo->set_selected_index(entry);
        m_combo->set_visible(true);

        m_options_button = new Controls::PushButton(this, false);
        m_options_button->set_text(L"...");
        m_options_button->set_focus_order(tab_index + 3);
        m_options_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ExportItemControl::on_options_clicked));
        m_options_button->set_anchors(TOP_RIGHT);
        m_options_button->set_enabled(entry != PFM_ENTRY);
        m_options_button->set_visible(true);

        // The item's own options answer their requests with the format's form over this row's window (a
        // dialog's parent is a window, never the panel that holds the rows).
        Controls::Control* owner = get_form() != nullptr ? static_cast<Controls::Control*>(get_form()) : get_parent();
        bind_format_options_forms(m_item->get_file_format_options(), [owner] { return owner; });
        m_item->on_changed.subscribe(Zelk::Events::make_invoke_adapter(this, &ExportItemControl::on_item_changed));
        load_warning_icons();
        layout(get_bounds());
    });
}

ExportItemControl::~ExportItemControl()
{
    prepare_destruction();
}

void ExportItemControl::delete_row_handlers()
{
    m_check_changed.delete_handler();
    m_info_requested.delete_handler();
    m_warning_clicked.delete_handler();
}

void ExportItemControl::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { drop_thumbnail(); });
    for (Controls::BitmapWrapper* bitmap : {&m_alpha_composition, &m_hdr_composition})
        deferred.run([&] { bitmap->release(); });
    delete_row_handlers();
    if (m_item != nullptr)
    {
        m_item->on_changed.subscribe(nullptr);
        unbind_format_options_forms(m_item->get_file_format_options());
    }
    deferred.run([&] { Controls::CustomDrawControl::release(); });
    deferred.raise_if_any();
}

void ExportItemControl::dispose()
{
    delete_row_handlers();
    Controls::CustomDrawControl::dispose();
}

double ExportItemControl::right_edge() const
{
    return get_client_bounds().right;
}

void ExportItemControl::layout(const Controls::ControlRect& rect)
{
    set_bounds(rect);
    const double right = right_edge();
    m_check->set_bounds({11, 18, 26, 33});
    m_info_button->set_bounds({right - 342, 14, right - 284, 35});
    m_combo->set_bounds({right - 160, 14, right - 78, 36});
    m_options_button->set_bounds({right - 73, 14, right - 49, 35});
    m_frame_rect = rect_of(35, 2, 83, 50);
    m_image_rect = m_frame_rect;
}

bool ExportItemControl::is_checked() const
{
    return m_check->is_checked();
}

void ExportItemControl::drop_thumbnail()
{
    if (!m_thumbnail)
        return;
    std::unique_ptr<Controls::BitmapWrapper> thumbnail = std::move(m_thumbnail);
    thumbnail->release();
}

void ExportItemControl::set_checked(bool checked)
{
    m_check->set_checked(checked);
    invalidate();
}

void ExportItemControl::set_info_visible(bool visible)
{
    if (visible == m_info_visible)
        return;
    m_info_visible = visible;
    m_info_button->set_visible(visible);
}

void ExportItemControl::set_alpha_warning(bool warning)
{
    if (warning == m_alpha_warning)
        return;
    m_alpha_warning = warning;
    invalidate();
}

void ExportItemControl::set_hdr_warning(bool warning)
{
    if (warning == m_hdr_warning)
        return;
    m_hdr_warning = warning;
    invalidate();
}

void ExportItemControl::invalidate_file_name()
{
    invalidate_rect({FILE_NAME_LEFT, 0, m_info_button->get_bounds().left - 10, get_bounds().height()});
}

void ExportItemControl::set_image_sizes(std::int32_t width, std::int32_t height, std::int32_t preview_width,
                                        std::int32_t preview_height)
{
    const std::wstring text = Zelk::Strings::format(L"%dx%d", width, height);
    const double right = right_edge();
    if (text != m_size_text)
    {
        m_size_text = text;
        invalidate_rect({right - SIZE_FROM_RIGHT, 0, right - 179, get_bounds().height()});
    }
    // A preview under 16 pixels on a side gives no picture: the thumbnail stays as it was.
    const std::optional<ExportThumbnailFit> fit = fit_export_thumbnail(preview_width, preview_height);
    if (!fit)
        return;
    drop_thumbnail();
    m_thumbnail = std::make_unique<Controls::BitmapWrapper>();
    m_thumbnail->create({static_cast<double>(fit->bitmap_width), static_cast<double>(fit->bitmap_height)}, 1);
    Controls::BitmapWrapper::PixelBitmap& pixels = m_thumbnail->get_bitmap();
    for (int y = 0; y < pixels.get_height(); ++y)
    {
        std::uint8_t* row = pixels.get_row_data(y);
        for (int x = 0; x < pixels.get_width(); ++x)
        {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 192;
            row[x * 4 + 3] = 0;
        }
    }
    m_image_rect = rect_of(35 + fit->left, 2 + fit->top, 35 + fit->left + fit->width, 2 + fit->top + fit->height);
    invalidate_rect(control_rect(m_frame_rect));
}

void ExportItemControl::set_progress(std::int32_t percent)
{
    const std::wstring text = export_progress_text(percent);
    if (text == m_progress_text)
        return;
    m_progress_text = text;
    const double right = right_edge();
    invalidate_rect({right - PROGRESS_FROM_RIGHT, 0, right + 58, get_bounds().height()});
}

void ExportItemControl::update_thumbnail(Controls::FilterPreview& preview)
{
    if (!m_thumbnail)
        return;
    preview.draw_channel_thumbnail(*m_thumbnail, m_item->get_channel());
    invalidate_rect(control_rect(m_frame_rect));
}

void ExportItemControl::raise(Controls::ControlEvent& event)
{
    Controls::ControlNotificationEventArgs arguments(this);
    event.raise(arguments);
}

void ExportItemControl::on_check_clicked(const Controls::ControlNotificationEventArgs&)
{
    const bool checked = m_check->is_checked();
    if (checked == m_item->is_checked())
        return;
    m_item->set_checked(checked);
    raise(m_check_changed);
    invalidate();
}

void ExportItemControl::on_info_clicked(const Controls::ControlNotificationEventArgs&)
{
    raise(m_info_requested);
}

void ExportItemControl::update_warnings()
{
    set_alpha_warning(m_item->loses_alpha());
    set_hdr_warning(m_item->loses_hdr());
}

void ExportItemControl::on_format_changed(const Controls::ControlNotificationEventArgs&)
{
    // No choice (-1) names no format: the format list refuses index 0.
    const std::int32_t entry = m_combo->get_selected_index();
    PVNCommon::FileFormatOptions& options = m_item->get_file_format_options();
    const std::wstring& name = PVNCommon::FileFormatOptions::get_format_name(entry + 1);
    if (name == options.get_default_format())
        return;
    options.set_default_format(name);
    m_options_button->set_enabled(entry != PFM_ENTRY);
    invalidate_rect({FILE_NAME_LEFT, 0, right_edge() - 289, get_bounds().height()});
    update_warnings();
}

void ExportItemControl::on_options_clicked(const Controls::ControlNotificationEventArgs&)
{
    PVNCommon::FileFormatOptions& options = m_item->get_file_format_options();
    if (options.request_changes(options.get_default_format()))
        update_warnings();
}

void ExportItemControl::on_item_changed(const Zelk::Events::BaseEventArgs&)
{
    invalidate_file_name();
}

void ExportItemControl::on_mouse_up(Controls::MouseEvent& event)
{
    const double x = event.point.x;
    const double y = event.point.y;
    const double right = right_edge();
    if (contains(m_frame_rect, x, y))
    {
        m_check->set_checked(!m_check->is_checked());
        Controls::ControlNotificationEventArgs arguments(m_check);
        on_check_clicked(arguments);
    }
    else if (contains(
                 rect_of(right - ICON_FROM_RIGHT, ICON_TOP, right - ICON_FROM_RIGHT + ICON_SIZE, ICON_TOP + ICON_SIZE),
                 x, y))
        raise(m_warning_clicked);
    Controls::CustomDrawControl::on_mouse_up(event);
}

void ExportItemControl::on_scale_changed(double scale_x, double scale_y)
{
    Controls::CustomDrawControl::on_scale_changed(scale_x, scale_y);
    refresh_layout();
}

void ExportItemControl::refresh_layout()
{
    load_warning_icons();
    layout(get_bounds());
}

void ExportItemControl::load_warning_icons()
{
    const Controls::Form* form = get_form();
    const unsigned scale = form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1;
    const auto load = [&](std::unique_ptr<Controls::MaskedBitmap>& icon, Controls::BitmapWrapper& composition,
                          const wchar_t* name, const wchar_t* error) {
        load_checked_image(icon, ServicesHost::get().get_resource_path(name), static_cast<int>(ICON_SIZE),
                           static_cast<int>(ICON_SIZE), static_cast<int>(scale), error);
        composition.create({ICON_SIZE, ICON_SIZE}, static_cast<unsigned>(icon->get_display_scale()));
    };
    load(m_alpha_icon, m_alpha_composition, L"Triangle.png", L"Invalid dimensions for alpha warning bitmap.");
    load(m_hdr_icon, m_hdr_composition, L"Info.png", L"Invalid dimensions for HDR warning bitmap.");
}

bool ExportItemControl::on_render(Zelk::GraphicsContext& context, const Controls::Region&)
{
    const double width = get_bounds().width();
    const double height = get_bounds().height();
    const double right = right_edge();
    const Controls::RGBColor background = Controls::Utils::get_system_color(m_background_color);
    Controls::Utils::fill_rect(context, rect_of(0, 0, width, height), background);
    const Zelk::Graphics::Rect& framed = m_thumbnail ? m_image_rect : m_frame_rect;
    if (m_thumbnail)
    {
        const Controls::BitmapWrapper::PixelBitmap& pixels = m_thumbnail->get_bitmap();
        m_thumbnail->stretch_draw(context, m_image_rect, rect_of(0, 0, pixels.get_width(), pixels.get_height()));
    }
    else
        Controls::Utils::fill_rect(context, m_frame_rect, Controls::RGBColor{192, 192, 192});
    const Controls::RGBColor frame = Controls::Utils::blend_system_colors(0, 1000, 30);
    Controls::Utils::frame_rect(context, framed, frame);

    const Controls::RGBColor text = Controls::Utils::get_system_color(m_item->is_checked() ? 1000 : 1003);
    if (Zelk::NativeFont* font = get_effective_font())
    {
        Controls::Utils::draw_text(context, m_size_text, rect_of(right - SIZE_FROM_RIGHT, 0, right - 179, height),
                                   *font, text, TEXT_FLAGS);
        Controls::Utils::draw_text(context, m_item->get_file_name(),
                                   rect_of(FILE_NAME_LEFT, 0, m_info_button->get_bounds().left - 10, height), *font,
                                   text, TEXT_FLAGS);
        Controls::Utils::draw_text(context, m_progress_text,
                                   rect_of(right - PROGRESS_FROM_RIGHT, 0, right + 58, height), *font, text,
                                   TEXT_FLAGS);
    }
    const Controls::MaskedBitmap* icon = nullptr;
    Controls::BitmapWrapper* composition = nullptr;
    if (m_alpha_warning && m_alpha_icon)
    {
        icon = m_alpha_icon.get();
        composition = &m_alpha_composition;
    }
    else if (m_hdr_warning && m_hdr_icon)
    {
        icon = m_hdr_icon.get();
        composition = &m_hdr_composition;
    }
    if (icon != nullptr && composition->is_initialized())
    {
        // The icon is blended at full size over the background in its own bitmap, which is then drawn.
        Controls::Utils::fill_rect(composition->get_context(), rect_of(0, 0, ICON_SIZE, ICON_SIZE), background);
        Controls::Utils::draw_masked_bitmap(*composition, {0, 0}, *icon, 0);
        composition->draw(
            context,
            rect_of(right - ICON_FROM_RIGHT, ICON_TOP, right - ICON_FROM_RIGHT + ICON_SIZE, ICON_TOP + ICON_SIZE),
            {0, 0});
    }
    // The row is drawn whole here: the draw event goes no further.
    return false;
}

} // namespace PVN
