// A one-line strip of a caption followed by clickable page numbers, with "<" and ">" arrows when
// the numbers do not all fit: the numbers are split into screens, one shown at a time, the one that
// holds the current page. The strip draws into a back buffer that is copied onto the view.
#pragma once

#include "Controls/BitmapWrapper.h"
#include "Controls/CustomControl.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{

class PaginatorControl : public CustomDrawControl
{
public:
    // What the pointer is over, besides a page index.
    static constexpr std::int32_t HIT_NONE = -1;
    static constexpr std::int32_t HIT_PREVIOUS = -2;
    static constexpr std::int32_t HIT_NEXT = -3;

    struct Screen
    {
        std::int32_t first_page = -1;
        std::int32_t last_page = -1;
        bool has_previous = false;
        bool has_next = false;
    };
    using Cell = Zelk::Graphics::BaseRect<double>;

    explicit PaginatorControl(Control* parent);
    ~PaginatorControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(MouseEvent& event) override;
    void on_mouse_leave(MouseEvent& event) override;
    void on_mouse_move(MouseEvent& event) override;
    void on_double_click(MouseEvent& event) override;
    void on_font_changed(SetFontEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    void set_caption(const std::wstring& caption);
    std::wstring get_caption() const { return m_caption; }
    void set_caption_gap(double gap);
    void begin_update() { ++m_update_count; }
    // Zelk::StateError "Update count underflow in paginator control %ls." without begin_update.
    void end_update();
    // Invalidates unless an update bracket is open.
    void repaint();

    // A changed count lays the pages out anew; then page 0 becomes current (for any count above 0).
    void set_page_count(std::int32_t count);
    std::int32_t get_page_count() const { return static_cast<std::int32_t>(m_pages.size()); }
    std::int32_t get_current_page() const { return m_current_page; }
    // Zelk::ArgumentError "Invalid page index %u for paginator control %ls." for a negative index
    // or one past the page count.
    void set_current_page(std::int32_t index);
    std::int32_t find_screen(std::int32_t index) const;
    std::int32_t get_current_screen() const { return m_current_screen; }
    const std::vector<Screen>& get_screens() const { return m_screens; }
    const std::vector<Cell>& get_page_cells() const { return m_pages; }
    std::int32_t get_hover() const { return m_hover; }
    // A page index, HIT_PREVIOUS, HIT_NEXT or HIT_NONE.
    std::int32_t hit_test(const Zelk::NativePoint& point) const;

    ControlEvent page_changed_event;

private:
    double label_width(const std::wstring& label, bool with_paddings) const;
    void layout();
    void ensure_layout();
    // The ">" arrow right after the last page of the current screen.
    void place_next_cell();
    void highlight(BitmapWrapper& buffer, const Cell& cell) const;

    std::wstring m_caption;
    std::int32_t m_update_count = 0;
    double m_left_padding = 5.0;
    double m_right_padding = 4.0;
    std::int32_t m_current_page = -1;
    std::int32_t m_hover = HIT_NONE;
    std::vector<Cell> m_pages;
    std::vector<Screen> m_screens;
    std::int32_t m_current_screen = -1;
    double m_caption_gap = 0;
    Cell m_caption_cell{};
    Cell m_previous_cell{};
    Cell m_next_cell{};
    std::unique_ptr<BitmapWrapper> m_back_buffer;
    bool m_layout_dirty = true;
};

} // namespace Controls
