// The input editor's field editing: ending the edit of a field (its value checked, applied to the selected
// input or shown with the balloon that tells why it is refused) and the balloon itself.
#include "Application/Editors/InputEditorForm.h"

#include "Application/Editors/BlockSurrounder.h"

#include "Application/Editors/InputRules.h"
#include "Application/Editors/InputsValidatorBalloon.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Edit.h"

#include "Zelk_Core/Strings.h"

#include <cmath>

namespace PVN
{

using InputEditorFormHelpers::InputItem;
using Zelk::Strings::format;

void InputEditorForm::end_display_name_editing()
{
    InputEditorFormHelpers::BlockSurrounder last;
    InputItem* item = selected_item();
    if (item == nullptr)
        return;
    Controls::Edit& field = *m_fields[FIELD_DISPLAY_NAME];
    const std::wstring caption = Zelk::Strings::trim(field.get_text());
    field.set_text(caption);
    if (caption == item->caption)
        return;
    item->caption = caption;
    m_list->invalidate();
    const std::wstring errors = validate_display_name(caption, selected());
    select_item(InputItem(*item));
    if (!errors.empty())
        last.set_action([this, errors] { show_balloon(FIELD_DISPLAY_NAME, errors); });
    else
        m_balloon->hide();
    update_controls();
}

void InputEditorForm::end_script_identifier_editing()
{
    InputEditorFormHelpers::BlockSurrounder last;
    InputItem* item = selected_item();
    if (item == nullptr)
        return;
    Controls::Edit& field = *m_fields[FIELD_SCRIPT_IDENTIFIER];
    const std::wstring identifier = InputRules::make_script_identifier(field.get_text());
    field.set_text(identifier);
    if (identifier == item->name)
        return;
    item->name = identifier;
    const std::wstring errors = validate_script_identifier(selected());
    if (!errors.empty())
        last.set_action([this, errors] { show_balloon(FIELD_SCRIPT_IDENTIFIER, errors); });
    else
    {
        m_balloon->hide();
        update_snippet();
    }
    update_controls();
}

void InputEditorForm::end_minimum_editing()
{
    end_bound_editing(FIELD_MINIMUM);
}

void InputEditorForm::end_maximum_editing()
{
    end_bound_editing(FIELD_MAXIMUM);
}

void InputEditorForm::end_bound_editing(Field field)
{
    InputEditorFormHelpers::BlockSurrounder last;
    InputItem* item = selected_item();
    if (item == nullptr)
        return;
    const std::int32_t position = selected();
    if (item->is_integer_slider())
    {
        std::uint64_t& typed = field == FIELD_MINIMUM ? item->m_typed_minimum : item->m_typed_maximum;
        const std::uint64_t before = typed;
        // Text without digits, or a number past 64 bits, leaves the bound as it was.
        if (const std::optional<std::uint64_t> value = InputRules::parse_bound(m_fields[field]->get_text()))
            typed = *value;
        m_fields[field]->set_text(format(L"%llu", static_cast<unsigned long long>(typed)));
        m_fields[field]->select_all(true);
        if (typed == before)
            return;
        (field == FIELD_MINIMUM ? item->minimum : item->maximum) = static_cast<std::uint32_t>(typed);
    }
    const std::wstring errors = field == FIELD_MINIMUM ? validate_minimum(position) : validate_maximum(position);
    if (!errors.empty())
        last.set_action([this, field, errors] { show_balloon(field, errors); });
    else
        m_balloon->hide();
    update_controls();
}

void InputEditorForm::show_balloon(Field field, const std::wstring& text)
{
    Controls::Edit& edit = *m_fields[field];
    m_balloon_anchor = &edit;
    edit.focus_event.set_suppressed(true);
    try
    {
        const Controls::ControlRect bounds = edit.get_bounds();
        const Zelk::NativePoint anchor = edit.client_to_screen({0, std::floor(bounds.height() / 3) * 2});
        m_balloon->show(anchor, text);
    }
    catch (...)
    {
        edit.focus_event.set_suppressed(false);
        throw;
    }
    edit.focus_event.set_suppressed(false);
}

} // namespace PVN
