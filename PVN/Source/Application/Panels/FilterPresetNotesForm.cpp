#include "Application/Panels/FilterPresetNotesForm.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Widgets/LocalizedEdit.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Languages.h"

namespace PVN
{

FilterPresetNotesForm::FilterPresetNotesForm(Controls::Control* parent, ApplicationResources& resources)
    : ModalForm(parent, WIDTH, HEIGHT, L"Notes"), m_resources(resources)
{
    bind_key(this, &FilterPresetNotesForm::on_form_keyboard);
    build([this](Controls::Panel& panel) {
        Controls::EditOptions options;
        options.multi_line = true;
        m_notes_edit = new Controls::LocalizedEdit(&panel, true, options);
        m_notes_edit->set_max_length(MAX_LENGTH);
        m_notes_edit->set_bounds({10, 10, WIDTH - 10, HEIGHT - 24 - DialogLayout::BUTTON_HEIGHT});
        m_notes_edit->set_focus_order(3);
        m_notes_edit->set_visible(true);
        const OkCancelButtons buttons =
            add_ok_cancel(WIDTH, HEIGHT - 12 - DialogLayout::BUTTON_HEIGHT, L"OK", RESULT_OK);
        m_ok_button = buttons.ok;
        m_cancel_button = buttons.cancel;
        m_ok_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterPresetNotesForm::on_ok_click));
        m_cancel_button->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterPresetNotesForm::on_cancel_click));
        get_form().m_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &FilterPresetNotesForm::on_form_show));
    });
    get_form().center(false);
}

void FilterPresetNotesForm::on_form_keyboard(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        close(RESULT_CANCEL);
}

// OK takes any text, an empty one too.
void FilterPresetNotesForm::on_ok_click(const Controls::ControlNotificationEventArgs&)
{
    close(RESULT_OK);
}

void FilterPresetNotesForm::on_cancel_click(const Controls::ControlNotificationEventArgs&)
{
    close(RESULT_CANCEL);
}

void FilterPresetNotesForm::on_form_show(const Controls::ShowEventArgs& arguments)
{
    if (arguments.shown)
        m_notes_edit->set_focus();
}

bool FilterPresetNotesForm::execute(PVNLib::FilterInfo& filter, PVNLib::Preset& preset)
{
    m_notes_edit->set_localized_text(
        Zelk::LocalizedString(preset.get_notes(), Zelk::Languages::get_default_language()));
    if (show_modal() != RESULT_OK)
        return false;
    const std::wstring text = m_notes_edit->get_localized_text().get_value(Zelk::Languages::get_current_language());
    if (text == preset.get_notes())
        return true;
    // A save that fails leaves the typed notes in the preset; the failure goes to the caller.
    preset.set_notes(text);
    filter.save(m_resources.get_filter_storage_visual().get_filter_storage().get_folder());
    return true;
}

} // namespace PVN
