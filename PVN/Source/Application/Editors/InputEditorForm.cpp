#include "Application/Editors/InputEditorForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/DialogRows.h"
#include "Application/Editors/AddInputForm.h"
#include "Application/Editors/InputErrorSign.h"
#include "Application/Editors/InputRules.h"
#include "Application/Editors/InputsValidatorBalloon.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListKeys.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

using InputEditorFormHelpers::InputItem;
using Zelk::Strings::format;

namespace
{

constexpr std::int32_t FORWARD_DELETE_KEY = 0xF728;
constexpr std::int32_t RETURN_KEY = 13;
const Controls::RowColumns COLUMNS{6, 112, 120, 258};
constexpr double SIGN_LEFT = 263;
// The range a new integer slider and a new slider start with.
constexpr std::uint32_t NEW_INTEGER_MINIMUM = 1;
constexpr std::uint32_t NEW_INTEGER_MAXIMUM = 10;
constexpr double NEW_SLIDER_MINIMUM = 0.0;
constexpr double NEW_SLIDER_MAXIMUM = 1.0;

Controls::PushButton* make_button(Controls::Control* parent, const wchar_t* caption,
                                  const Controls::ControlRect& bounds, std::uint32_t focus)
{
    auto* button = new Controls::PushButton(parent, false);
    button->set_text(caption);
    button->set_bounds(bounds);
    button->set_focus_order(focus);
    button->set_visible(true);
    return button;
}

// A move button showing the resources folder's picture of the name.
Controls::PushButton* make_picture_button(ServicesHost& services, Controls::Control* parent, const wchar_t* picture,
                                          const Controls::ControlRect& bounds, std::uint32_t focus)
{
    auto* button = new Controls::PushButton(parent, true);
    button->load_image(services.get_resource_path(picture + std::wstring(L".bmp")));
    button->load_disabled_image(services.get_resource_path(picture + std::wstring(L"Disabled.png")));
    button->set_bounds(bounds);
    button->set_focus_order(focus);
    button->set_visible(true);
    return button;
}

} // namespace

InputEditorForm::InputEditorForm(Controls::Control* parent, ServicesHost& services)
    : ModalForm(parent, WIDTH, HEIGHT, L"Input Editor"), m_services(services)
{
    build([this](Controls::Panel& panel) {
        load_error_icons();
        const auto on_button = [this] { return Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_button); };
        m_up = make_picture_button(m_services, &panel, L"InputsUp", {10, 8, 34, 32}, 3);
        m_down = make_picture_button(m_services, &panel, L"InputsDown", {38, 8, 62, 32}, 4);
        auto* sort = new Controls::Label(&panel);
        sort->set_text(L"Sort Order:");
        sort->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        sort->set_vertical_centering(true);
        sort->set_bounds({66, 10, 144, 30});
        sort->set_visible(true);
        m_automatic = new Controls::RadioButton(&panel);
        m_automatic->set_text(L"Automatic");
        m_automatic->set_bounds({150, 10, 232, 30});
        m_automatic->set_focus_order(5);
        m_automatic->set_checked(true);
        m_automatic->set_visible(true);
        m_custom = new Controls::RadioButton(&panel);
        m_custom->set_text(L"Custom");
        m_custom->set_bounds({236, 10, 306, 30});
        m_custom->set_focus_order(6);
        m_custom->set_visible(true);
        for (Controls::RadioButton* button : {m_automatic, m_custom})
            button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_mode));
        m_new = make_button(&panel, L"New Input...", {318, 8, 408, 32}, 7);
        m_delete = make_button(&panel, L"Delete...", {414, 8, 487, 32}, 8);
        for (Controls::PushButton* button : {m_up, m_down, m_new, m_delete})
            button->click_event.set_handler(on_button());

        auto* frame = new Controls::Panel(&panel, Controls::PANEL_SOFT_FRAME);
        frame->set_bounds({10, 40, 192, 240});
        frame->set_visible(true);
        const Controls::ControlRect inside = frame->get_client_rect();
        m_list = new Controls::ListBox(frame, Controls::ListBoxModel::STYLE_MEASURED, false);
        m_list->set_bounds({0, 0, inside.width(), inside.height()});
        m_list->set_focus_order(9);
        const double line = m_list->model().get_line_height();
        m_list->model().set_separator_height(true, line);
        m_list->model().set_separator_height(false, line);
        m_list->m_measure_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_measure));
        m_list->m_draw_item_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputEditorForm::draw_input_row));
        m_list->m_selection_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_selection));
        m_list->m_key_press_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_list_key));
        m_list->set_visible(true);

        m_properties = new Controls::GroupBox(&panel);
        m_properties->set_bounds({200, 36, 487, 240});
        m_properties->set_visible(true);
        m_empty = new Controls::Label(m_properties);
        m_empty->set_word_wrap(true);
        m_empty->set_alignment(Controls::LABEL_ALIGN_CENTER);
        m_empty->set_text(L"This script component has no inputs yet.\nTo add them, click New Input.");
        m_empty->set_bounds({10, 20, 277, 60});

        const auto edit = [this](std::uint32_t focus, std::uint32_t length) {
            auto* field = new Controls::Edit(m_properties);
            field->set_max_length(length);
            field->set_focus_order(focus);
            return field;
        };
        m_type = edit(10, 40);
        m_type->set_typing_blocked(true);
        m_labels[0] = DialogRows::add_row(m_properties, L"Input Type", *m_type, COLUMNS, 22, 22);
        const wchar_t* const captions[] = {L"Display Name", L"Script Identifier", L"Minimum Value", L"Maximum Value"};
        const double tops[] = {48, 74, 146, 172};
        const std::uint32_t focus[] = {11, 12, 14, 16};
        for (std::size_t index = 0; index < m_fields.size(); ++index)
        {
            m_fields[index] = edit(focus[index], index < 2 ? 30 : 19);
            m_labels[index < 2 ? 1 + index : 3 + index] =
                DialogRows::add_row(m_properties, captions[index], *m_fields[index], COLUMNS, tops[index], 22);
            m_fields[index]->focus_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_field_focus));
            m_fields[index]->key_down_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_field_key));
            if (index >= 2)
                m_fields[index]->char_event.set_handler(
                    Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_bound_char));
            m_signs[index] = new InputErrorSign(m_properties, *m_error_icon);
            m_signs[index]->set_bounds(
                {SIGN_LEFT, tops[index] + 3, SIGN_LEFT + InputErrorSign::SIZE, tops[index] + 3 + InputErrorSign::SIZE});
            m_signs[index]->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_sign));
        }
        const auto check = [this](const wchar_t* caption, double top, std::uint32_t focus, Controls::Label*& label) {
            auto* box = new Controls::CheckBox(m_properties);
            box->set_focus_order(focus);
            label = DialogRows::add_row(
                m_properties, caption, *box,
                {COLUMNS.label_left, COLUMNS.label_right, COLUMNS.field_left, COLUMNS.field_left + 18}, top, 17);
            box->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_flag));
            return box;
        };
        m_required = check(L"Required Input", 102, 13, m_labels[3]);
        m_hdr = check(L"HDR Input", 124, 15, m_labels[4]);

        Controls::EditOptions options;
        options.multi_line = true;
        m_snippet = new Controls::Edit(&panel, options);
        m_snippet->set_typing_blocked(true);
        m_snippet->set_bounds({10, 246, 487, 300});
        m_snippet->set_visible(true);

        const double separator = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM;
        add_separator(separator);
        add_ok_cancel(WIDTH, separator + 12, L"OK", 0, [this] { on_ok(); });
        DialogRows::add_help_link(&panel, get_form(), L"Input Editor", HEIGHT, HELP_TOPIC);

        get_form().m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_key));
        get_form().m_close_query_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_close_query));
        get_form().m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_bounds));
        get_form().m_scale_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_scale));
        get_form().m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputEditorForm::on_shown));
        m_balloon = std::make_unique<InputsValidatorBalloon>(&get_form(), m_services);
    });
}

InputEditorForm::~InputEditorForm() = default;

void InputEditorForm::release()
{
    Zelk::DeferredException deferred;
    if (m_balloon)
        deferred.run([&] { m_balloon->release(); });
    m_balloon.reset();
    m_items.clear();
    m_loaded_items.clear();
    deferred.run([&] { ModalForm::release(); });
    // After the form: its signs draw them until then.
    for (std::unique_ptr<Controls::BitmapWrapper>* picture : {&m_error_icon, &m_small_error_icon})
        if (*picture)
        {
            deferred.run([&] { (*picture)->release(); });
            picture->reset();
        }
    deferred.raise_if_any();
}

std::unique_ptr<PVNLib::CustomClassDefinition> InputEditorForm::execute(const PVNLib::CustomClassDefinition& definition)
{
    const PVNLib::ComponentInterfaceDescription& inputs = definition.get_interface_description();
    m_is_automatic_order = load_items(inputs);
    m_automatic->set_checked(m_is_automatic_order);
    m_custom->set_checked(!m_is_automatic_order);
    m_is_committed = false;
    rebuild_list(m_list->get_selected_index());
    update_controls();
    if (show_modal() != RESULT_OK)
        return nullptr;
    return std::make_unique<PVNLib::CustomClassDefinition>(
        definition.get_class_name(), definition.get_base_class_name(), definition.get_class_info(),
        m_items.make_interface_description(), definition.get_display_name());
}

// ---- Storage ----

InputItem InputEditorForm::insert_item(const PVNLib::ConnectionPointDescriptor& descriptor)
{
    InputGroups::check_supported(descriptor.get_type());
    const InputItem item(descriptor);
    const std::size_t position =
        InputGroups::get_insert_position(m_items.get_kinds(), item.get_category(), item.type, item.flags);
    InputsStorage::Items& items = m_items.get_items();
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), item);
    return item;
}

bool InputEditorForm::compare_automatic_order(const InputItem& a, const InputItem& b)
{
    if (a.type != b.type)
        return InputGroups::get_type_rank(a.type) < InputGroups::get_type_rank(b.type);
    if (a.type == PVNLib::CONNECTION_POINT_GRAYSCALE && a.is_samplable() != b.is_samplable())
        return a.is_samplable();
    return a.caption < b.caption;
}

bool InputEditorForm::load_items(const PVNLib::ComponentInterfaceDescription& description)
{
    m_items.clear();
    for (const PVNLib::ConnectionPointDescriptor& descriptor : description)
        insert_item(descriptor);
    m_loaded_items = m_items;
    InputsStorage::Items sorted = m_items.get_items();
    std::stable_sort(sorted.begin(), sorted.end(), compare_automatic_order);
    return sorted == m_items.get_items();
}

void InputEditorForm::sort_automatic()
{
    InputsStorage::Items& items = m_items.get_items();
    std::stable_sort(items.begin(), items.end(), compare_automatic_order);
}

// ---- Rules ----

std::wstring InputEditorForm::validate_display_name(const std::wstring& caption, std::int32_t position,
                                                    const std::wstring& separator) const
{
    return InputRules::validate_display_name(m_items.get_items(), caption, position, separator);
}

void InputEditorForm::update_validity(std::int32_t position)
{
    InputItem& item = m_items.at(position);
    item.m_is_valid =
        validate_display_name(item.caption, position).empty() && validate_script_identifier(position).empty() &&
        (!item.is_integer_slider() || (validate_minimum(position).empty() && validate_maximum(position).empty()));
}

void InputEditorForm::update_all_validity()
{
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(m_items.size()); ++position)
        update_validity(position);
}

std::wstring InputEditorForm::validate_script_identifier(std::int32_t position) const
{
    return InputRules::validate_script_identifier(m_items.get_items(), position);
}

std::wstring InputEditorForm::validate_minimum(std::int32_t position) const
{
    return InputRules::validate_minimum(m_items.get_items(), position);
}

std::wstring InputEditorForm::validate_maximum(std::int32_t position) const
{
    return InputRules::validate_maximum(m_items.get_items(), position);
}

bool InputEditorForm::is_display_name_unique(const std::wstring& caption, std::int32_t position) const
{
    return InputRules::is_display_name_unique(m_items.get_items(), caption, position);
}

bool InputEditorForm::is_script_identifier_unique(const std::wstring& identifier, std::int32_t position) const
{
    return InputRules::is_script_identifier_unique(m_items.get_items(), identifier, position);
}

bool InputEditorForm::has_invalid_characters(const std::wstring& text, bool spaces_allowed)
{
    return InputRules::has_invalid_characters(text, spaces_allowed);
}

std::wstring InputEditorForm::make_script_identifier(const std::wstring& text)
{
    return InputRules::make_script_identifier(text);
}

std::wstring InputEditorForm::errors_of(Field field, std::int32_t position) const
{
    switch (field)
    {
    case FIELD_DISPLAY_NAME:
        return validate_display_name(m_items.at(position).caption, position);
    case FIELD_SCRIPT_IDENTIFIER:
        return validate_script_identifier(position);
    case FIELD_MINIMUM:
        return validate_minimum(position);
    case FIELD_MAXIMUM:
        return validate_maximum(position);
    }
    return {};
}

// ---- The list ----

std::int32_t InputEditorForm::selected() const
{
    const std::int32_t index = m_list->get_selected_index();
    return index >= 0 && static_cast<std::size_t>(index) < m_items.size() ? index : -1;
}

InputItem* InputEditorForm::selected_item()
{
    const std::int32_t index = selected();
    return index < 0 ? nullptr : &m_items.at(index);
}

void InputEditorForm::rebuild_list(std::int32_t index)
{
    m_list->model().clear();
    if (!m_items.empty())
    {
        const std::vector<InputGroups::Category> categories = m_items.get_categories();
        m_list->begin_update();
        try
        {
            for (std::size_t position = 0; position < categories.size(); ++position)
                m_list->add_item(m_items.get_items()[position].caption, InputGroups::ends_group(categories, position),
                                 InputGroups::starts_group(categories, position));
        }
        catch (...)
        {
            m_list->end_update();
            throw;
        }
        m_list->end_update();
        const auto last = static_cast<std::int32_t>(m_items.size()) - 1;
        m_list->set_selected_index(index < 0 ? 0 : std::min(index, last));
    }
    update_all_validity();
}

void InputEditorForm::select_item(const InputItem& item)
{
    if (m_is_automatic_order)
        sort_automatic();
    rebuild_list(m_items.find_item(item));
}

void InputEditorForm::set_automatic_order(bool automatic)
{
    if (automatic == m_is_automatic_order)
        return;
    m_is_automatic_order = automatic;
    m_automatic->set_checked(automatic);
    m_custom->set_checked(!automatic);
    if (automatic && !m_items.empty())
    {
        const std::int32_t index = std::max(selected(), 0);
        select_item(InputItem(m_items.at(index)));
    }
}

void InputEditorForm::move(InputGroups::Move move)
{
    const std::int32_t position = selected();
    const std::int32_t target = m_items.get_move_target(position, move);
    if (target < 0)
        return;
    if (move == InputGroups::MOVE_UP || move == InputGroups::MOVE_DOWN)
        swap_items(position, target);
    else
        move_item_to(position, target);
    set_automatic_order(false);
    update_controls();
}

void InputEditorForm::swap_items(std::int32_t from, std::int32_t to)
{
    m_items.swap_items(from, to);
    move_row(from, to);
}

void InputEditorForm::move_item_to(std::int32_t from, std::int32_t to)
{
    m_items.move_item_to(from, to);
    move_row(from, to);
}

void InputEditorForm::move_row(std::int32_t from, std::int32_t to)
{
    Controls::ListBoxModel& rows = m_list->model();
    if (to == rows.get_item_count() - 1)
        rows.move_item_to_bottom(from);
    else if (to == 0)
        rows.move_item_to_top(from);
    else
        rows.move_item(from, to);
    m_list->set_selected_index(to);
}

// ---- The property fields ----

void InputEditorForm::show_selected_input()
{
    m_balloon->hide();
    const InputItem* item = selected_item();
    if (item == nullptr)
    {
        m_snippet->set_text(L"");
        return;
    }
    m_type->set_text(InputRules::get_type_name(item->type, item->flags));
    m_fields[FIELD_DISPLAY_NAME]->set_text(item->caption);
    m_fields[FIELD_SCRIPT_IDENTIFIER]->set_text(item->name);
    const bool required = !item->is_control_input();
    m_required->set_visible(required);
    m_labels[3]->set_visible(required);
    m_required->set_checked(item->is_required());
    m_hdr->set_visible(item->is_map_input());
    m_labels[4]->set_visible(item->is_map_input());
    m_hdr->set_checked(item->is_hdr());
    update_snippet();
    const bool bounds = item->is_integer_slider();
    m_fields[FIELD_MINIMUM]->set_text(format(L"%u", item->minimum));
    m_fields[FIELD_MAXIMUM]->set_text(format(L"%u", item->maximum));
    for (Field field : {FIELD_MINIMUM, FIELD_MAXIMUM})
        m_fields[field]->set_visible(bounds);
    m_labels[5]->set_visible(bounds);
    m_labels[6]->set_visible(bounds);
    update_signs();
}

void InputEditorForm::update_snippet()
{
    const InputItem* item = selected_item();
    m_snippet->set_text(item != nullptr ? InputRules::make_snippet(item) : std::wstring());
}

void InputEditorForm::update_signs()
{
    const std::int32_t position = selected();
    for (std::size_t field = 0; field < m_signs.size(); ++field)
    {
        const bool shown =
            position >= 0 && m_fields[field]->is_visible() && !errors_of(static_cast<Field>(field), position).empty();
        m_signs[field]->set_visible(shown);
    }
}

void InputEditorForm::update_controls()
{
    update_all_validity();
    const bool empty = m_items.empty();
    m_empty->set_visible(empty);
    if (empty)
    {
        for (Controls::Label* label : m_labels)
            label->set_visible(false);
        for (Controls::Edit* field : m_fields)
            field->set_visible(false);
        for (InputErrorSign* sign : m_signs)
            sign->set_visible(false);
        m_type->set_visible(false);
        m_required->set_visible(false);
        m_hdr->set_visible(false);
        m_snippet->set_text(L"");
    }
    else
    {
        for (std::size_t label = 0; label < 3; ++label)
            m_labels[label]->set_visible(true);
        m_type->set_visible(true);
        m_fields[FIELD_DISPLAY_NAME]->set_visible(true);
        m_fields[FIELD_SCRIPT_IDENTIFIER]->set_visible(true);
        update_signs();
    }
    m_list->invalidate();
}

// ---- Adding and deleting ----

void InputEditorForm::add_input()
{
    if (m_items.size() >= InputsStorage::MAX_INPUTS)
    {
        show_message_box(get_form().get_handle(), L"The maximum allowed number of connection points is exceeded.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    PVNLib::ConnectionPointDescriptor descriptor(L"", L"", PVNLib::CONNECTION_POINT_ANGLE, 0, 0, 0);
    AddInputForm form(*this);
    Zelk::ReleaseGuard guard(form);
    const bool added = form.execute(descriptor);
    guard.release();
    if (!added)
        return;
    PVNLib::ConnectionPointDescriptor input(InputRules::make_new_identifier(m_items.get_items(), descriptor.get_name()),
                                            descriptor.get_caption(), descriptor.get_type(), descriptor.get_flags(), 0,
                                            0);
    const InputItem shape(input);
    if (shape.is_integer_slider())
        input.set_unsigned_range(NEW_INTEGER_MINIMUM, NEW_INTEGER_MAXIMUM);
    else if (shape.is_slider())
        input.set_double_range(NEW_SLIDER_MINIMUM, NEW_SLIDER_MAXIMUM);
    select_item(insert_item(input));
    update_controls();
}

void InputEditorForm::delete_input()
{
    const std::int32_t position = selected();
    if (position < 0)
        return;
    const std::uint32_t answer = show_message_box(
        get_form().get_handle(), format(L"Delete the %ls input?", m_items.at(position).caption.c_str()),
        MESSAGE_BUTTONS_YES_NO, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    if (answer != PVNCommon::MESSAGE_RESULT_YES)
        return;
    m_items.remove_item(position);
    rebuild_list(position);
    update_controls();
}

// ---- Handlers ----

void InputEditorForm::on_selection(const Controls::ControlNotificationEventArgs&)
{
    show_selected_input();
}

void InputEditorForm::on_measure(Controls::MeasureItemEventArgs& arguments)
{
    arguments.height = InputRowPainter::measure(*m_list, arguments.index);
}

void InputEditorForm::draw_input_row(const Controls::DrawItemEventArgs& arguments)
{
    if (arguments.index < 0 || static_cast<std::size_t>(arguments.index) >= m_items.size())
    {
        m_painter.paint(*m_list, arguments, InputGroups::MAP, L"");
        return;
    }
    const InputItem& item = m_items.at(arguments.index);
    InputGroups::check_drawable(item.type);
    const double inset = item.m_is_valid ? 0 : InputErrorSign::SIZE;
    const Controls::ControlRect row = m_painter.paint(*m_list, arguments, item.get_category(), item.caption, inset);
    if (!item.m_is_valid)
        InputErrorSign::draw_small(*arguments.context, row.right - InputErrorSign::SIZE + 2,
                                   row.top + (row.height() - InputErrorSign::SMALL_SIZE) / 2, *m_small_error_icon);
}

void InputEditorForm::on_list_key(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key == FORWARD_DELETE_KEY && arguments.event.has_no_modifiers())
    {
        arguments.event.set_handled();
        delete_input();
        return;
    }
    on_key(arguments);
}

void InputEditorForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    Controls::KeyboardEvent& event = arguments.event;
    if (DialogLayout::is_plain_escape(arguments))
    {
        event.set_handled();
        close(RESULT_CANCEL);
        return;
    }
    if ((event.modifiers & Controls::ListKeys::CONTROL_BIT) == 0)
        return;
    InputGroups::Move kind;
    if (!InputGroups::move_of_key(event.key, kind))
        return;
    move(kind);
    event.set_handled();
}

void InputEditorForm::end_field_editing(const void* field)
{
    if (field == m_fields[FIELD_DISPLAY_NAME])
        end_display_name_editing();
    else if (field == m_fields[FIELD_SCRIPT_IDENTIFIER])
        end_script_identifier_editing();
    else if (field == m_fields[FIELD_MINIMUM])
        end_minimum_editing();
    else if (field == m_fields[FIELD_MAXIMUM])
        end_maximum_editing();
}

void InputEditorForm::on_field_focus(const Controls::FocusEventArgs& arguments)
{
    if (arguments.event.focused)
        return;
    end_field_editing(arguments.sender);
}

void InputEditorForm::on_field_key(const Controls::KeyboardEventArgs& arguments)
{
    if (arguments.event.key != RETURN_KEY || !arguments.event.has_no_modifiers())
        return;
    arguments.event.set_handled();
    end_field_editing(arguments.sender);
}

void InputEditorForm::on_bound_char(const Controls::KeyboardEventArgs& arguments)
{
    const std::int32_t key = arguments.event.key;
    if (key > 27 && (key < '0' || key > '9'))
        arguments.event.set_handled();
}

void InputEditorForm::on_sign(const Controls::ControlNotificationEventArgs& arguments)
{
    const std::int32_t position = selected();
    if (position < 0)
        return;
    for (std::size_t field = 0; field < m_signs.size(); ++field)
    {
        if (arguments.sender != m_signs[field])
            continue;
        const std::wstring errors = errors_of(static_cast<Field>(field), position);
        if (!errors.empty())
            show_balloon(static_cast<Field>(field), errors);
    }
}

void InputEditorForm::on_flag(const Controls::ControlNotificationEventArgs& arguments)
{
    InputItem* item = selected_item();
    if (item == nullptr)
        return;
    if (arguments.sender == m_required && m_required->is_checked() != item->is_required())
        item->set_required(m_required->is_checked());
    else if (arguments.sender == m_hdr && m_hdr->is_checked() != item->is_hdr())
        item->set_hdr(m_hdr->is_checked());
    else
        return;
    select_item(InputItem(*item));
}

void InputEditorForm::on_mode(const Controls::ControlNotificationEventArgs&)
{
    set_automatic_order(m_automatic->is_checked());
}

void InputEditorForm::on_button(const Controls::ControlNotificationEventArgs& arguments)
{
    if (arguments.sender == m_up)
        move(InputGroups::MOVE_UP);
    else if (arguments.sender == m_down)
        move(InputGroups::MOVE_DOWN);
    else if (arguments.sender == m_new)
        add_input();
    else if (arguments.sender == m_delete)
        delete_input();
}

void InputEditorForm::on_ok()
{
    // OK takes the focus; the field being edited takes over its text first, as when it loses the focus (its
    // end of editing changes nothing when the focus change already ran it).
    const void* editing = nullptr;
    for (const Field index : {FIELD_DISPLAY_NAME, FIELD_SCRIPT_IDENTIFIER, FIELD_MINIMUM, FIELD_MAXIMUM})
        if (m_fields[index]->is_focused())
            editing = m_fields[index];
    if (Controls::ChildControl* ok = get_form().get_default_button(); ok != nullptr && !ok->is_focused())
        ok->set_focus();
    if (editing != nullptr)
        end_field_editing(editing);
    if (m_items.get_items() != m_loaded_items.get_items())
    {
        update_all_validity();
        if (!m_items.all_valid())
        {
            m_balloon->hide();
            show_message_box(get_form().get_handle(),
                             L"There are errors in entered data (denoted by red warning signs).\nAll errors must be "
                             L"fixed before proceeding.",
                             MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            return;
        }
    }
    m_is_committed = true;
    close(RESULT_OK);
}

void InputEditorForm::on_close_query(Controls::CloseQueryEventArgs& arguments)
{
    if (m_is_committed || m_items.get_items() == m_loaded_items.get_items())
        return;
    const std::uint32_t answer =
        show_message_box(get_form().get_handle(), L"Are you sure you want to cancel changes?", MESSAGE_BUTTONS_YES_NO,
                         MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    arguments.can_close = answer == PVNCommon::MESSAGE_RESULT_YES;
}

void InputEditorForm::load_error_icons()
{
    const std::wstring resources = m_services.get_resource_path(L"");
    const double backing_scale = get_form().get_scale_factor();
    std::unique_ptr<Controls::BitmapWrapper> big =
        InputErrorSign::read_picture(resources, L"ErrorIconBig.bmp", backing_scale, InputErrorSign::SIZE,
                                     L"Invalid dimensions for warning bitmap.", true);
    std::unique_ptr<Controls::BitmapWrapper> small;
    try
    {
        small = InputErrorSign::read_picture(resources, L"ErrorSmall.tga", backing_scale, InputErrorSign::SMALL_SIZE,
                                             L"Invalid dimensions for small warning bitmap.", false);
    }
    catch (...)
    {
        big->release();
        throw;
    }
    // The signs and the list let go of the pictures of the old scale before they are released.
    for (InputErrorSign* sign : m_signs)
        if (sign != nullptr)
            sign->set_picture(*big);
    if (m_list != nullptr)
        m_list->invalidate();
    Zelk::DeferredException deferred;
    for (std::unique_ptr<Controls::BitmapWrapper>* old : {&m_error_icon, &m_small_error_icon})
        if (*old)
            deferred.run([&] { (*old)->release(); });
    m_error_icon = std::move(big);
    m_small_error_icon = std::move(small);
    deferred.raise_if_any();
}

void InputEditorForm::on_scale(const Controls::ControlNotificationEventArgs&)
{
    load_error_icons();
    for (InputErrorSign* sign : m_signs)
        sign->cut_corners();
}

void InputEditorForm::on_shown(const Controls::ShowEventArgs&)
{
    if (m_balloon != nullptr)
        m_balloon->hide();
}

void InputEditorForm::on_bounds(const Controls::ControlNotificationEventArgs&)
{
    if (m_balloon == nullptr || !m_balloon->is_visible() || m_balloon_anchor == nullptr)
        return;
    const Controls::ControlRect bounds = m_balloon_anchor->get_bounds();
    m_balloon->move_to(m_balloon_anchor->client_to_screen({0, std::floor(bounds.height() / 3) * 2}));
}

} // namespace PVN
