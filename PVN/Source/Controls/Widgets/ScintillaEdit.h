// The script editor: the Scintilla editing component (QScintilla's QsciScintillaBase) in a child
// control, set up for Lua with syntax colouring, exchanging its text as wide strings, offering the
// edit commands, reporting text changes in two phases (changing while the user types, committed
// when the focus leaves or on Control+Return and Control+S) and filtering the keys it uses from
// the surrounding form. The component is reached only through send_message with Scintilla's
// public messages; no Qt or QScintilla type appears here.
#pragma once

#include "Controls/ChildControl.h"
#include "Controls/EditCommands.h"
#include "Controls/Form.h"
#include "Controls/SystemColors.h"

#include <cstdint>
#include <string>

namespace Controls
{

class ScintillaEdit : public ChildControl
{
public:
    // Line and column of the caret, both counted from 1.
    struct CaretPosition
    {
        std::uint32_t line = 0;
        std::uint32_t column = 0;
    };

    explicit ScintillaEdit(Control* parent);
    ~ScintillaEdit() override;

    void release() override;
    void dispose() override;

    // The UTF-8 text of the component up to its first NUL, trimmed of white space at both ends
    // when trimming is on.
    std::wstring get_text() const override;
    // Sends nothing when the text (trimmed when trimming is on) equals get_text, so the undo
    // history stays.
    void set_text(const std::wstring& text) override;

    void on_key_char(KeyboardEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_key_up(KeyboardEvent& event) override;
    ControlStyle get_style() const override;
    EditCommands get_edit_commands() const override;
    // When changing: clears the flag and raises change_event.
    void commit_input() override;
    // The native text-changed notification: changing, then change_event.
    void on_command(CommandEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;

    // One Scintilla message with its two parameters; the component's answer.
    std::intptr_t send_message(std::uint32_t message, std::uint32_t wparam = 0, std::intptr_t lparam = 0) const;

    bool is_changing() const { return m_is_changing; }
    bool get_trim_text() const { return m_trim_text; }
    void set_trim_text(bool trim) { m_trim_text = trim; }

    bool is_selection_empty() const;
    std::wstring get_selected_text() const;
    // Selects everything, or clears the selection.
    void select_all(bool select);
    void clear();
    void cut();
    void copy();
    void paste();
    void begin_undo_action();
    void end_undo_action();
    void undo();
    void redo();
    bool can_undo() const;
    bool can_redo() const;
    void set_read_only(bool read_only);
    void empty_undo_buffer();
    void set_selection_color(RGBColor color);
    // One style of the component: colours, weight and slant always; the size (always 13) when
    // size is above 0; the face when one is named (resolved to an installed family).
    void set_style(std::int32_t style, RGBColor text, RGBColor background, bool bold, bool italic, std::int32_t size,
                   const std::wstring& font_name);
    CaretPosition get_caret_position() const;
    // Selects the line (counted from 1) without its line end and takes the focus; a line that
    // does not exist puts the caret at the end of the document.
    void go_to_line(std::int64_t line);
    // change_event without touching the changing flag.
    void raise_change();
    // Sets the changing flag without an event.
    void set_changing() { m_is_changing = true; }

    // Text changing (is_changing true) and text committed (is_changing false).
    ControlEvent change_event;
    ControlEvent focus_event;
    ControlEvent key_down_event;
    // Keys with a character A to Z or 0 to 9.
    ControlEvent char_event;

    // The component reported a change of its text: a change while the editor has the focus
    // starts or continues the changing phase. Called by the component's view.
    void on_component_changed();

private:
    void construct();
    void configure();
    void delete_edit_handlers();
    // The untrimmed UTF-8 text.
    std::string utf8_text() const;

    bool m_trim_text = true;
    bool m_is_changing = false;
};

} // namespace Controls
