#include "Application/Editors/InputsOrderForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/DialogRows.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t ALL_SIDES =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;

} // namespace

InputsOrderForm::InputsOrderForm(Controls::Control* parent, PVNLib::TheComponentDispatcher* dispatcher)
    : ModalForm(parent, WIDTH, HEIGHT, L"Order of Inputs"), m_dispatcher(dispatcher)
{
    build([this](Controls::Panel& panel) {
        auto* order = new Controls::GroupBox(&panel);
        order->set_text(L"Order of Inputs");
        order->set_bounds({163, 7, 322, 55});
        order->set_visible(true);
        m_automatic = new Controls::RadioButton(order);
        m_automatic->set_text(L"Automatic");
        m_automatic->set_bounds({12, 20, 85, 40});
        m_automatic->set_focus_order(4);
        m_automatic->set_checked(true);
        m_automatic->set_visible(true);
        m_custom = new Controls::RadioButton(order);
        m_custom->set_text(L"Custom");
        m_custom->set_bounds({87, 20, 152, 40});
        m_custom->set_focus_order(5);
        m_custom->set_visible(true);
        for (Controls::RadioButton* button : {m_automatic, m_custom})
            button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_mode));

        auto* frame = new Controls::Panel(&panel, Controls::PANEL_SOFT_FRAME);
        frame->set_bounds({10, 10, 152, 261});
        frame->set_visible(true);
        const Controls::ControlRect inside = frame->get_client_rect();
        m_list = new Controls::ListBox(frame, Controls::ListBoxModel::STYLE_MEASURED, false);
        m_list->set_bounds({0, 0, inside.width(), inside.height()});
        m_list->set_anchors(ALL_SIDES);
        m_list->set_focus_order(3);
        // The list keeps Return for itself: starting there, Return would not answer the dialog.
        set_focus_first_field(false);
        const double line = m_list->model().get_line_height();
        m_list->model().set_separator_height(true, line);
        m_list->model().set_separator_height(false, line);
        m_list->m_measure_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_measure));
        m_list->m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_draw));
        m_list->m_selection_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_mode));
        m_list->m_key_press_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_key));
        m_list->set_visible(true);

        auto* moves = new Controls::GroupBox(&panel);
        moves->set_bounds({163, 58, 322, 261});
        moves->set_visible(true);
        m_up = new Controls::PushButton(moves, false);
        m_up->set_text(L"Move Up");
        m_up->set_bounds({12, 19, 97, 43});
        m_up->set_focus_order(6);
        m_up->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_move_up));
        m_up->set_visible(true);
        m_down = new Controls::PushButton(moves, false);
        m_down->set_text(L"Move Down");
        m_down->set_bounds({12, 49, 97, 73});
        m_down->set_focus_order(7);
        m_down->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_move_down));
        m_down->set_visible(true);
        auto* keys = new Controls::Label(moves);
        keys->set_word_wrap(true);
        keys->set_text(L"Ctrl+Up = move up\nCtrl+Down = move down\nCtrl+Home = send to top\nCtrl+End = send to bottom");
        keys->set_text_color(Controls::Utils::blend_system_colors(1000, 1, 50));
        keys->set_bounds({13, 85, 153, 165});
        keys->set_visible(true);

        const double separator = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM;
        add_separator(separator);
        get_form().set_default_button(add_button(L"OK", {166, 291, 241, 315}, 1, RESULT_OK));
        add_button(L"Cancel", {248, 291, 323, 315}, 2, RESULT_CANCEL);
        m_help_link = DialogRows::add_help_link_at(&panel, get_form(), L"Order of Inputs", HELP_LINK_TOP, HELP_TOPIC);
        get_form().m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsOrderForm::on_key));
    });
}

std::unique_ptr<PVNLib::CustomClassDefinition> InputsOrderForm::execute(const PVNLib::CustomClassDefinition& definition)
{
    m_model.load(definition);
    show_mode();
    fill_list(m_list->get_selected_index());
    if (show_modal() != RESULT_OK)
        return nullptr;
    return m_model.make_definition(definition);
}

void InputsOrderForm::show_mode()
{
    m_automatic->set_checked(m_model.is_automatic());
    m_custom->set_checked(!m_model.is_automatic());
}

void InputsOrderForm::fill_list(std::int32_t index)
{
    const std::vector<InputGroups::Category> categories = m_model.get_categories();
    m_list->begin_update();
    try
    {
        m_list->model().clear();
        for (std::size_t position = 0; position < categories.size(); ++position)
        {
            const std::wstring& caption = m_model.get_inputs()[position].get_caption();
            m_list->add_item(caption, InputGroups::ends_group(categories, position),
                             InputGroups::starts_group(categories, position));
        }
        if (!categories.empty())
            m_list->set_selected_index(
                std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(categories.size()) - 1));
    }
    catch (...)
    {
        m_list->end_update();
        throw;
    }
    m_list->end_update();
}

void InputsOrderForm::move(InputGroups::Move move)
{
    const std::int32_t index = m_list->get_selected_index();
    const std::int32_t target = InputGroups::get_move_target(m_model.get_categories(), index, move);
    if (target < 0)
        return;
    if (move == InputGroups::MOVE_UP || move == InputGroups::MOVE_DOWN)
        m_model.swap_inputs(index, target);
    else
        m_model.move_input(index, target);
    // The list box item moves along; the group bands stay with the positions.
    Controls::ListBoxModel& rows = m_list->model();
    if (target == rows.get_item_count() - 1)
        rows.move_item_to_bottom(index);
    else if (target == 0)
        rows.move_item_to_top(index);
    else
        rows.move_item(index, target);
    m_list->set_selected_index(target);
    // Any move makes the order a custom one.
    m_model.set_automatic(false, target);
    show_mode();
}

void InputsOrderForm::on_mode(const Controls::ControlNotificationEventArgs&)
{
    const bool automatic = m_automatic->is_checked();
    if (automatic == m_model.is_automatic())
        return;
    const std::int32_t selected = m_model.set_automatic(automatic, m_list->get_selected_index());
    if (automatic)
        fill_list(selected);
    show_mode();
}

void InputsOrderForm::on_move_up(const Controls::ControlNotificationEventArgs&)
{
    move(InputGroups::MOVE_UP);
}

void InputsOrderForm::on_move_down(const Controls::ControlNotificationEventArgs&)
{
    move(InputGroups::MOVE_DOWN);
}

void InputsOrderForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    // Escape cancels only with no modifier key held, the Control key (Super) included.
    if (DialogLayout::is_plain_escape(arguments) && !event.is_command_down())
    {
        close(RESULT_CANCEL);
        return;
    }
    // The moves answer Ctrl and Super alike (the Command and the Control key of the key records).
    if ((!event.is_control_down() && !event.is_command_down()) || m_list->get_selected_index() < 0)
        return;
    InputGroups::Move kind;
    if (!InputGroups::move_of_key(event.key, kind))
        return;
    move(kind);
    event.set_handled();
}

void InputsOrderForm::on_measure(Controls::MeasureItemEventArgs& arguments)
{
    arguments.height = InputRowPainter::measure(*m_list, arguments.index);
}

InputGroups::Category InputsOrderForm::get_drawn_category(const PVNLib::ConnectionPointDescriptor& input)
{
    InputGroups::check_drawable(input.get_type());
    // The band is titled by the group the input is kept in, so that an integer, angle or check box that takes a
    // map heads the map group under " Map Inputs" in the map colours, as every other map input does.
    return InputGroups::get_category(input.get_type(), input.get_flags());
}

void InputsOrderForm::on_draw(const Controls::DrawItemEventArgs& arguments)
{
    if (arguments.index < 0 || static_cast<std::size_t>(arguments.index) >= m_model.get_inputs().size())
    {
        m_painter.paint(*m_list, arguments, InputGroups::MAP, L"");
        return;
    }
    const PVNLib::ConnectionPointDescriptor& input = m_model.get_inputs()[static_cast<std::size_t>(arguments.index)];
    const std::wstring& caption = m_list->model().get_item_text(arguments.index);
    m_painter.paint(*m_list, arguments, get_drawn_category(input), caption.empty() ? L"Untitled" : caption);
}

} // namespace PVN
