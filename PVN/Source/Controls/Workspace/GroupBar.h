// The bar across the top of the workspace while a group is open: "Back", "Top", then the enclosing
// groups from the outermost to the current one. Lays its items out (hiding the outermost groups when
// narrow), paints them, finds the item under the pointer and tells which group an item leads to.
#pragma once

#include "Controls/Workspace/WorkspaceDrawing.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zelk
{
class NativeFont;
}

namespace Controls
{

class BitmapWrapper;
class FilterEditor;

class GroupBar : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    static constexpr double bar_height = 33;
    static constexpr double shadow_height = 24;
    static constexpr double placeholder_width = 17;
    // A label is measured as one line in a box this wide and bar_height high.
    static constexpr double label_box_width = 1000;

    struct Item
    {
        std::wstring key;
        std::wstring label;
        bool visible = true;
        Zelk::Graphics::Rect rect{0, 0, 0, 0};
    };

    explicit GroupBar(FilterEditor* editor);
    ~GroupBar() override;

    void release() override;
    void dispose() override {}

    void rebuild_items();
    // Lays the items out across the workspace's client width, less the width it reserves at its right edge.
    void layout_items();
    void paint(BitmapWrapper& bitmap, double width) const;
    int32_t hit_test(double x, double y) const;
    void set_hovered_item(int32_t index);
    int32_t get_hovered_item() const { return m_hovered; }
    std::wstring get_item_target(int32_t index) const;
    std::wstring get_parent_target() const;
    const std::vector<Item>& get_items() const { return m_items; }
    bool is_collapsed() const { return m_collapsed; }

private:
    void free_fonts();

    std::vector<Item> m_items;
    FilterEditor* m_editor;
    double m_left_margin = 13;
    double m_right_margin = 13;
    WorkspaceDrawing::Color m_background{162, 162, 162};
    uint8_t m_background_alpha = 204;
    int32_t m_hovered = -1;
    Zelk::NativeFont* m_fonts[4] = {nullptr, nullptr, nullptr, nullptr};
    bool m_collapsed = false;
};

} // namespace Controls
