#include "Application/Dialogs/CurvePresetsViewControl.h"

#include "Application/Documents/Rendering/CurvePresetsRenderer.h"

#include "Controls/BitmapDrawing.h"
#include "Controls/SystemColors.h"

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

} // namespace

CurvePresetsViewControl::CurvePresetsViewControl(Controls::Control* parent, CurvePresetsRenderer* renderer)
    : Controls::ComboBox(parent, 1, 1), m_renderer(renderer)
{
    construct_or_release([&] {
        set_item_height(ITEM_HEIGHT);
        change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &CurvePresetsViewControl::on_combo_selection_change));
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
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid index %i for control %ls.", index,
                                                        Zelk::describe_object(this).c_str()));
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

void CurvePresetsViewControl::on_combo_selection_change(Controls::ControlNotificationEventArgs&)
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
