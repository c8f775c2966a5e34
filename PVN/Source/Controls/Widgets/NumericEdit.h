// A single-line edit for one number: a signed 32-bit integer, a real, or an unsigned 32-bit number
// shown in hexadecimal. Typed text is read into the value at once, clamped to the range, and
// reported with is_changing true; Return, the loss of focus and commit_input end the input,
// rewrite the text in canonical form and report once more with is_changing false. Letters that
// cannot belong to a number are swallowed as they are typed.
#pragma once

#include "Controls/Widgets/Edit.h"

#include <cstdint>

namespace Controls
{

enum NumericKind : std::int32_t
{
    NUMERIC_INTEGER = 0,
    NUMERIC_REAL = 1,
    NUMERIC_HEX = 2,
};

class NumericEdit : public Edit
{
public:
    // The widest range of the kind is set.
    NumericEdit(Control* parent, std::int32_t kind);
    ~NumericEdit() override;

    void release() override;
    void dispose() override;
    // Zelk::Exception "NumericEdit::set_text() should not be called.": the value setters write
    // the text.
    void set_text(const std::wstring& text) override;
    void on_key_char(KeyboardEvent& event) override;
    void on_key_down(KeyboardEvent& event) override;
    void on_enabled_changed(bool enabled) override;
    void commit_input() override;
    void on_focus_changed(FocusEvent& event) override;

    std::int32_t get_kind() const { return m_kind; }
    // A different kind resets every value and range; a range must be set before values are used.
    void set_kind(std::int32_t kind);

    // Every getter and setter checks the kind (Zelk::StateError "Incompatible numeric edit type
    // %i (expected %i)."); the setters refuse a value outside the range with a StateError.
    std::int32_t get_integer_value() const;
    void set_integer_value(std::int32_t value);
    void get_integer_range(std::int32_t& minimum, std::int32_t& maximum) const;
    // A new range makes its minimum the value; StateError "Reversed ranges is not supported by
    // numeric edit %p." when maximum < minimum.
    void set_integer_range(std::int32_t minimum, std::int32_t maximum);
    double get_real_value() const;
    void set_real_value(double value);
    void get_real_range(double& minimum, double& maximum) const;
    void set_real_range(double minimum, double maximum);
    std::uint32_t get_hex_value() const;
    void set_hex_value(std::uint32_t value);
    void get_hex_range(std::uint32_t& minimum, std::uint32_t& maximum) const;
    void set_hex_range(std::uint32_t minimum, std::uint32_t maximum);

    bool is_changing() const { return m_changing; }
    // StateError "Invalid changing state in numeric edit %p." when not changing.
    void end_change();

    ControlEvent value_change_event;

protected:
    void on_text_changed() override;

private:
    void check_kind(std::int32_t expected) const;
    void check_integer_range() const;
    void check_real_range() const;
    void check_hex_range() const;
    // The range is set and holds the value, else the range failure of the kind.
    void check_integer_value(std::int32_t value) const;
    void check_real_value(double value) const;
    void check_hex_value(std::uint32_t value) const;
    // Reads the typed text (from the edit) or takes the pending value (no source), then reports.
    void commit(bool from_edit);
    // The canonical text of the value.
    void rewrite_text();
    void reset_values();

    std::int32_t m_kind;
    std::int32_t m_integer_value = 0;
    std::int32_t m_pending_integer_value = 0;
    std::int32_t m_integer_minimum = 0;
    std::int32_t m_integer_maximum = 0;
    bool m_integer_range_set = false;
    double m_real_value = 0;
    double m_pending_real_value = 0;
    double m_real_minimum = 0;
    double m_real_maximum = 0;
    bool m_real_range_set = false;
    std::uint32_t m_hex_value = 0;
    std::uint32_t m_pending_hex_value = 0;
    std::uint32_t m_hex_minimum = 0;
    std::uint32_t m_hex_maximum = 0;
    bool m_hex_range_set = false;
    bool m_changing = false;
    bool m_formatting = false;
};

} // namespace Controls
