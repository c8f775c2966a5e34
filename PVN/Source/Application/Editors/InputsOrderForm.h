// The modal "Order of Inputs" dialog of a custom component class: its inputs in their three groups, in the
// automatic order or arranged by hand inside each group (the buttons, or Ctrl with Up, Down, Home and End).
// On OK it hands back a new definition of the class with the inputs in that order.
#pragma once

#include "Application/Dialogs/ModalForm.h"
#include "Application/Editors/InputRowPainter.h"
#include "Application/Editors/InputsOrderModel.h"

#include <memory>

namespace Controls
{
class DrawItemEventArgs;
class KeyboardEventArgs;
class LinkLabel;
class ListBox;
class MeasureItemEventArgs;
class PushButton;
class RadioButton;
} // namespace Controls

namespace PVNLib
{
class CustomClassDefinition;
class TheComponentDispatcher;
} // namespace PVNLib

namespace PVN
{

class InputsOrderForm : public ModalForm
{
public:
    static constexpr std::int32_t HELP_TOPIC = 28;
    static constexpr double WIDTH = 333;
    static constexpr double HEIGHT = 325;
    static constexpr double HELP_LINK_TOP = 297;

    // The dispatcher of the component whose class is ordered is kept for the dialog's life; nothing reads it.
    explicit InputsOrderForm(Controls::Control* parent, PVNLib::TheComponentDispatcher* dispatcher = nullptr);

    // A new definition with the inputs in the chosen order, or none when cancelled. LogicError for a class
    // with a list input, before anything is shown.
    std::unique_ptr<PVNLib::CustomClassDefinition> execute(const PVNLib::CustomClassDefinition& definition);

    // The group under whose band and colours a row of the input is drawn: the group it is kept in. LogicError
    // "Connection point type '%d' is not supported by the input editor" for a list input.
    static InputGroups::Category get_drawn_category(const PVNLib::ConnectionPointDescriptor& input);

    Controls::ListBox& get_list() { return *m_list; }
    Controls::RadioButton& get_automatic_button() { return *m_automatic; }
    Controls::RadioButton& get_custom_button() { return *m_custom; }
    Controls::PushButton& get_up_button() { return *m_up; }
    Controls::PushButton& get_down_button() { return *m_down; }
    Controls::LinkLabel& get_help_link() { return *m_help_link; }
    const InputsOrderModel& get_model() const { return m_model; }
    PVNLib::TheComponentDispatcher* get_dispatcher() const { return m_dispatcher; }

private:
    void fill_list(std::int32_t index);
    void show_mode();
    void move(InputGroups::Move move);
    void on_mode(const Controls::ControlNotificationEventArgs& arguments);
    void on_move_up(const Controls::ControlNotificationEventArgs& arguments);
    void on_move_down(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_measure(Controls::MeasureItemEventArgs& arguments);
    void on_draw(const Controls::DrawItemEventArgs& arguments);

    PVNLib::TheComponentDispatcher* m_dispatcher;
    InputsOrderModel m_model;
    InputRowPainter m_painter;
    Controls::ListBox* m_list = nullptr;
    Controls::RadioButton* m_automatic = nullptr;
    Controls::RadioButton* m_custom = nullptr;
    Controls::PushButton* m_up = nullptr;
    Controls::PushButton* m_down = nullptr;
    Controls::LinkLabel* m_help_link = nullptr;
};

} // namespace PVN
