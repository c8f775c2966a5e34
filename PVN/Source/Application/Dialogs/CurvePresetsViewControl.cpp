#include "Application/Dialogs/CurvePresetsViewControl.h"

#include "Application/Documents/Rendering/CurvePresetsRenderer.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"

#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

namespace
{

// The list's rows are a little taller than the combo box's default.
constexpr double ITEM_HEIGHT = 15.0;
// How far the thumbnail's border and the placeholder lean toward the text colour.
constexpr double TEXT_TINT = 0.3;
constexpr std::uint32_t BACKGROUND_COLOR = 0;
constexpr std::uint32_t TEXT_COLOR = 1000;
constexpr std::uint32_t SELECTED_TEXT_COLOR = 1001;
constexpr std::uint32_t SELECTION_COLOR = 4;
// A selected entry of an unfocused list: the window colour a fifth of the way to the selection colour.
constexpr double UNFOCUSED_SELECTION_PERCENT = 20.0;
// The caption is shortened with "..." when it does not fit.
constexpr std::uint32_t CAPTION_FLAGS = Controls::TF_NO_PREFIX | Controls::TF_END_ELLIPSIS;
// Space between the thumbnail and the caption, before the font's own quarter is taken off.
constexpr double CAPTION_GAP = 4.0;

Zelk::Graphics::Rect rect_of(const Controls::ControlRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

CurvePresetsViewControl::CurvePresetsViewControl(Controls::Control* parent, CurvePresetsRenderer* renderer)
    : Controls::ComboBox(parent, 1, 1), m_renderer(renderer)
{
    construct_or_release([&] {
        set_item_height(ITEM_HEIGHT);
        change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &CurvePresetsViewControl::on_combo_selection_change));
        draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CurvePresetsViewControl::on_draw_item));
        m_renderer->attach_control(this);
    });
}

CurvePresetsViewControl::~CurvePresetsViewControl()
{
    prepare_destruction();
}

void CurvePresetsViewControl::detach()
{
    if (m_renderer != nullptr)
        m_renderer->detach_control(this);
    m_renderer = nullptr;
}

void CurvePresetsViewControl::release()
{
    m_change_event.delete_handler();
    detach();
    Controls::ComboBox::release();
}

void CurvePresetsViewControl::dispose()
{
    m_change_event.delete_handler();
    detach();
    Controls::ComboBox::dispose();
}

void CurvePresetsViewControl::add_preset(const std::wstring& caption, const std::wstring& key)
{
    if (m_renderer != nullptr)
        m_renderer->request_thumbnail(key);
    m_items.emplace_back(caption, key);
    add_item(caption);
    show_thumbnail(static_cast<std::uint32_t>(m_items.size() - 1));
}

void CurvePresetsViewControl::set_selected_index(std::int32_t index)
{
    if (index < -1 || index >= get_count())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid index %i for control %ls.", index, Zelk::describe_object(this).c_str()));
    if (index == m_selected_index)
        return;
    m_selected_index = index;
    // The list's own change notification is this view's; it must not raise the event a second time.
    const bool suppressed = change_event.is_suppressed();
    change_event.set_suppressed(true);
    try
    {
        Controls::ComboBox::set_selected_index(index);
    }
    catch (...)
    {
        change_event.set_suppressed(suppressed);
        throw;
    }
    change_event.set_suppressed(suppressed);
    raise_change();
}

std::wstring CurvePresetsViewControl::describe_view() const
{
    return Zelk::describe_object(this);
}

void CurvePresetsViewControl::on_thumbnail_ready(const std::wstring& key)
{
    // Every entry of the preset gets its picture; only a change of the selected one is worth a redraw.
    for (std::size_t index = 0; index < m_items.size(); ++index)
        if (m_items[index].second == key)
            show_thumbnail(static_cast<std::uint32_t>(index));
    if (m_selected_index >= 0 && static_cast<std::size_t>(m_selected_index) < m_items.size() &&
        m_items[static_cast<std::size_t>(m_selected_index)].second == key)
        invalidate();
}

void CurvePresetsViewControl::on_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index < 0 || static_cast<std::size_t>(arguments.index) >= m_items.size())
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, BACKGROUND_COLOR);
        return;
    }
    Controls::RGBColor text = Controls::Utils::get_system_color(TEXT_COLOR);
    Controls::RGBColor background = Controls::Utils::get_system_color(BACKGROUND_COLOR);
    if (arguments.selected && is_focused())
    {
        text = Controls::Utils::get_system_color(SELECTED_TEXT_COLOR);
        background = Controls::Utils::get_system_color(SELECTION_COLOR);
    }
    else if (arguments.selected)
        background =
            Controls::Utils::blend_system_colors(BACKGROUND_COLOR, SELECTION_COLOR, UNFOCUSED_SELECTION_PERCENT);
    const Controls::ControlRect& item = arguments.item_rect;
    Controls::Utils::fill_rect(context, rect_of(item), background);

    // The thumbnail's square is the entry's height; the second state flag insets it by a pixel on every side.
    double side = item.height();
    double margin = 0.0;
    if (arguments.second_flag)
    {
        side -= 2.0;
        margin = 1.0;
    }
    const Zelk::Graphics::Rect square{item.left + 2.0 * margin, item.top + margin, item.left + 2.0 * margin + side,
                                      item.top + margin + side};
    const auto& [caption, key] = m_items[static_cast<std::size_t>(arguments.index)];
    draw_thumbnail(context, key, square, Controls::Utils::get_system_color(TEXT_COLOR));

    Zelk::NativeFont& font = Controls::font_or_default(*this, m_fallback_font);
    const double font_size = Controls::FontInfo::from_font(&font).size;
    const Zelk::Graphics::Rect caption_rect{item.left + side + 2.0 * margin + CAPTION_GAP - font_size / 4.0,
                                            item.top + (item.height() - font_size) / 2.0, item.right, item.bottom};
    Controls::Utils::draw_text(context, L" " + caption, caption_rect, font, text, CAPTION_FLAGS);
}

void CurvePresetsViewControl::draw_thumbnail(Zelk::GraphicsContext& context, const std::wstring& key,
                                             const Zelk::Graphics::Rect& square, const Controls::RGBColor& text) const
{
    PVNLib::CurvePresetsCache* cache = m_renderer != nullptr ? &m_renderer->get_cache() : nullptr;
    if (cache == nullptr || !cache->has_bitmap(key))
    {
        Controls::Utils::fill_rect(context, square,
                                   Controls::Utils::blend_colors(Controls::Utils::get_system_color(BACKGROUND_COLOR),
                                                                 text, TEXT_TINT * 100.0));
        return;
    }
    const Zelk::Graphics::BitmapRGB_U8& thumbnail = cache->get_bitmap(key);
    Zelk::Graphics::BitmapRGBA_U8 pixels(thumbnail.get_width(), thumbnail.get_height());
    for (int y = 0; y < thumbnail.get_height(); ++y)
    {
        const std::uint8_t* in = thumbnail.get_row_data(y);
        std::uint8_t* out = pixels.get_row_data(y);
        for (int x = 0; x < thumbnail.get_width(); ++x)
        {
            out[4 * x] = in[3 * x];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x + 2];
            out[4 * x + 3] = 255;
        }
    }
    Controls::BitmapWrapper source(pixels);
    Zelk::ReleaseGuard source_guard(source);
    const double side = double(square.right - square.left);
    Controls::BitmapWrapper scaled(Zelk::NativeSize{side, side}, 1);
    Zelk::ReleaseGuard scaled_guard(scaled);
    source.stretch_draw(scaled.get_context(), {0, 0, side, side},
                        {0, 0, double(thumbnail.get_width()), double(thumbnail.get_height())});
    // The border is faded after the scaling, so that it is one pixel wide at any entry height.
    Controls::Utils::fade_bitmap_border(scaled.get_bitmap(), text, 1, TEXT_TINT);
    scaled.draw(context, square, {0, 0});
    scaled_guard.release();
    source_guard.release();
}

void CurvePresetsViewControl::on_combo_selection_change(const Controls::ControlNotificationEventArgs&)
{
    m_selected_index = Controls::ComboBox::get_selected_index();
    raise_change();
}

void CurvePresetsViewControl::raise_change()
{
    invalidate();
    Controls::ControlNotificationEventArgs arguments(this);
    m_change_event.raise(arguments);
}

void CurvePresetsViewControl::show_thumbnail(std::uint32_t index)
{
    const int side = CurvePresetsRenderer::THUMBNAIL_SIZE;
    Zelk::Graphics::BitmapRGBA_U8 picture(side, side);
    const Controls::RGBColor text = Controls::Utils::get_system_color(TEXT_COLOR);
    const std::wstring& key = m_items[index].second;
    PVNLib::CurvePresetsCache* cache = m_renderer != nullptr ? &m_renderer->get_cache() : nullptr;
    if (cache != nullptr && cache->has_bitmap(key))
    {
        const Zelk::Graphics::BitmapRGB_U8& thumbnail = cache->get_bitmap(key);
        const int width = std::min(side, thumbnail.get_width());
        const int height = std::min(side, thumbnail.get_height());
        for (int y = 0; y < height; ++y)
        {
            const std::uint8_t* in = thumbnail.get_row_data(y);
            std::uint8_t* out = picture.get_row_data(y);
            for (int x = 0; x < width; ++x)
            {
                out[4 * x] = in[3 * x];
                out[4 * x + 1] = in[3 * x + 1];
                out[4 * x + 2] = in[3 * x + 2];
                out[4 * x + 3] = 255;
            }
        }
        // The border stays one pixel wide once the picture is shown at the item height.
        const int border = static_cast<int>(std::ceil(side / get_item_height()));
        Controls::Utils::fade_bitmap_border(picture, text, border, TEXT_TINT);
    }
    else
    {
        const Controls::RGBColor fill =
            Controls::Utils::blend_colors(Controls::Utils::get_system_color(BACKGROUND_COLOR), text, TEXT_TINT * 100.0);
        Controls::Utils::fill_bitmap_rect(picture, {0, 0, side, side},
                                          Controls::Utils::make_pixel(fill.red, fill.green, fill.blue, 255));
    }
    set_item_image(index, picture);
}

} // namespace PVN
