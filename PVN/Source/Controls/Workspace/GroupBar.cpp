#include "Controls/Workspace/GroupBar.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Control.h"
#include "Controls/TextDrawing.h"
#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>

namespace Controls
{

namespace D = WorkspaceDrawing;

GroupBar::GroupBar(FilterEditor* editor) : m_editor(editor)
{
    // Plain, underlined, bold, bold underlined: the workspace's own font in four styles.
    const int32_t styles[4] = {0, 8, 1, 9};
    for (int index = 0; index < 4; ++index)
    {
        FontInfo info = editor->get_font_info();
        info.style = styles[index];
        m_fonts[index] = info.create_font();
    }
}

GroupBar::~GroupBar()
{
    prepare_destruction();
    free_fonts();
}

void GroupBar::free_fonts()
{
    for (auto& font : m_fonts)
        if (font != nullptr)
        {
            free_font(font);
            font = nullptr;
        }
}

void GroupBar::release()
{
    m_items.clear();
    free_fonts();
    Zelk::Object::release();
}

void GroupBar::rebuild_items()
{
    m_items.clear();
    m_items.reserve(20);
    m_items.push_back({L"", L"Back"});
    m_items.push_back({L"", L"Top"});
    std::wstring group = m_editor->get_current_group();
    const PVNLib::ComponentManager* manager = m_editor->get_component_manager();
    while (!group.empty())
    {
        PVNLib::FilterComponent* component = manager != nullptr ? manager->find_component(group) : nullptr;
        if (component == nullptr)
            throw Zelk::StateError(Zelk::Strings::format(L"Cannot find group component for %ls", group.c_str()));
        PVNLib::PropertiesList properties;
        component->get_properties(properties, PVNLib::PROPERTY_INTERFACE_ALL);
        if (!PVNLib::has_property(properties, L"Name"))
            throw Zelk::StateError(
                Zelk::Strings::format(L"Cannot find property \"Name\" for %ls group component", group.c_str()));
        m_items.insert(m_items.begin() + 2, Item{group, component->get_display_name()});
        group = component->get_group_name();
    }
}

void GroupBar::layout_items()
{
    if (m_items.empty())
        return;
    const double available_width =
        m_editor->get_client_width() - (m_editor->get_side_panel() ? m_editor->get_side_panel_width() : 0);
    double x = 0;
    for (Item& item : m_items)
    {
        const double width = double(Utils::measure_text(nullptr, item.label, {0, 0, label_box_width, bar_height},
                                                        *m_fonts[0], TF_SINGLE_LINE)
                                        .get_width()) +
                             m_left_margin + m_right_margin;
        item.rect = {x, 0, x + width, bar_height};
        item.visible = true;
        x += width;
    }
    const double overflow = x - available_width;
    m_collapsed = overflow > 0;
    if (!m_collapsed || m_items.size() < 3)
        return;
    double removed = 0;
    size_t index = 2;
    // Bounded by the item count: every turn hides one item.
    for (; index < m_items.size() && removed < overflow + placeholder_width; ++index)
    {
        m_items[index].visible = false;
        removed += double(m_items[index].rect.right - m_items[index].rect.left);
    }
    for (; index < m_items.size(); ++index)
    {
        Item& item = m_items[index];
        item.rect.left = double(item.rect.left) - (removed - placeholder_width);
        item.rect.right = double(item.rect.right) - (removed - placeholder_width);
    }
}

void GroupBar::paint(BitmapWrapper& bitmap, double width) const
{
    if (m_items.size() < 3)
        return;
    D::blend(bitmap, {0, 0, width, bar_height}, m_background, m_background_alpha);
    for (int k = 0; k < 24; ++k)
    {
        const double alpha = std::nearbyint((std::cos(k / 24.0 * M_PI / 2 + M_PI / 2) + 1) * 19);
        D::blend(bitmap, {0, bar_height + k, width, bar_height + k + 1}, {0, 0, 0}, D::round_byte(alpha));
    }
    const D::Color link{90, 90, 180};
    const D::Color plain{81, 81, 81};
    for (size_t index = 0; index < m_items.size(); ++index)
    {
        const Item& item = m_items[index];
        const bool last = index + 1 == m_items.size();
        if (item.visible)
        {
            const bool hovered = int32_t(index) == m_hovered;
            Zelk::NativeFont& font = *m_fonts[(index == 0 ? 2 : 0) + (hovered ? 1 : 0)];
            D::text(bitmap, item.label, item.rect, font, last ? plain : link, TF_CENTER | TF_VCENTER | TF_SINGLE_LINE);
        }
        if (index == 0)
            D::blend(bitmap, {item.rect.right, 0, double(item.rect.right) + 1, bar_height}, {0, 0, 0}, 51);
        else if (!last && (item.visible || index == 1))
        {
            double centre = double(item.rect.right);
            if (index == 1 && m_collapsed)
            {
                D::text(bitmap, L"...", {centre - 10 + 6, 0, centre + placeholder_width + 10, bar_height}, *m_fonts[0],
                        plain, TF_VCENTER | TF_SINGLE_LINE);
                centre += placeholder_width;
            }
            D::text(bitmap, L">", {centre - 10, 0, centre + 10, bar_height}, *m_fonts[0], plain,
                    TF_CENTER | TF_VCENTER | TF_SINGLE_LINE);
        }
    }
}

int32_t GroupBar::hit_test(double x, double y) const
{
    if (m_items.size() < 2)
        return -1;
    for (size_t index = 0; index + 1 < m_items.size(); ++index)
    {
        const Item& item = m_items[index];
        if (item.visible && x >= double(item.rect.left) && x < double(item.rect.right) && y >= double(item.rect.top) &&
            y < double(item.rect.bottom))
            return static_cast<int32_t>(index);
    }
    return -1;
}

void GroupBar::set_hovered_item(int32_t index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    m_editor->refresh();
}

std::wstring GroupBar::get_item_target(int32_t index) const
{
    if (index == 0)
        return get_parent_target();
    if (index < 0 || size_t(index) >= m_items.size())
        return std::wstring();
    return m_items[size_t(index)].key;
}

std::wstring GroupBar::get_parent_target() const
{
    if (m_items.size() <= 3)
        return std::wstring();
    return m_items[m_items.size() - 2].key;
}

} // namespace Controls
