#include "Controls/Widgets/TabHeader.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ViewAttachment.h"
#include "Zelk_Core/Strings.h"

#include <QWidget>
#include "Zelk_UI_Qt/NSTabView_Wrapper.h"

namespace Controls
{

namespace
{

using Zelk::Strings::format;

} // namespace

TabHeader::TabHeader(Control* parent) : CustomDrawControl(parent, 0)
{
    construct_or_release([&] {
        attach_view(*this, Zelk::NSTabView_Wrapper::create({0, 0, 0, 0}));
        set_capture_buttons(0);
    });
}

TabHeader::~TabHeader()
{
    prepare_destruction();
}

void TabHeader::release()
{
    change_event.delete_handler();
    m_tabs.clear();
    CustomDrawControl::release();
}

void TabHeader::dispose()
{
    change_event.delete_handler();
    CustomDrawControl::dispose();
}

void TabHeader::show_panel(Panel* panel, bool shown)
{
    if (panel != nullptr)
        static_cast<ChildControl*>(panel)->set_visible(shown);
}

TabHeader::Tab* TabHeader::selected_tab()
{
    for (Tab& tab : m_tabs)
        if (tab.state == TAB_SELECTED)
            return &tab;
    return nullptr;
}

Panel* TabHeader::get_selected_panel() const
{
    for (const Tab& tab : m_tabs)
        if (tab.state == TAB_SELECTED)
            return tab.panel;
    return nullptr;
}

TabHeader::Tab& TabHeader::find_tab(Panel* panel)
{
    for (Tab& tab : m_tabs)
        if (tab.panel == panel)
            return tab;
    throw Zelk::ArgumentError(format(L"Panel %ls not found in TabHeader %ls.", Zelk::describe_object(panel).c_str(),
                                     Zelk::describe_object(this).c_str()));
}

void TabHeader::add_tab(const std::wstring& caption, Panel* panel, bool visible)
{
    insert_tab(get_tab_count(), caption, panel, visible);
}

void TabHeader::insert_tab(std::int32_t index, const std::wstring& caption, Panel* panel, bool visible)
{
    if (index < 0 || index > get_tab_count())
        throw Zelk::ArgumentError(
            format(L"Invalid index %i for control %ls.", index, Zelk::describe_object(this).c_str()));
    for (const Tab& tab : m_tabs)
        if (tab.panel == panel)
            throw Zelk::StateError(format(L"Panel %ls already added in TabHeader %ls.",
                                          Zelk::describe_object(panel).c_str(), Zelk::describe_object(this).c_str()));
    const bool had_selection = selected_tab() != nullptr;
    m_tabs.insert(m_tabs.begin() + index, Tab{panel, caption, visible ? TAB_VISIBLE : TAB_HIDDEN});
    update_native_tabs();
    invalidate();
    if (visible && !had_selection)
        select_tab(panel);
    else
        show_panel(panel, false);
}

void TabHeader::select_tab(Panel* panel)
{
    Tab& tab = find_tab(panel);
    if (tab.state == TAB_HIDDEN)
        tab.state = TAB_VISIBLE;
    if (Tab* current = selected_tab())
    {
        show_panel(current->panel, false);
        current->state = TAB_VISIBLE;
    }
    tab.state = TAB_SELECTED;
    show_panel(tab.panel, true);
    invalidate();
    update_native_tabs();
    ControlNotificationEventArgs arguments(this);
    change_event.raise(arguments);
}

void TabHeader::set_tab_visible(Panel* panel, bool visible, bool repaint)
{
    Tab& tab = find_tab(panel);
    if (visible)
    {
        tab.state = TAB_VISIBLE;
    }
    else
    {
        if (tab.state == TAB_SELECTED)
        {
            const std::size_t at = static_cast<std::size_t>(&tab - m_tabs.data());
            Tab* next = nullptr;
            for (std::size_t i = at; i-- > 0 && next == nullptr;)
                if (m_tabs[i].state != TAB_HIDDEN)
                    next = &m_tabs[i];
            for (std::size_t i = at + 1; i < m_tabs.size() && next == nullptr; ++i)
                if (m_tabs[i].state != TAB_HIDDEN)
                    next = &m_tabs[i];
            if (next != nullptr)
            {
                next->state = TAB_SELECTED;
                show_panel(next->panel, true);
            }
        }
        tab.state = TAB_HIDDEN;
        show_panel(tab.panel, false);
    }
    update_native_tabs();
    if (repaint)
        invalidate();
}

void TabHeader::remove_tab(std::int32_t index)
{
    if (index < 0 || index >= get_tab_count())
        throw Zelk::ArgumentError(
            format(L"Invalid index %i for control %ls.", index, Zelk::describe_object(this).c_str()));
    // The selection goes to the first other tab on show; the removed tab's panel is hidden by it.
    if (m_tabs[static_cast<std::size_t>(index)].state == TAB_SELECTED)
    {
        for (const Tab& tab : m_tabs)
            if (tab.state == TAB_VISIBLE)
            {
                select_tab(tab.panel);
                break;
            }
    }
    m_tabs.erase(m_tabs.begin() + index);
    update_native_tabs();
}

void TabHeader::set_tab_spacing(double spacing)
{
    if (spacing == m_tab_spacing)
        return;
    m_tab_spacing = spacing;
    invalidate();
}

void TabHeader::set_style_flag(bool flag)
{
    if (flag == m_style_flag)
        return;
    m_style_flag = flag;
    invalidate();
}

void TabHeader::update_native_tabs()
{
    std::int32_t visible = 0;
    for (const Tab& tab : m_tabs)
        visible += tab.state != TAB_HIDDEN ? 1 : 0;
    if (visible == 0)
        throw Zelk::StateError(format(L"Unexpected empty tab list (%p).", static_cast<const void*>(this)));
    Zelk::NSView_Wrapper* view = get_handle().get_view();
    view->set_tabs_count(visible);
    std::int32_t position = 0;
    std::int32_t selected = -1;
    for (const Tab& tab : m_tabs)
    {
        if (tab.state == TAB_HIDDEN)
            continue;
        view->set_tab_label(position, Zelk::Strings::to_utf16(tab.caption));
        if (tab.state == TAB_SELECTED)
            selected = position;
        ++position;
    }
    if (selected >= 0)
        view->select_tab(selected);
    invalidate();
}

void TabHeader::dispatch_event(MessageEvent& event)
{
    if (event.event_class == Zelk::EC_EVENT_CLASS_CONTROL && event.event_id == Zelk::EC_EVENT_CONTROL_HIT)
    {
        const std::int64_t n = get_handle().get_view()->get_selected_tab() + 1;
        std::int64_t picked = n;
        std::int64_t count = 0;
        for (std::size_t i = 0; i < m_tabs.size(); ++i)
        {
            if (m_tabs[i].state != TAB_HIDDEN && ++count == n)
            {
                picked = static_cast<std::int64_t>(i);
                break;
            }
        }
        if (picked < 0 || picked >= get_tab_count())
            throw Zelk::StateError(format(L"Page index (%i) is out of range (%u).", static_cast<int>(picked),
                                          static_cast<unsigned>(m_tabs.size())));
        Tab& tab = m_tabs[static_cast<std::size_t>(picked)];
        if (tab.state != TAB_SELECTED)
        {
            if (Tab* current = selected_tab())
                show_panel(current->panel, false);
            select_tab(tab.panel);
        }
        event.set_handled();
    }
    CustomDrawControl::dispatch_event(event);
}

void TabHeader::on_focus_changed(FocusEvent& event)
{
    invalidate();
    event.set_handled();
    ChildControl::on_focus_changed(event);
}

} // namespace Controls
