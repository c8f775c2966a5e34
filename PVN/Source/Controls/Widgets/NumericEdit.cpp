#include "Controls/Widgets/NumericEdit.h"

#include "Controls/Widgets/NumericText.h"
#include "Zelk_Core/Strings.h"

#include <cfloat>
#include <climits>
#include <locale>

namespace Controls
{

namespace
{

using Zelk::Strings::format;

EditOptions numeric_options()
{
    EditOptions options;
    options.single_line = true;
    return options;
}

// The characters of the negative sign of the global locale's money format.
bool is_negative_sign(wchar_t character)
{
    const std::wstring sign = std::use_facet<std::moneypunct<wchar_t, false>>(std::locale()).negative_sign();
    return sign.find(character) != std::wstring::npos;
}

} // namespace

NumericEdit::NumericEdit(Control* parent, std::int32_t kind) : Edit(parent, numeric_options()), m_kind(kind)
{
    construct_or_release([&] {
        switch (kind)
        {
        case NUMERIC_INTEGER:
            set_integer_range(INT_MIN, INT_MAX);
            break;
        case NUMERIC_REAL:
            set_real_range(-DBL_MAX, DBL_MAX);
            break;
        case NUMERIC_HEX:
            set_hex_range(0, UINT32_MAX);
            break;
        default:
            break;
        }
    });
}

NumericEdit::~NumericEdit()
{
    prepare_destruction();
}

void NumericEdit::release()
{
    value_change_event.delete_handler();
    Edit::release();
}

void NumericEdit::dispose()
{
    value_change_event.delete_handler();
    Edit::dispose();
}

void NumericEdit::set_text(const std::wstring&)
{
    throw Zelk::Exception(L"NumericEdit::set_text() should not be called.");
}

void NumericEdit::check_kind(std::int32_t expected) const
{
    if (m_kind != expected)
        throw Zelk::StateError(format(L"Incompatible numeric edit type %i (expected %i).", m_kind, expected));
}

void NumericEdit::check_integer_range() const
{
    if (!m_integer_range_set)
        throw Zelk::StateError(
            format(L"Integer value range not initialized in numeric edit %p.", static_cast<const void*>(this)));
}

void NumericEdit::check_real_range() const
{
    if (!m_real_range_set)
        throw Zelk::StateError(
            format(L"Double value range not initialized in numeric edit %p.", static_cast<const void*>(this)));
}

void NumericEdit::check_hex_range() const
{
    if (!m_hex_range_set)
        throw Zelk::StateError(
            format(L"Unsigned hex value range not initialized in numeric edit %p.", static_cast<const void*>(this)));
}

void NumericEdit::check_integer_value(std::int32_t value) const
{
    check_integer_range();
    if (value < m_integer_minimum || value > m_integer_maximum)
        throw Zelk::StateError(format(L"Integer value %d is out of range [%d, %d] in numeric edit %p.", value,
                                      m_integer_minimum, m_integer_maximum, static_cast<const void*>(this)));
}

void NumericEdit::check_real_value(double value) const
{
    check_real_range();
    if (!(value >= m_real_minimum && value <= m_real_maximum))
        throw Zelk::StateError(format(L"Double value %g is out of range [%g, %g] in numeric edit %p.", value,
                                      m_real_minimum, m_real_maximum, static_cast<const void*>(this)));
}

void NumericEdit::check_hex_value(std::uint32_t value) const
{
    check_hex_range();
    if (value < m_hex_minimum || value > m_hex_maximum)
        throw Zelk::StateError(format(L"Unsigned hex value %d is out of range [%d, %d] in numeric edit %p.", value,
                                      m_hex_minimum, m_hex_maximum, static_cast<const void*>(this)));
}

void NumericEdit::reset_values()
{
    m_integer_value = m_pending_integer_value = m_integer_minimum = m_integer_maximum = 0;
    m_integer_range_set = false;
    m_real_value = m_pending_real_value = m_real_minimum = m_real_maximum = 0;
    m_real_range_set = false;
    m_hex_value = m_pending_hex_value = m_hex_minimum = m_hex_maximum = 0;
    m_hex_range_set = false;
}

void NumericEdit::set_kind(std::int32_t kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    reset_values();
}

std::int32_t NumericEdit::get_integer_value() const
{
    check_kind(NUMERIC_INTEGER);
    return m_integer_value;
}

void NumericEdit::set_integer_value(std::int32_t value)
{
    check_kind(NUMERIC_INTEGER);
    check_integer_value(value);
    if (value == m_integer_value)
        return;
    m_pending_integer_value = value;
    commit(false);
}

void NumericEdit::get_integer_range(std::int32_t& minimum, std::int32_t& maximum) const
{
    check_integer_range();
    minimum = m_integer_minimum;
    maximum = m_integer_maximum;
}

void NumericEdit::set_integer_range(std::int32_t minimum, std::int32_t maximum)
{
    check_kind(NUMERIC_INTEGER);
    if (m_integer_range_set && minimum == m_integer_minimum && maximum == m_integer_maximum)
        return;
    if (maximum < minimum)
        throw Zelk::StateError(
            format(L"Reversed ranges is not supported by numeric edit %p.", static_cast<const void*>(this)));
    m_integer_minimum = minimum;
    m_integer_maximum = maximum;
    m_integer_range_set = true;
    m_pending_integer_value = minimum;
    set_max_length(NumericText::integer_max_length(minimum, maximum));
    commit(false);
}

double NumericEdit::get_real_value() const
{
    check_kind(NUMERIC_REAL);
    return m_real_value;
}

void NumericEdit::set_real_value(double value)
{
    check_kind(NUMERIC_REAL);
    check_real_value(value);
    if (value == m_real_value)
        return;
    m_pending_real_value = value;
    commit(false);
}

void NumericEdit::get_real_range(double& minimum, double& maximum) const
{
    check_real_range();
    minimum = m_real_minimum;
    maximum = m_real_maximum;
}

void NumericEdit::set_real_range(double minimum, double maximum)
{
    check_kind(NUMERIC_REAL);
    if (m_real_range_set && minimum == m_real_minimum && maximum == m_real_maximum)
        return;
    if (maximum < minimum)
        throw Zelk::StateError(
            format(L"Reversed ranges is not supported by numeric edit %p.", static_cast<const void*>(this)));
    m_real_minimum = minimum;
    m_real_maximum = maximum;
    m_real_range_set = true;
    m_pending_real_value = minimum;
    set_max_length(NumericText::REAL_MAX_LENGTH);
    commit(false);
}

std::uint32_t NumericEdit::get_hex_value() const
{
    check_kind(NUMERIC_HEX);
    return m_hex_value;
}

void NumericEdit::set_hex_value(std::uint32_t value)
{
    check_kind(NUMERIC_HEX);
    check_hex_value(value);
    if (value == m_hex_value)
        return;
    m_pending_hex_value = value;
    commit(false);
}

void NumericEdit::get_hex_range(std::uint32_t& minimum, std::uint32_t& maximum) const
{
    if (!m_hex_range_set)
        throw Zelk::StateError(
            format(L"Hex value range not initialized in numeric edit %p.", static_cast<const void*>(this)));
    minimum = m_hex_minimum;
    maximum = m_hex_maximum;
}

void NumericEdit::set_hex_range(std::uint32_t minimum, std::uint32_t maximum)
{
    check_kind(NUMERIC_HEX);
    if (m_hex_range_set && minimum == m_hex_minimum && maximum == m_hex_maximum)
        return;
    if (maximum < minimum)
        throw Zelk::StateError(
            format(L"Reversed ranges is not supported by numeric edit %p.", static_cast<const void*>(this)));
    m_hex_minimum = minimum;
    m_hex_maximum = maximum;
    m_hex_range_set = true;
    m_pending_hex_value = minimum;
    set_max_length(NumericText::hex_max_length(maximum));
    commit(false);
}

void NumericEdit::commit(bool from_edit)
{
    switch (m_kind)
    {
    case NUMERIC_INTEGER:
        if (from_edit)
        {
            m_integer_value = NumericText::read_integer(get_text(), m_integer_minimum, m_integer_maximum);
        }
        else
        {
            check_integer_value(m_pending_integer_value);
            m_integer_value = m_pending_integer_value;
        }
        break;
    case NUMERIC_REAL:
        if (from_edit)
        {
            m_real_value = NumericText::read_real(get_text(), m_real_minimum, m_real_maximum);
        }
        else
        {
            check_real_value(m_pending_real_value);
            m_real_value = m_pending_real_value;
        }
        break;
    case NUMERIC_HEX:
        if (from_edit)
        {
            m_hex_value = NumericText::read_hex(get_text(), m_hex_minimum, m_hex_maximum);
        }
        else
        {
            check_hex_value(m_pending_hex_value);
            m_hex_value = m_pending_hex_value;
        }
        break;
    default:
        break;
    }
    if (!from_edit)
        rewrite_text();
    ControlNotificationEventArgs arguments(this);
    value_change_event.raise(arguments);
}

void NumericEdit::rewrite_text()
{
    m_formatting = true;
    try
    {
        std::wstring text;
        switch (m_kind)
        {
        case NUMERIC_INTEGER:
            text = NumericText::integer_text(m_integer_value);
            break;
        case NUMERIC_REAL:
            text = NumericText::real_text(m_real_value);
            break;
        case NUMERIC_HEX:
            text = NumericText::hex_text(m_hex_value, m_hex_maximum);
            break;
        default:
            break;
        }
        Edit::set_text(text);
        invalidate();
    }
    catch (...)
    {
        m_formatting = false;
        throw;
    }
    m_formatting = false;
}

void NumericEdit::on_text_changed()
{
    Edit::on_text_changed();
    if (m_formatting)
        return;
    m_changing = true;
    commit(true);
}

void NumericEdit::end_change()
{
    if (!m_changing)
        throw Zelk::StateError(format(L"Invalid changing state in numeric edit %p.", static_cast<const void*>(this)));
    m_changing = false;
    ControlNotificationEventArgs arguments(this);
    value_change_event.raise(arguments);
}

void NumericEdit::commit_input()
{
    if (!m_changing)
        return;
    end_change();
    if (is_focused())
        select_all(true);
}

void NumericEdit::on_key_down(KeyboardEvent& event)
{
    if (event.key == 13)
    {
        // Return ends the input here; the form's default button is not pressed.
        event.set_handled();
        rewrite_text();
        select_all(true);
        if (m_changing)
            end_change();
    }
    Edit::on_key_down(event);
}

void NumericEdit::on_focus_changed(FocusEvent& event)
{
    if (!event.focused)
    {
        rewrite_text();
        if (m_changing)
            end_change();
    }
    Edit::on_focus_changed(event);
}

void NumericEdit::on_key_char(KeyboardEvent& event)
{
    const auto character = static_cast<wchar_t>(event.key);
    bool accepted = false;
    if (m_kind == NUMERIC_HEX && m_hex_range_set)
        accepted = (character >= L'A' && character <= L'F') || (character >= L'a' && character <= L'f');
    else if (m_kind == NUMERIC_REAL)
        accepted = character == NumericText::decimal_separator() ||
                   (m_real_range_set && m_real_minimum < 0 && is_negative_sign(character));
    else if (m_kind == NUMERIC_INTEGER)
        accepted = m_integer_range_set && m_integer_minimum < 0 && is_negative_sign(character);
    if (accepted)
    {
        event.processed = true;
        return;
    }
    if (!(character >= L'0' && character <= L'9') && !event.is_control_down())
        event.set_handled();
    Edit::on_key_char(event);
}

void NumericEdit::on_enabled_changed(bool enabled)
{
    set_enabled(enabled);
}

} // namespace Controls
