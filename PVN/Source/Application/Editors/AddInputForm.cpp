#include "Application/Editors/AddInputForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Editors/InputEditorForm.h"
#include "Application/Editors/InputRules.h"
#include "Application/Services/MessageBoxes.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

struct TypeRow
{
    const wchar_t* text;
    bool header;
    bool gap;
    std::uint32_t type;
    // -1 leaves the samplable flag, 0 clears it, 1 sets it.
    int samplable;
};

constexpr TypeRow TYPE_ROWS[] = {
    {L"Color Map", true, false, PVNLib::CONNECTION_POINT_COLOR, -1},
    {L"Grayscale Map", false, true, PVNLib::CONNECTION_POINT_GRAYSCALE, 1},
    {L"Slider", true, false, PVNLib::CONNECTION_POINT_GRAYSCALE, 0},
    {L"Angle", false, false, PVNLib::CONNECTION_POINT_ANGLE, -1},
    {L"Integer Slider", false, false, PVNLib::CONNECTION_POINT_UNSIGNED, -1},
    {L"Checkbox", false, true, PVNLib::CONNECTION_POINT_BOOL, -1},
    {L"Curve", true, false, PVNLib::CONNECTION_POINT_CURVE, -1},
};

constexpr std::size_t ROW_COUNT = sizeof(TYPE_ROWS) / sizeof(TYPE_ROWS[0]);

// The descriptor with a new name, caption, type and flags; its group interface and editor style as they were.
PVNLib::ConnectionPointDescriptor changed(const PVNLib::ConnectionPointDescriptor& descriptor, const std::wstring& name,
                                          const std::wstring& caption, std::uint32_t type, std::uint32_t flags)
{
    return PVNLib::ConnectionPointDescriptor(name, caption, type, flags, descriptor.get_group_interface(),
                                             descriptor.get_editor_style());
}

InputGroups::Category category_of(std::size_t row)
{
    return row <= 1 ? InputGroups::MAP : row <= 5 ? InputGroups::NUMERIC : InputGroups::CURVE;
}

} // namespace

AddInputForm::AddInputForm(InputEditorForm& owner)
    : ModalForm(&owner.get_form(), WIDTH, HEIGHT, L"Add New Input"), m_owner(owner)
{
    build([this](Controls::Panel& panel) {
        auto* name_label = new Controls::Label(&panel);
        name_label->set_text(L"Input Name:");
        name_label->set_auto_size(true);
        name_label->set_bounds({10, 10, 160, 24});
        name_label->set_visible(true);
        m_name = new Controls::Edit(&panel);
        m_name->set_max_length(static_cast<std::uint32_t>(InputRules::MAX_NAME_LENGTH));
        m_name->set_bounds({10, 28, WIDTH - 10, 50});
        m_name->set_focus_order(3);
        m_name->set_visible(true);
        auto* type_label = new Controls::Label(&panel);
        type_label->set_text(L"Input Type:");
        type_label->set_auto_size(true);
        type_label->set_bounds({10, 60, 160, 74});
        type_label->set_visible(true);

        auto* frame = new Controls::Panel(&panel, Controls::PANEL_SOFT_FRAME);
        frame->set_bounds({10, 78, WIDTH - 10, HEIGHT - 46});
        frame->set_visible(true);
        const Controls::ControlRect inside = frame->get_client_rect();
        m_types = new Controls::ListBox(frame, Controls::ListBoxModel::STYLE_MEASURED, false);
        m_types->set_bounds({0, 0, inside.width(), inside.height()});
        m_types->set_focus_order(4);
        const double line = m_types->model().get_line_height();
        m_types->model().set_separator_height(true, line);
        m_types->model().set_separator_height(false, line);
        m_types->m_measure_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AddInputForm::on_measure));
        m_types->m_draw_item_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AddInputForm::on_draw));
        for (const TypeRow& row : TYPE_ROWS)
            m_types->add_item(row.text, row.gap, row.header);
        m_types->set_selected_index(0);
        m_types->set_visible(true);

        add_ok_cancel(WIDTH, HEIGHT - 12 - DialogLayout::BUTTON_HEIGHT, L"OK", 0, [this] { on_ok(); });
        get_form().m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &AddInputForm::on_show));
    });
}

bool AddInputForm::execute(PVNLib::ConnectionPointDescriptor& descriptor)
{
    m_descriptor = &descriptor;
    const bool accepted = show_modal() == RESULT_OK;
    m_descriptor = nullptr;
    return accepted;
}

void AddInputForm::on_ok()
{
    const std::wstring name = Zelk::Strings::trim(m_name->get_text());
    if (name.empty())
    {
        show_message_box(get_form().get_handle(), L"Empty names not allowed.", MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    // The caption is the trimmed text, also when the name is then refused.
    if (m_descriptor != nullptr)
        *m_descriptor =
            changed(*m_descriptor, m_descriptor->get_name(), name, m_descriptor->get_type(), m_descriptor->get_flags());
    const std::wstring errors = m_owner.validate_display_name(name, -1, L"\n");
    if (!errors.empty())
    {
        show_message_box(get_form().get_handle(), L"The input name is invalid:\n" + errors, MESSAGE_BUTTONS_OK,
                         MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    const std::int32_t selected = m_types->get_selected_index();
    if (m_descriptor == nullptr || selected < 0 || static_cast<std::size_t>(selected) >= ROW_COUNT)
        return;
    const TypeRow& row = TYPE_ROWS[selected];
    std::uint32_t flags = m_descriptor->get_flags();
    if (row.samplable == 1)
        flags |= PVNLib::CONNECTION_POINT_SAMPLABLE;
    else if (row.samplable == 0)
        flags &= ~static_cast<std::uint32_t>(PVNLib::CONNECTION_POINT_SAMPLABLE);
    *m_descriptor = changed(*m_descriptor, name, name, row.type, flags);
    close(RESULT_OK);
}

void AddInputForm::on_show(const Controls::ShowEventArgs&)
{
    m_name->set_focus();
}

void AddInputForm::on_measure(Controls::MeasureItemEventArgs& arguments)
{
    arguments.height = InputRowPainter::measure(*m_types, arguments.index);
}

void AddInputForm::on_draw(const Controls::DrawItemEventArgs& arguments)
{
    const bool row = arguments.index >= 0 && static_cast<std::size_t>(arguments.index) < ROW_COUNT;
    m_painter.paint(*m_types, arguments,
                    row ? category_of(static_cast<std::size_t>(arguments.index)) : InputGroups::MAP,
                    row ? TYPE_ROWS[arguments.index].text : L"");
}

} // namespace PVN
