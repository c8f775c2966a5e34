// The frame of the application's small modal dialogs: a titled, fixed-size form over the parent with the
// dialog font and a plain panel over its client area (or the controls straight on the form), buttons that close it with their result, a mark-up
// text whose links go to the dialog, Escape without modifiers closing it with RESULT_CANCEL (while its Cancel
// button is enabled) unless the dialog gives Escape its own meaning, and the release that keeps the form's first
// failure. A dialog
// derives from it and builds its controls in its constructor through build.
#pragma once

#include "Application/Dialogs/DialogLayout.h"

#include "Controls/Form.h"
#include "Controls/ModalResult.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class MessageEventArgs;
class Panel;
class PushButton;
class ScriptBasedControl;
class ShowEventArgs;
} // namespace Controls

namespace PVN
{

class ModalForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    static constexpr std::int32_t RESULT_OK = Controls::MODAL_RESULT_OK;
    static constexpr std::int32_t RESULT_CANCEL = Controls::MODAL_RESULT_CANCEL;

    ~ModalForm() override;
    void release() override;
    void dispose() override {}

    Controls::Form& get_form() { return *m_form; }
    // The mark-up text that add_text made; StateError for a dialog without one.
    Controls::ScriptBasedControl& get_text();

protected:
    // Where the dialog's controls go: a plain panel over the client area, or the form itself.
    enum class Client
    {
        panel,
        form,
    };

    // Whether building ends by centring the form, or leaves that to the moment it is shown.
    enum class Centre
    {
        at_build,
        on_show,
    };

    ModalForm(Controls::Control* parent, double width, double height, const std::wstring& title,
              std::uint32_t style = Controls::FORM_CLOSABLE, Client client = Client::panel,
              DialogLayout::LanguageEdit language_edit = DialogLayout::LanguageEdit::preferences);

    // Runs the dialog's own building on the panel, then sizes the form and (at_build) centres it; a failure
    // releases the form and goes on to the caller.
    void build(const std::function<void(Controls::Panel& panel)>& controls, Centre centre = Centre::at_build);
    // The same for a dialog whose controls stand on the form itself.
    void build_on_form(const std::function<void()>& controls);
    // The frame's keyboard handler: plain Escape closes with RESULT_CANCEL while Cancel may (or runs what
    // set_escape gave). A dialog with its own handler binds it over this one with bind_key.
    void on_key(const Controls::KeyboardEventArgs& arguments);
    template <typename Dialog>
    void bind_key(Dialog* dialog, void (Dialog::*handler)(const Controls::KeyboardEventArgs&))
    {
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(dialog, handler));
    }
    // The dialog's one mark-up text; a click on one of its links hands the link's target to on_link.
    Controls::ScriptBasedControl* add_text(const Controls::ControlRect& bounds,
                                           std::function<void(const std::wstring& target)> on_link);
    // The separator line across the form at that height.
    Controls::Bevel* add_separator(double top);
    // A click runs on_click, when there is one, then closes the form with the result, unless it is 0.
    Controls::PushButton* add_button(const std::wstring& caption, const Controls::ControlRect& bounds,
                                     std::uint32_t focus_order, std::int32_t result,
                                     std::function<void()> on_click = {});
    // The OK button (the default, focus 1, closing with ok_result after on_ok) and Cancel (focus 2,
    // RESULT_CANCEL) at the right edge of a form of that width, their tops at top.
    struct OkCancelButtons
    {
        Controls::PushButton* ok = nullptr;
        Controls::PushButton* cancel = nullptr;
    };
    OkCancelButtons add_ok_cancel(double width, double top, const std::wstring& ok_caption, std::int32_t ok_result,
                                  std::function<void()> on_ok = {});
    // Gives the focus to the first field of the focus order (the default button when there is none); the form
    // does this once it is on screen, unless the dialog handles that moment itself.
    void focus_first_field();
    // A dialog whose first field keeps Return for itself (a list) leaves the first focus to the window.
    void set_focus_first_field(bool focus) { m_focus_first_field = focus; }
    // What Escape does in place of closing the form with RESULT_CANCEL.
    void set_escape(std::function<void()> on_escape) { m_on_escape = std::move(on_escape); }

    void close(std::int32_t result) { m_form->set_modal_result(result); }
    std::int32_t show_modal() { return m_form->show_modal(Controls::SHOW_NORMAL); }

private:
    struct Button
    {
        Controls::Control* control;
        std::int32_t result;
        std::function<void()> on_click;
    };

    void on_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_link(const Controls::MessageEventArgs& arguments);
    // Whether a button that closes with RESULT_CANCEL is enabled; true for a dialog without one.
    bool is_cancel_enabled() const;
    void on_after_show(const Controls::ShowEventArgs& arguments);
    // Runs the step; on a failure releases the form, then lets the failure go on.
    void releasing_on_failure(const std::function<void()>& step);

    double m_width;
    double m_height;
    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_panel = nullptr;
    // The parent of the controls that the add operations make: the panel, or the form.
    Controls::Control* m_client = nullptr;
    Controls::ScriptBasedControl* m_text = nullptr;
    std::vector<Button> m_buttons;
    std::function<void(const std::wstring&)> m_on_link;
    std::function<void()> m_on_escape;
    bool m_focus_first_field = true;
};

} // namespace PVN
