// An edit of a text with one value per interface language: it shows and edits the value of its
// form's language and hands back the whole set with the typed value put in. With the form's
// language edit flag the edit works on exactly that language's value and keeps the others;
// without it the edit shows the best available value and returns only the typed one. Typing is
// reported in two phases like the numeric edit.
#pragma once

#include "Controls/Widgets/Edit.h"
#include "Zelk_Core/Languages.h"

#include <string>

namespace Controls
{

class LocalizedEdit : public Edit
{
public:
    // Registers the edit with its form as a localized control.
    LocalizedEdit(Control* parent, bool keep_empty_values);
    LocalizedEdit(Control* parent, bool keep_empty_values, const EditOptions& options);
    ~LocalizedEdit() override;

    void release() override;
    void dispose() override;
    // Zelk::Exception "LocalizedEdit::get_text() should not be called." and its set_text twin:
    // the localized texts go through set_localized_text and get_localized_text.
    std::wstring get_text() const override;
    void set_text(const std::wstring& text) override;
    void on_key_down(KeyboardEvent& event) override;
    void commit_input() override;
    // Ends the input in progress (commit_input), which ends the edit's session on the undo list: asked when
    // another control starts one, a command changes the filter or the window closes.
    void finish_editing() override { commit_input(); }
    void on_focus_changed(FocusEvent& event) override;
    // Shows the exact value of the form's current language.
    void update_language() override;

    void set_localized_text(const Zelk::LocalizedString& values);
    // Zelk::ArgumentError "Unexpected language '%hs' specified for value '%ls'." for a language
    // the program does not support.
    Zelk::LocalizedString get_localized_text();
    const std::string& get_language() const { return m_language; }

    bool is_changing() const { return m_changing; }
    // Zelk::StateError "Invalid changing state in localized property edit control %p." when not
    // changing.
    void end_change();

    ControlEvent text_change_event;

protected:
    void on_text_changed() override;

private:
    void register_with_form();

    Zelk::LocalizedString m_values;
    std::string m_language;
    bool m_keep_empty_values;
    bool m_changing = false;
};

} // namespace Controls
