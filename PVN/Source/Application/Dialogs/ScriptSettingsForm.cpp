/*
 * Shows a script's flags as check boxes and writes them back on "Ok". The constructor only builds
 * the controls; execute() fills them from the settings, so they are current each time the dialog
 * opens, and write() collects the boxes again. Both directions go through ScriptSettingsChoices,
 * which holds the rules for curves and for the inverted safety flag.
 */
#include "Application/Dialogs/ScriptSettingsForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/DialogRows.h"
#include "Application/Dialogs/ScriptSettingsChoices.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

namespace PVN
{

ScriptSettingsForm::ScriptSettingsForm(Controls::Control* parent, PVNLib::ScriptSettings& settings)
    : ModalForm(parent, WIDTH, HEIGHT, L"Script Settings"), m_settings(settings)
{
    build([this](Controls::Panel& panel) {
        auto* flags = new Controls::GroupBox(&panel);
        flags->set_text(L"Flags");
        flags->set_bounds({10, 8, WIDTH - 10, 146});
        flags->set_visible(true);
        // Builds one box inside the given group. The top is relative to that group, which is why
        // both groups start at 24. Boxes in the first group are 21 apart and 18 high, so the last
        // ends at 126 within the group's height of 138.
        const auto check = [](Controls::Control* parent, const wchar_t* caption, double top, std::uint32_t focus) {
            auto* box = new Controls::CheckBox(parent);
            box->set_text(caption);
            box->set_bounds({12, top, WIDTH - 40, top + 18});
            box->set_focus_order(focus);
            box->set_visible(true);
            return box;
        };
        m_hdr = check(flags, L"Can output HDR colors", 24, 3);
        m_sizable = check(flags, L"Makes use of the global Size setting", 45, 4);
        m_randomizable = check(flags, L"Makes use of the global Variation setting", 66, 5);
        m_discrete = check(flags, L"Produces patterns with discrete tiling", 87, 6);
        m_seamless = check(flags, L"Produces seamlessly-tiled results", 108, 7);

        auto* safety = new Controls::GroupBox(&panel);
        safety->set_text(L"Script safety");
        // Runs from 154 to 276 with the height of 332, so the group is 122 high and the note,
        // which ends at 110, fits inside. A longer note needs a taller form.
        safety->set_bounds({10, 154, WIDTH - 10, HEIGHT - 56});
        safety->set_visible(true);
        m_unsafe = check(safety, L"Unsafe script", 24, 8);
        auto* note = new Controls::Label(safety);
        note->set_word_wrap(true);
        note->set_text(L"Unsafe scripts can use all Lua functions. However, filters containing unsafe scripts are "
                       L"not accepted to the Filter Library. See Help for details.");
        note->set_text_color(Controls::Utils::blend_system_colors(1, 1000, 50));
        note->set_bounds({12, 48, WIDTH - 34, 110});
        note->set_visible(true);

        const double separator = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM;
        add_separator(separator);
        // write() is tied to this button alone, so leaving the dialog by Cancel keeps the settings
        // unchanged.
        add_ok_cancel(WIDTH, separator + 12, L"Ok", RESULT_OK, [this] { write(); });
        DialogRows::add_help_link(&panel, get_form(), L"Script Settings", HEIGHT, HELP_TOPIC);
    });
}

bool ScriptSettingsForm::execute()
{
    get_form().center(false);
    const ScriptSettingsChoices shown = ScriptSettingsChoices::show(m_settings);
    m_unsafe->set_checked(shown.unsafe);
    m_discrete->set_checked(shown.discrete);
    m_hdr->set_checked(shown.hdr);
    m_sizable->set_checked(shown.sizable);
    m_randomizable->set_checked(shown.randomizable);
    m_seamless->set_checked(shown.seamless);
    // For a curve these three boxes still show the stored values but cannot be changed.
    for (Controls::CheckBox* box : {m_discrete, m_hdr, m_seamless})
        box->set_enabled(shown.map_flags_enabled);
    return show_modal() == RESULT_OK;
}

// Starts from a fresh choices object and fills all six flags. The disabled boxes are read as well;
// apply() ignores them for a curve.
void ScriptSettingsForm::write()
{
    ScriptSettingsChoices chosen;
    chosen.unsafe = m_unsafe->is_checked();
    chosen.discrete = m_discrete->is_checked();
    chosen.hdr = m_hdr->is_checked();
    chosen.sizable = m_sizable->is_checked();
    chosen.randomizable = m_randomizable->is_checked();
    chosen.seamless = m_seamless->is_checked();
    chosen.apply(m_settings);
}

} // namespace PVN
