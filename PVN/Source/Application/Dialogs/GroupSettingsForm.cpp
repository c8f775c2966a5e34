#include "Application/Dialogs/GroupSettingsForm.h"

#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

namespace PVN
{

GroupSettingsForm::GroupSettingsForm(Controls::Control* parent, std::int32_t group_type)
    : ModalForm(parent, WIDTH, HEIGHT, L"Group Creation Options", Controls::FORM_CLOSABLE, Client::form),
      m_group_type(group_type)
{
    build_on_form([this] {
        auto* box = new Controls::GroupBox(&get_form());
        box->set_text(L"Group type");
        box->set_bounds({12, 10, 209, 70});
        box->set_visible(true);
        const auto radio = [box](const wchar_t* caption, const Controls::ControlRect& bounds, std::uint32_t focus) {
            auto* button = new Controls::RadioButton(box);
            button->set_text(caption);
            button->set_bounds(bounds);
            button->set_focus_order(focus);
            button->set_visible(true);
            return button;
        };
        m_map = radio(L"Map", {8, 17, 121, 37}, 3);
        m_curve = radio(L"Curve", {8, 35, 121, 55}, 4);
        get_form().set_default_button(add_button(L"Create Group", {11, 80, 128, 104}, 1, RESULT_OK,
                                                 [this] { m_group_type = m_map->is_checked() ? 0 : 1; }));
        add_button(L"Cancel", {135, 80, 210, 104}, 2, RESULT_CANCEL);
    });
}

bool GroupSettingsForm::execute()
{
    get_form().center(false);
    m_map->set_checked(m_group_type == 0);
    m_curve->set_checked(m_group_type != 0);
    return show_modal() == RESULT_OK;
}

} // namespace PVN
