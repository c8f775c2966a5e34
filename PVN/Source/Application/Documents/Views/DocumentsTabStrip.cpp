// The documents view control's tab strip: layout, drawing, the empty state, the pointer, renaming in place and
// tooltips.
#include "Application/Documents/Views/DocumentsViewControl.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"

#include "Controls/CursorWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/SystemServices.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/Edit.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

using Rect = Zelk::Graphics::Rect;
using Controls::RGBColor;

constexpr std::uint32_t COLOR_FACE = 1;
constexpr std::uint32_t COLOR_TEXT = 1000;
constexpr std::uint32_t COLOR_LINK = 1004;
constexpr std::uint32_t COLOR_STRIP = 2000;
const wchar_t* const CLOSE_GLYPH = L"\u00D7";

RGBColor system(std::uint32_t index)
{
    return Controls::Utils::get_system_color(index);
}

RGBColor blend(RGBColor a, RGBColor b, double percent)
{
    return Controls::Utils::blend_colors(a, b, percent);
}

bool contains(const Rect& rect, const Zelk::NativePoint& point)
{
    return point.x >= rect.left.get_value() && point.x < rect.right.get_value() && point.y >= rect.top.get_value() &&
           point.y < rect.bottom.get_value();
}

double value(Zelk::Graphics::UserInt v)
{
    return v.get_value();
}

Rect moved(const Rect& rect, double dx)
{
    return {rect.left + dx, rect.top, rect.right + dx, rect.bottom};
}

} // namespace

Zelk::NativeFont& DocumentsViewControl::font() const
{
    if (Zelk::NativeFont* inherited = get_effective_font())
        return *inherited;
    // A control without a font of its own or of its parents draws with its font description's font.
    if (!m_own_font)
        m_own_font = {get_font_info().create_font(), &Controls::free_font};
    return *m_own_font;
}

void DocumentsViewControl::set_artboard_font(Zelk::NativeFont* font)
{
    m_given_artboard_font = font;
    m_header_dirty = true;
    invalidate();
}

Zelk::NativeFont& DocumentsViewControl::get_artboard_font() const
{
    if (m_given_artboard_font != nullptr)
        return *m_given_artboard_font;
    if (!m_artboard_font)
    {
        Controls::FontInfo info = get_font_info();
        info.style |= 1;
        m_artboard_font = {info.create_font(), &Controls::free_font};
    }
    return *m_artboard_font;
}

// ---- Layout ----

void DocumentsViewControl::layout_header()
{
    double width = 0;
    double height = m_header_height;
    if (m_header_bitmap.is_initialized())
    {
        const auto& pixels = m_header_bitmap.get_bitmap();
        const double scale = std::max(pixels.get_display_scale(), 1);
        width = pixels.get_width() / scale;
        height = pixels.get_height() / scale;
    }
    double x = 0;
    const std::size_t count = m_items.size();
    double tab = TAB_WIDTH;
    if (count > 0 && tab * static_cast<double>(count) + NEW_TAB_WIDTH > width)
    {
        tab = static_cast<double>(static_cast<std::int64_t>(width - NEW_TAB_WIDTH) / static_cast<std::int64_t>(count));
        if (!(MIN_TAB_WIDTH < tab))
            tab = MIN_TAB_WIDTH;
    }
    for (const auto& item : m_items)
    {
        item->tab_rect = {x, 0.0, x + tab, height};
        const double close_left = std::max(x, x + tab - NEW_TAB_WIDTH);
        Rect close{close_left, 0.0, x + tab, height};
        const double glyph =
            value(Controls::Utils::measure_text(nullptr, CLOSE_GLYPH, close, font(), 0x54).get_height());
        const double top = static_cast<double>(static_cast<std::int64_t>(height - glyph) / 2);
        close.top = top;
        close.bottom = top + glyph;
        item->close_rect = close;
        x += tab;
    }
    m_new_tab_rect = {x, 0.0, x + NEW_TAB_WIDTH, height};
}

void DocumentsViewControl::on_bounds_changed(Controls::ResizeMoveEvent& event)
{
    const Controls::ControlRect client = get_client_bounds();
    if (client.width() > 0 && client.height() > 0)
    {
        const bool missing = !m_header_bitmap.is_initialized();
        double current = 0;
        if (!missing)
        {
            const auto& pixels = m_header_bitmap.get_bitmap();
            current = pixels.get_width() / static_cast<double>(std::max(pixels.get_display_scale(), 1));
        }
        if (missing || current != client.width())
        {
            const Controls::Form* form = get_form();
            const unsigned scale = form != nullptr && form->get_scale_factor() >= 2 ? 2 : 1;
            m_header_bitmap.create({client.width(), m_header_height}, scale);
            m_header_dirty = true;
            layout_header();
            invalidate();
        }
    }
    raise_notification(on_resized);
    Controls::CustomDrawControl::on_bounds_changed(event);
}

void DocumentsViewControl::refresh()
{
    m_header_dirty = true;
    Controls::CustomDrawControl::refresh();
}

void DocumentsViewControl::on_child_notification(Controls::ChildControl*, std::int32_t)
{
    m_header_dirty = true;
    layout_header();
    invalidate();
}

// ---- Drawing ----

void DocumentsViewControl::draw_header()
{
    if (m_update_lock > 0 || !m_header_bitmap.is_initialized())
        return;
    Zelk::GraphicsContext& context = m_header_bitmap.get_context();
    const auto& pixels = m_header_bitmap.get_bitmap();
    const double scale = std::max(pixels.get_display_scale(), 1);
    Controls::Utils::fill_rect(context, {0.0, 0.0, pixels.get_width() / scale, pixels.get_height() / scale},
                               system(COLOR_STRIP));
    for (const auto& item : m_items)
        if (item.get() != m_dragged_item)
            draw_tab(context, *item);
    if (m_dragged_item != nullptr)
        draw_tab(context, *m_dragged_item);
    const RGBColor plus = m_new_tab_hot ? system(COLOR_TEXT) : blend(system(COLOR_STRIP), system(COLOR_TEXT), 50);
    Controls::Utils::draw_text(context, L"+", m_new_tab_rect, font(), plus, 0x55);
    m_header_dirty = false;
}

void DocumentsViewControl::draw_tab(Zelk::GraphicsContext& context, DocumentsHeaderItem& item)
{
    if (m_update_lock > 0)
        return;
    const bool current = item.state == 1;
    const RGBColor background =
        current ? system(COLOR_FACE) : Controls::Utils::blend_system_colors(COLOR_FACE, COLOR_STRIP, 30);
    const RGBColor text_color = system(COLOR_TEXT);
    const Rect& tab = item.tab_rect;
    Controls::Utils::fill_rect(context, tab, background);

    Document& document = *item.view->get_document();
    const Rect box{tab.left + ICON_MARGIN, tab.top + ICON_MARGIN, tab.left + ICON_MARGIN + ICON_SIZE,
                   tab.top + ICON_MARGIN + ICON_SIZE};
    if (item.close_rect.left > box.right)
    {
        const RGBColor box_color = current ? Controls::Utils::blend_system_colors(COLOR_FACE, COLOR_TEXT, 10)
                                           : blend(background, text_color, 10);
        Controls::Utils::fill_rect(context, box, box_color);
        if (document.get_filter() != nullptr && item.icon->is_initialized())
        {
            const auto& pixels = item.icon->get_bitmap();
            const double width = pixels.get_width();
            const double height = pixels.get_height();
            double w = ICON_SIZE;
            double h = ICON_SIZE;
            if (width >= height)
                h = std::ceil(ICON_SIZE / (width / height));
            else
                w = std::ceil(ICON_SIZE / (height / width));
            const double x = value(box.left) + static_cast<double>(static_cast<std::int64_t>(ICON_SIZE - w) / 2);
            const double y = value(box.top) + static_cast<double>(static_cast<std::int64_t>(ICON_SIZE - h) / 2);
            item.icon->stretch_draw(context, {x, y, x + w, y + h}, {0.0, 0.0, width, height});
        }
        // The box's outer ring, icon or fill, faded 20 % toward black: black at a fifth of full opacity over
        // four edges that do not overlap, so the corners are faded once like the rest of the ring.
        for (const Rect& edge :
             {Rect{box.left, box.top, box.right, box.top + 1}, Rect{box.left, box.bottom - 1, box.right, box.bottom},
              Rect{box.left, box.top + 1, box.left + 1, box.bottom - 1},
              Rect{box.right - 1, box.top + 1, box.right, box.bottom - 1}})
            Controls::Utils::fill_rect_alpha(context, edge, ICON_RING_FADE, RGBColor{0, 0, 0});
    }

    if (document.is_render_ready() && !document.get_rendering_manager()->is_rendering_complete())
    {
        const double fraction = document.get_preview_storage()->get_progress().first;
        const std::int32_t percent = Zelk::Math::truncate_to_int(fraction * 100);
        if (percent != 100)
        {
            const Rect strip{tab.left, tab.bottom - PROGRESS_HEIGHT, tab.right, tab.bottom};
            Controls::Utils::fill_rect(context, strip, RGBColor{68, 120, 36});
            const double done = value(tab.left) + value(tab.get_width()) * percent / 100.0;
            Controls::Utils::fill_rect(context, {tab.left, strip.top, done, strip.bottom}, RGBColor{70, 255, 0});
            Controls::Utils::fill_rect_alpha(context, {tab.left, strip.top, tab.right, strip.top + 1}, 76,
                                             RGBColor{0, 0, 0});
            Controls::Utils::fill_rect_alpha(context, {tab.left, strip.bottom - 1, tab.right, strip.bottom}, 76,
                                             RGBColor{0, 0, 0});
        }
    }

    const Rect text{tab.left + TEXT_OFFSET, tab.top, tab.right - TEXT_RIGHT_MARGIN, tab.bottom - 2};
    if (text.left < item.close_rect.left)
    {
        Zelk::NativeFont& tab_font = document.get_artboard() != nullptr ? get_artboard_font() : font();
        Controls::Utils::draw_text(context, get_display_name(item), text, tab_font,
                                   current ? text_color : blend(background, text_color, 65), 0x154);
    }
    Controls::Utils::draw_text(context, CLOSE_GLYPH, item.close_rect, font(),
                               item.close_hot ? text_color : blend(background, text_color, 50), 0x55);
    Controls::Utils::fill_rect(context, {tab.right - 1, tab.top, tab.right, tab.bottom},
                               blend(background, text_color, 30));
}

void DocumentsViewControl::draw_empty_state(Zelk::GraphicsContext& context, Controls::Region& region)
{
    const Controls::ControlRect client = get_client_bounds();
    const double top = 39 + m_header_height;
    double parent_height = client.height();
    if (Controls::Control* parent = get_parent())
        parent_height = parent->get_client_bounds().height();
    const Rect panel{0.0, top, client.width() - 8, top + (parent_height - 2 - (45 + 39 + m_header_height))};
    Controls::Utils::fill_rect(context, panel, system(COLOR_STRIP));
    region.exclude(Controls::Region(panel));
    std::wstring text;
    std::wstring link;
    if (XProject* project = m_services.get_project())
    {
        if (!project->get_artboards().empty())
            text = L"Select an artboard to preview.";
        else
        {
            text = L"No artboards to preview. ";
            link = L"Create an artboard.";
        }
    }
    else
    {
        text = L"No tabs to preview. ";
        link = L"Open a new tab.";
    }
    const Rect layout{0.0, EMPTY_TEXT_TOP, client.width(), client.height()};
    const Rect whole = Controls::Utils::measure_text(nullptr, text + link, layout, font(), 0x141);
    const double width = value(whole.get_width());
    const double left = static_cast<double>(static_cast<std::int64_t>(client.width() - width) / 2);
    const Rect combined{left, whole.top, left + width, whole.bottom};
    if (!link.empty())
    {
        const Rect alone = Controls::Utils::measure_text(nullptr, link, layout, font(), 0x141);
        m_link_rect = moved(alone, value(combined.right) - value(alone.right));
    }
    else
        m_link_rect = {};
    std::unique_ptr<Zelk::NativeFont, void (*)(Zelk::NativeFont*)> text_font(get_font_info().create_font(),
                                                                             &Controls::free_font);
    Controls::Utils::draw_text(context, text, combined, *text_font,
                               Controls::Utils::blend_system_colors(COLOR_STRIP, COLOR_TEXT, 60), 0x140);
    if (!link.empty())
    {
        Controls::FontInfo info = get_font_info();
        if (m_link_hot)
            info.style |= 8;
        std::unique_ptr<Zelk::NativeFont, void (*)(Zelk::NativeFont*)> link_font(info.create_font(),
                                                                                 &Controls::free_font);
        Controls::Utils::draw_text(context, link, m_link_rect, *link_font, system(COLOR_LINK), 0x142);
    }
}

bool DocumentsViewControl::on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region)
{
    const Controls::ControlRect client = get_client_bounds();
    const Rect all{0.0, 0.0, client.width(), client.height()};
    try
    {
        if (m_header_dirty)
            draw_header();
        if (m_header_bitmap.is_initialized())
        {
            Controls::Region region(all);
            const auto& pixels = m_header_bitmap.get_bitmap();
            const double scale = std::max(pixels.get_display_scale(), 1);
            const Rect strip{0.0, 0.0, pixels.get_width() / scale, pixels.get_height() / scale};
            m_header_bitmap.draw(context, strip, {0.0, 0.0});
            region.exclude(Controls::Region(strip));
            if (m_items.empty())
                draw_empty_state(context, region);
            Controls::Utils::fill_region_syscolor(context, region, COLOR_FACE);
        }
        else
        {
            Controls::Utils::fill_rect(context, all, system(COLOR_FACE));
        }
    }
    catch (const Zelk::Exception&)
    {
        Controls::Utils::fill_rect(context, all, system(COLOR_FACE));
    }
    return true;
}

void DocumentsViewControl::reset_current_icon()
{
    if (m_current_item == nullptr)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (PVNLib::DataExchange* exchange = m_current_item->view->get_document()->get_data_exchange())
        exchange->get_working_image_size(width, height);
    if (std::min(width, height) < 16)
        return;
    for (int step = 0; step < 4 && std::min(width, height) >= 32 && std::max(width, height) >= 38; ++step)
    {
        width /= 2;
        height /= 2;
    }
    m_current_item->icon->create({static_cast<double>(width), static_cast<double>(height)}, 1);
    auto& pixels = m_current_item->icon->get_bitmap();
    for (int y = 0; y < pixels.get_height(); ++y)
    {
        std::uint8_t* row = pixels.get_row_data(y);
        for (int x = 0; x < pixels.get_width(); ++x, row += 4)
        {
            row[0] = row[1] = row[2] = 192;
            row[3] = 0;
        }
    }
}

// ---- Pointer ----

DocumentsViewControl::Position DocumentsViewControl::get_hot_item()
{
    return std::find_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->hot; });
}

bool DocumentsViewControl::has_hot_item() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->hot; });
}

void DocumentsViewControl::close_hot_item()
{
    if (m_items.empty())
        return;
    close_locked([&] { close_item(get_hot_item()); });
}

void DocumentsViewControl::update_link_hot(bool hot)
{
    if (hot == m_link_hot)
        return;
    m_link_hot = hot;
    set_cursor(Controls::Utils::get_system_cursor(hot ? 1 : 0));
    invalidate_header();
}

void DocumentsViewControl::end_drag()
{
    m_dragged_item = nullptr;
    m_header_dirty = true;
    layout_header();
    invalidate();
}

void DocumentsViewControl::on_mouse_down(Controls::MouseEvent& event)
{
    if (m_dragged_item != nullptr || (event.button != 1 && event.button != 2))
    {
        Controls::CustomDrawControl::on_mouse_down(event);
        return;
    }
    const Zelk::NativePoint point = event.point;
    if (event.button == 1 && contains(m_new_tab_rect, point))
    {
        m_new_tab_hot = false;
        request_new_tab();
        Controls::CustomDrawControl::on_mouse_down(event);
        return;
    }
    if (m_items.empty())
    {
        if (event.button == 1 && contains(m_link_rect, point))
        {
            m_link_hot = false;
            Controls::CustomDrawControl::on_mouse_down(event);
            raise_notification(on_empty_link);
            return;
        }
        Controls::CustomDrawControl::on_mouse_down(event);
        return;
    }
    for (const auto& item : m_items)
    {
        if (!contains(item->tab_rect, point))
            continue;
        set_focus();
        if (event.button == 1 && !contains(item->close_rect, point))
        {
            m_dragged_item = item.get();
            m_drag_point = {point.x, point.y};
            if (item->state != 1)
                set_current_item(item.get());
        }
        else
        {
            // The press marks its tab hot first: the mark hover left may lie on another tab (a drag or a close
            // moves tabs under a still pointer), and the tab the press lands on is the one to close.
            for (const auto& other : m_items)
                other->hot = other.get() == item.get();
            close_hot_item();
        }
        break;
    }
    Controls::CustomDrawControl::on_mouse_down(event);
}

void DocumentsViewControl::on_double_click(Controls::MouseEvent& event)
{
    if (event.button != 1)
    {
        Controls::CustomDrawControl::on_double_click(event);
        return;
    }
    const Zelk::NativePoint point = event.point;
    if (contains(m_new_tab_rect, point))
    {
        m_new_tab_hot = false;
        request_new_tab();
        event.processed = true;
        return;
    }
    for (const auto& item : m_items)
    {
        if (!contains(item->tab_rect, point))
            continue;
        set_focus();
        if (contains(item->close_rect, point))
        {
            for (const auto& other : m_items)
                other->hot = other.get() == item.get();
            close_hot_item();
            event.processed = true;
            return;
        }
        Controls::CustomDrawControl::on_double_click(event);
        start_rename(m_current_item);
        return;
    }
    Controls::CustomDrawControl::on_double_click(event);
}

void DocumentsViewControl::on_mouse_move(Controls::MouseEvent& event)
{
    const Zelk::NativePoint point = event.point;
    if (m_dragged_item != nullptr)
    {
        DocumentsHeaderItem& dragged = *m_dragged_item;
        double dx = point.x - value(m_drag_point.x);
        if (value(dragged.tab_rect.right) + dx > value(m_new_tab_rect.left))
            dx = value(m_new_tab_rect.left) - value(dragged.tab_rect.right);
        if (value(dragged.tab_rect.left) + dx < 0)
            dx = -value(dragged.tab_rect.left);
        if (dx != 0)
        {
            m_drag_point.x += dx;
            dragged.tab_rect = moved(dragged.tab_rect, dx);
            dragged.close_rect = moved(dragged.close_rect, dx);
        }
        const Position dragged_position =
            std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) { return item.get() == &dragged; });
        bool before = true;
        for (Position position = m_items.begin(); position != m_items.end(); ++position)
        {
            DocumentsHeaderItem& other = **position;
            if (&other == &dragged)
            {
                before = false;
                continue;
            }
            const double overlap_left = std::max(value(other.tab_rect.left), value(dragged.tab_rect.left));
            const double overlap_right = std::min(value(other.tab_rect.right), value(dragged.tab_rect.right));
            if (overlap_right <= overlap_left)
                continue;
            const std::int64_t overlap = static_cast<std::int64_t>(overlap_right - overlap_left) *
                                         static_cast<std::int64_t>(value(other.tab_rect.get_height()));
            const std::int64_t area = static_cast<std::int64_t>(value(other.tab_rect.get_width())) *
                                      static_cast<std::int64_t>(value(other.tab_rect.get_height()));
            if (overlap < area / 2)
                continue;
            const double shift = value(other.tab_rect.get_width()) * (before ? 1 : -1);
            other.tab_rect = moved(other.tab_rect, shift);
            other.close_rect = moved(other.close_rect, shift);
            std::iter_swap(position, dragged_position);
            raise_notification(on_documents_changed);
            break;
        }
        invalidate_header();
        Controls::CustomDrawControl::on_mouse_move(event);
        return;
    }
    bool changed = false;
    const bool new_tab_hot = contains(m_new_tab_rect, point);
    changed = changed || new_tab_hot != m_new_tab_hot;
    m_new_tab_hot = new_tab_hot;
    if (m_items.empty())
        update_link_hot(contains(m_link_rect, point));
    for (const auto& item : m_items)
    {
        const bool hot = contains(item->tab_rect, point);
        const bool close_hot = hot && contains(item->close_rect, point);
        changed = changed || hot != item->hot || close_hot != item->close_hot;
        item->hot = hot;
        item->close_hot = close_hot;
    }
    if (changed)
        invalidate_header();
    Controls::CustomDrawControl::on_mouse_move(event);
}

void DocumentsViewControl::on_mouse_enter(Controls::MouseEvent& event)
{
    Zelk::NativePoint pointer;
    if (m_items.empty() && Controls::Utils::get_cursor_position(pointer))
        update_link_hot(contains(m_link_rect, screen_to_client(pointer)));
    Controls::CustomDrawControl::on_mouse_enter(event);
}

void DocumentsViewControl::on_mouse_leave(Controls::MouseEvent& event)
{
    bool changed = m_new_tab_hot || m_link_hot;
    for (const auto& item : m_items)
    {
        changed = changed || item->hot || item->close_hot;
        item->hot = false;
        item->close_hot = false;
    }
    m_new_tab_hot = false;
    m_link_hot = false;
    if (changed)
        invalidate_header();
    Controls::CustomDrawControl::on_mouse_leave(event);
}

void DocumentsViewControl::on_mouse_up(Controls::MouseEvent& event)
{
    if (m_dragged_item != nullptr)
        end_drag();
    Controls::CustomDrawControl::on_mouse_up(event);
}

void DocumentsViewControl::on_focus_changed(Controls::FocusEvent& event)
{
    Controls::CustomDrawControl::on_focus_changed(event);
    if (!event.focused && m_dragged_item != nullptr)
        end_drag();
}

// ---- Renaming ----

void DocumentsViewControl::start_rename(DocumentsHeaderItem* item)
{
    if (item == nullptr)
        return;
    m_renaming_item = item;
    double left = value(item->tab_rect.left) + (TEXT_OFFSET - ICON_MARGIN);
    const double right = value(item->tab_rect.right) - TEXT_RIGHT_MARGIN;
    const double width = std::max(right - left, RENAME_MIN_WIDTH);
    const double top = static_cast<double>(static_cast<std::int64_t>(m_header_height - RENAME_HEIGHT) / 2);
    const double control_width = get_client_bounds().width();
    if (left + width > control_width)
        left = control_width - 5 - width;
    m_rename_edit->set_bounds({left, top, left + width, top + RENAME_HEIGHT});
    m_rename_edit->set_text(get_display_name(*item));
    m_rename_edit->select_all(true);
    m_rename_edit->set_visible(true);
    m_rename_edit->set_focus();
}

void DocumentsViewControl::rename_current()
{
    start_rename(m_current_item);
}

void DocumentsViewControl::on_rename_key(const Controls::KeyboardEventArgs& arguments)
{
    m_rename_edit->focus_event.set_suppressed(true);
    try
    {
        if (arguments.event.key == 27)
        {
            m_rename_edit->set_visible(false);
            m_renaming_item = nullptr;
            arguments.event.processed = true;
            if (Controls::Control* parent = get_parent())
                parent->set_focus();
        }
        else if (arguments.event.key == 13)
        {
            commit_rename();
            arguments.event.processed = true;
        }
    }
    catch (...)
    {
        m_rename_edit->focus_event.set_suppressed(false);
        throw;
    }
    m_rename_edit->focus_event.set_suppressed(false);
}

void DocumentsViewControl::on_rename_focus(const Controls::FocusEventArgs& arguments)
{
    if (!arguments.event.focused && m_renaming_item != nullptr)
        commit_rename();
}

void DocumentsViewControl::commit_rename()
{
    DocumentsHeaderItem* item = m_renaming_item;
    std::wstring text = m_rename_edit->get_text();
    const std::size_t first = text.find_first_not_of(L' ');
    text = first == std::wstring::npos ? std::wstring() : text.substr(first, text.find_last_not_of(L' ') - first + 1);
    if (item != nullptr && !text.empty())
    {
        Document& document = *item->view->get_document();
        if (Artboard* artboard = document.get_artboard())
        {
            XProject* project = m_services.get_project();
            if (text != artboard->get_name() && !(project != nullptr && project->has_artboard_named(text)))
            {
                document.set_name(text);
                raise_view(on_artboard_renamed, item->view, &document);
            }
        }
        else
            document.set_name(text);
    }
    m_rename_edit->set_visible(false);
    m_renaming_item = nullptr;
    if (Controls::Control* parent = get_parent())
        parent->set_focus();
    invalidate_header();
}

std::wstring DocumentsViewControl::get_tooltip_text(const Zelk::NativePoint& point) const
{
    if (m_dragged_item != nullptr)
        return {};
    for (const auto& item : m_items)
        if (contains(item->tab_rect, point))
            return get_display_name(*item);
    if (contains(m_new_tab_rect, point))
        return L"New tab";
    return {};
}

} // namespace PVN
