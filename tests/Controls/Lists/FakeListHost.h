// A list host without a window: a view of a given size over the model's content, a scroll position
// clamped to the range, and a journal of the events and repaints the model asks for.
#pragma once

#include "Controls/Lists/ListHost.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ListsTests
{

template <class Base>
class FakeHost : public Base
{
public:
    std::wstring describe() const override { return L"<list>"; }
    double get_scroll_y() const override { return scroll_y; }
    void set_scroll_y(double y) override
    {
        scroll_y = std::clamp(y, 0.0, get_scroll_range_y());
        journal.push_back("scroll");
    }
    double get_scroll_range_y() const override { return std::max(0.0, content_height() - client_height); }
    double get_page_step_y() const override { return page; }
    double get_view_height() const override { return view_height; }
    double get_view_width() const override { return view_width; }
    double get_client_width() const override { return client_width; }
    double get_client_height() const override { return client_height; }
    bool is_vertical_scroller_shown() const override { return content_height() > view_height; }
    void relayout() override { journal.push_back("relayout"); }
    void repaint() override { journal.push_back("repaint"); }
    void repaint_rect(const Controls::ControlRect& rect) override { repainted.push_back(rect); }
    void raise_selection_changing() override { journal.push_back("changing"); }
    void raise_selection_changed() override { journal.push_back("changed"); }

    // The journal without repaints, relayouts and scrolls: the events alone.
    std::vector<std::string> events() const
    {
        std::vector<std::string> kept;
        for (const std::string& entry : journal)
            if (entry != "repaint" && entry != "relayout" && entry != "scroll")
                kept.push_back(entry);
        return kept;
    }

    std::function<double()> content_height = [] { return 0.0; };
    double scroll_y = 0.0;
    double page = 50.0;
    double view_height = 100.0;
    double view_width = 200.0;
    double client_width = 200.0;
    double client_height = 100.0;
    std::vector<std::string> journal;
    std::vector<Controls::ControlRect> repainted;
};

} // namespace ListsTests
