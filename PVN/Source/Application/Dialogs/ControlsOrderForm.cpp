#include "Application/Dialogs/ControlsOrderForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/HelpManager.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/ListKeys.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNLib/Graph/AutomaticControlsOrder.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

constexpr std::int32_t CONTROLS_ORDER_TOPIC = 25;
constexpr std::int32_t ESCAPE_KEY = 27;
// One line, shortened with "..." when too wide.
constexpr std::uint32_t ITEM_TEXT_FORMAT = 0x140;

template <class Control>
Control* place(Control* control, const Controls::ControlRect& bounds, std::uint32_t focus_order = 0)
{
    control->set_bounds(bounds);
    if (focus_order != 0)
        control->set_focus_order(focus_order);
    control->set_visible(true);
    return control;
}

} // namespace

ControlsOrderForm::ControlsOrderForm(Controls::Control* parent, HelpManager& help)
    : ModalForm(parent, 333, 325, L"Order of Controls", Controls::FORM_CLOSABLE, Client::form), m_help_manager(help)
{
    build_on_form([this] {
        Controls::Form& form = get_form();
        auto* frame = place(new Controls::Panel(&form, Controls::PANEL_SOFT_FRAME), {10, 10, 152, 261});
        m_list = place(new Controls::ListBox(frame, Controls::ListBox::Style::STYLE_FIXED, false),
                       frame->get_client_rect(), 3);
        m_list->set_anchors(15);
        m_list->m_selection_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_list_selection_change));
        m_list->m_draw_item_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_draw_item));
        // Return in the list answers the dialog: the list's items do nothing with it.
        m_list->m_key_press_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_list_key));

        auto* kind = new Controls::GroupBox(&form);
        kind->set_text(L"Order of Controls");
        place(kind, {163, 7, 322, 55});
        m_automatic_button = new Controls::RadioButton(kind);
        m_automatic_button->set_text(L"Automatic");
        place(m_automatic_button, {12, 20, 85, 40}, 4);
        m_custom_button = new Controls::RadioButton(kind);
        m_custom_button->set_text(L"Custom");
        place(m_custom_button, {87, 20, 152, 40}, 5);
        for (Controls::RadioButton* button : {m_automatic_button, m_custom_button})
            button->click_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_order_kind_click));

        auto* moves = place(new Controls::GroupBox(&form), {163, 58, 322, 261});
        m_move_up = DialogLayout::create_button(moves, L"Move Up", {12, 19, 97, 43}, 6);
        m_move_up->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_move_up_click));
        m_move_down = DialogLayout::create_button(moves, L"Move Down", {12, 49, 97, 73}, 7);
        m_move_down->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_move_down_click));
        m_hint = new Controls::Label(moves);
        m_hint->set_word_wrap(true);
        m_hint->set_text(make_shortcuts_hint());
        m_hint->set_text_color(Controls::Utils::blend_system_colors(1000, 1, 50));
        place(m_hint, {13, 85, 153, 165});

        add_separator(279);
        m_help = new Controls::LinkLabel(&form, Controls::LINK_UNDERLINE_ON_HOVER);
        m_help->set_text(L"Help: Order of Controls");
        m_help->set_auto_size(true);
        m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_help));
        place(m_help, {16, 297, 16 + 140, 297 + 14});
        get_form().set_default_button(add_button(L"OK", {166, 291, 241, 315}, 1, RESULT_OK));
        add_button(L"Cancel", {248, 291, 323, 315}, 2, RESULT_CANCEL);
        // The form's keys: Escape and the move shortcuts.
        get_form().m_key_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ControlsOrderForm::on_key_down));
        m_automatic_button->set_checked(true);
        update_buttons();
    });
}

std::wstring ControlsOrderForm::make_shortcuts_hint()
{
    // The key's name and a "+" in place of the Command symbol of other systems.
    const wchar_t* key = L"Ctrl";
    const wchar_t* separator = L"+";
    return Zelk::Strings::format(
        L"%ls%lsUp = move up\n%ls%lsDown = move down\n%ls%lsHome = send to top\n%ls%lsEnd = send to bottom", key,
        separator, key, separator, key, separator, key, separator);
}

bool ControlsOrderForm::run(PVNLib::ComponentManager& manager, const std::vector<std::wstring>& names, bool automatic)
{
    m_is_automatic = automatic;
    m_custom_order.clear();
    m_automatic_order.clear();
    for (const std::wstring& name : names)
    {
        PVNLib::RenderableComponent* component = manager.get_renderable_component(name);
        auto* control = dynamic_cast<PVNLib::ControlComponent*>(component);
        if (control == nullptr)
            Zelk::raise_type_cast_error(component, "PVNLib::ControlComponent");
        m_custom_order.push_back(control);
        m_automatic_order.push_back(control);
    }
    const std::string language = Zelk::Languages::get_current_language();
    std::stable_sort(m_automatic_order.begin(), m_automatic_order.end(),
                     [&](const PVNLib::ControlComponent* a, const PVNLib::ControlComponent* b) {
                         return PVNLib::is_before_in_automatic_controls_order(a, b, language);
                     });
    fill(automatic ? m_automatic_order : m_custom_order);
    update_buttons();
    return show_modal() == RESULT_OK;
}

bool ControlsOrderForm::is_automatic() const
{
    return m_automatic_button->is_checked();
}

std::wstring ControlsOrderForm::get_control_name(std::int32_t index) const
{
    if (index < 0 || index >= m_list->get_item_count())
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid control index %i.", index));
    return static_cast<const PVNLib::ControlComponent*>(m_list->model().get_item_data(index))->get_name();
}

ControlsOrderChangeAction ControlsOrderForm::make_change_action(FilterEditorOperations* host,
                                                                const std::vector<std::wstring>& names, bool automatic,
                                                                bool completed) const
{
    if (!completed)
        return ControlsOrderChangeAction(host, names, names, automatic, automatic);
    std::vector<std::wstring> order;
    for (std::int32_t index = 0; index < m_list->get_item_count(); ++index)
        order.push_back(get_control_name(index));
    return ControlsOrderChangeAction(host, names, order, automatic, is_automatic());
}

void ControlsOrderForm::fill(const std::vector<PVNLib::ControlComponent*>& order)
{
    const std::string language = Zelk::Languages::get_current_language();
    m_list->model().clear();
    for (PVNLib::ControlComponent* control : order)
    {
        std::wstring text = control->get_localized_name().get_value(language);
        if (text.empty())
            text = L"Untitled";
        m_list->add_item_with_data(text, control);
    }
    if (m_list->get_item_count() > 0)
        m_list->set_selected_index(0);
    m_list->invalidate();
}

void ControlsOrderForm::update_buttons()
{
    m_automatic_button->set_checked(m_is_automatic);
    m_custom_button->set_checked(!m_is_automatic);
    const std::int32_t count = m_list->get_item_count();
    const std::int32_t selected = m_list->get_selected_index();
    const bool movable = count >= 2 && !m_is_automatic;
    m_move_down->set_enabled(movable && selected != count - 1);
    m_move_up->set_enabled(movable && selected != 0);
}

void ControlsOrderForm::on_order_kind_click(const Controls::ControlNotificationEventArgs&)
{
    const bool automatic = m_automatic_button->is_checked();
    if (automatic == m_is_automatic)
        return;
    m_is_automatic = automatic;
    update_buttons();
    const double scroll = m_list->get_scroll_position(Controls::SCROLL_VERTICAL);
    const std::int32_t selected = m_list->get_selected_index();
    const void* remembered = selected >= 0 ? m_list->model().get_item_data(selected) : nullptr;
    if (automatic)
    {
        // The user's arrangement, for a switch back to Custom.
        m_custom_order.clear();
        for (std::int32_t index = 0; index < m_list->get_item_count(); ++index)
            m_custom_order.push_back(static_cast<PVNLib::ControlComponent*>(m_list->model().get_item_data(index)));
        fill(m_automatic_order);
    }
    else
        fill(m_custom_order);
    if (remembered != nullptr)
    {
        const std::int32_t found = m_list->model().find_item_by_data(remembered);
        if (found >= 0)
        {
            m_list->set_selected_index(found);
            m_list->set_scroll_position(Controls::SCROLL_VERTICAL, scroll);
        }
    }
    update_buttons();
}

void ControlsOrderForm::on_list_selection_change(const Controls::ControlNotificationEventArgs&)
{
    update_buttons();
}

void ControlsOrderForm::on_draw_item(const Controls::DrawItemEventArgs& arguments)
{
    if (arguments.context == nullptr)
        return;
    Zelk::GraphicsContext& context = *arguments.context;
    if (arguments.index == -1)
    {
        Controls::Utils::fill_region_syscolor(context, arguments.region, 0);
        return;
    }
    if (arguments.index < 0 || arguments.index >= m_list->get_item_count())
        return;
    Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    Controls::RGBColor background = Controls::Utils::get_system_color(0);
    if (arguments.selected && m_list->is_focused())
    {
        text = Controls::Utils::get_system_color(1001);
        background = Controls::Utils::get_system_color(4);
    }
    else if (arguments.selected)
        background = Controls::Utils::blend_system_colors(0, 4, 20);
    const Controls::ControlRect& rect = arguments.item_rect;
    Controls::Utils::fill_rect(context, {rect.left, rect.top, rect.right, rect.bottom}, background);
    Zelk::NativeFont* font = m_list->get_effective_font();
    if (font == nullptr)
        return;
    Controls::Utils::draw_text(context, L" " + m_list->model().get_item_text(arguments.index),
                               {rect.left, rect.top, rect.right, rect.bottom}, *font, text, ITEM_TEXT_FORMAT);
}

void ControlsOrderForm::move_control(std::int32_t from, std::int32_t to)
{
    const std::int32_t count = m_list->get_item_count();
    if (from < 0 || from >= count)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid target index %i in controls ordering.", from));
    if (to < 0 || to >= count)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid target index %i in controls ordering.", to));
    if (to == count - 1)
        m_list->model().move_item_to_bottom(from);
    else if (to == 0)
        m_list->model().move_item_to_top(from);
    else
        m_list->model().swap_items(from, to, true);
    m_list->set_selected_index(to);
    m_list->invalidate();
    update_buttons();
}

void ControlsOrderForm::on_move_up_click(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t selected = m_list->get_selected_index();
    if (selected > 0)
        move_control(selected, selected - 1);
}

void ControlsOrderForm::on_move_down_click(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t selected = m_list->get_selected_index();
    if (selected >= 0 && selected < m_list->get_item_count() - 1)
        move_control(selected, selected + 1);
}

void ControlsOrderForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_help_manager.show_help(&get_form(), CONTROLS_ORDER_TOPIC, L"", L"");
}

void ControlsOrderForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    const Controls::KeyboardEvent& event = arguments.event;
    if (event.key == ESCAPE_KEY && event.has_no_modifiers())
    {
        close(RESULT_CANCEL);
        return;
    }
    const std::int32_t count = m_list->get_item_count();
    if (count < 2 || m_automatic_button->is_checked() || !Controls::is_control_down(event.modifiers))
        return;
    const std::int32_t selected = m_list->get_selected_index();
    const std::int32_t last = count - 1;
    std::int32_t target = -1;
    switch (event.key)
    {
    case Controls::ListKeys::KEY_UP:
        target = selected >= 1 ? selected - 1 : -1;
        break;
    case Controls::ListKeys::KEY_DOWN:
        target = selected >= 0 && selected < last ? selected + 1 : -1;
        break;
    case Controls::ListKeys::KEY_HOME:
        target = selected >= 1 ? 0 : -1;
        break;
    case Controls::ListKeys::KEY_END:
        target = selected >= 0 && selected < last ? last : -1;
        break;
    default:
        return;
    }
    if (target < 0)
        return;
    move_control(selected, target);
    arguments.event.set_handled();
    arguments.event.propagate = false;
}

void ControlsOrderForm::on_list_key(const Controls::KeyboardEventArgs& arguments)
{
    DialogLayout::press_default_on_return(get_form(), arguments);
}

} // namespace PVN
