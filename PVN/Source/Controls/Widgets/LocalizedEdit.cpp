/*
 * Holds one text per language in m_values and shows the one for m_language in the base edit. Typed
 * text enters the set only when get_localized_text reads it. A change raises text_change_event
 * with the changing flag set, and end_change raises the same event once more with it cleared, so a
 * listener tells the phases apart by is_changing(). The public text accessors throw, which is why
 * the code here calls those of Edit by qualified name.
 */
#include "Controls/Widgets/LocalizedEdit.h"

#include "Controls/Form.h"
#include "Zelk_Core/Strings.h"

namespace Controls
{

LocalizedEdit::LocalizedEdit(Control* parent, bool keep_empty_values)
    : Edit(parent), m_language(Zelk::Languages::get_current_language()), m_keep_empty_values(keep_empty_values)
{
    construct_or_release([&] { register_with_form(); });
}

LocalizedEdit::LocalizedEdit(Control* parent, bool keep_empty_values, const EditOptions& options)
    : Edit(parent, options), m_language(Zelk::Languages::get_current_language()), m_keep_empty_values(keep_empty_values)
{
    construct_or_release([&] { register_with_form(); });
}

LocalizedEdit::~LocalizedEdit()
{
    prepare_destruction();
}

void LocalizedEdit::register_with_form()
{
    notify_form(REGISTER_LOCALIZED);
}

void LocalizedEdit::release()
{
    text_change_event.delete_handler();
    Zelk::DeferredException deferred;
    // The form is told before the base class releases the control; a failure here does not keep
    // that release from running and is raised afterwards.
    deferred.run([&] { notify_form(UNREGISTER_LOCALIZED); });
    deferred.run([&] { Edit::release(); });
    deferred.raise_if_any();
}

void LocalizedEdit::dispose()
{
    text_change_event.delete_handler();
    Edit::dispose();
}

std::wstring LocalizedEdit::get_text() const
{
    throw Zelk::Exception(L"LocalizedEdit::get_text() should not be called.");
}

void LocalizedEdit::set_text(const std::wstring&)
{
    throw Zelk::Exception(L"LocalizedEdit::set_text() should not be called.");
}

void LocalizedEdit::set_localized_text(const Zelk::LocalizedString& values)
{
    if (&values != &m_values)
        m_values = values;
    if (!m_keep_empty_values)
        m_values.remove_empty_values();
    Form* form = get_form();
    m_language = form->get_language();
    Edit::set_text(form->is_language_edit_enabled() ? m_values.get_exact_value(m_language)
                                                    : m_values.get_value(m_language));
}

// Reading has a side effect with the language edit flag on: the typed text is stored in m_values.
// With it off m_values stays untouched, and an empty text gives an empty set unless empty values
// are kept.
Zelk::LocalizedString LocalizedEdit::get_localized_text()
{
    const std::wstring text = Edit::get_text();
    if (get_form()->is_language_edit_enabled())
    {
        m_values.set_value(text, m_language);
        if (!m_keep_empty_values)
            m_values.remove_empty_values();
        return m_values;
    }
    if (!m_keep_empty_values && text.empty())
        return {};
    return Zelk::LocalizedString(text, m_language);
}

void LocalizedEdit::update_language()
{
    m_language = get_form()->get_language();
    Edit::set_text(m_values.get_exact_value(m_language));
}

void LocalizedEdit::end_change()
{
    if (!m_changing)
        throw Zelk::StateError(Zelk::Strings::format(L"Invalid changing state in localized property edit control %p.",
                                                     static_cast<const void*>(this)));
    // Cleared before the event, so that listeners see the input as finished.
    m_changing = false;
    ControlNotificationEventArgs arguments(this);
    text_change_event.raise(arguments);
}

void LocalizedEdit::commit_input()
{
    if (!m_changing)
        return;
    // A listener may move the focus, so it is checked after the event.
    end_change();
    if (is_focused())
        select_all(true);
}

void LocalizedEdit::on_text_changed()
{
    m_changing = true;
    ControlNotificationEventArgs arguments(this);
    text_change_event.raise(arguments);
    Edit::on_text_changed();
}

void LocalizedEdit::on_key_down(KeyboardEvent& event)
{
    // Control with S or Return ends the input. The key counts as handled even when nothing was
    // typed.
    if (event.is_control_down() && (event.key == 'S' || event.key == 13))
    {
        event.set_handled();
        if (m_changing)
            end_change();
    }
    Edit::on_key_down(event);
}

void LocalizedEdit::on_focus_changed(FocusEvent& event)
{
    Edit::on_focus_changed(event);
    if (!event.focused && m_changing)
        end_change();
}

} // namespace Controls
