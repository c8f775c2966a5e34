/*
 * Each reader clamps last, so unreadable or oversized input still ends inside the range, which
 * must have minimum <= maximum. The writers build the canonical text with the same separator and
 * digit counts that the length limits and locale give. Nothing is stored between calls.
 */
#include "Controls/Widgets/NumericText.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI/ProcessServices.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

namespace Controls::NumericText
{

wchar_t decimal_separator()
{
    const std::u16string separator = Zelk::get_decimal_separator();
    return separator.empty() ? L'.' : static_cast<wchar_t>(separator[0]);
}

std::int32_t read_integer(const std::wstring& text, std::int32_t minimum, std::int32_t maximum)
{
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    // Clamping happens in long, before the cast, so a number too large for 32 bits lands on a
    // limit instead of wrapping.
    return static_cast<std::int32_t>(std::clamp<long>(value, minimum, maximum));
}

double read_real(const std::wstring& text, double minimum, double maximum)
{
    double value = Zelk::parse_number(Zelk::Strings::to_utf16(text));
    // Both tests are negated because every comparison with NaN is false: NaN enters here and
    // becomes the maximum.
    if (!(value < maximum))
        value = maximum;
    if (!(value > minimum))
        value = minimum;
    return value;
}

std::uint32_t read_hex(const std::wstring& text, std::uint32_t minimum, std::uint32_t maximum)
{
    std::istringstream stream(Zelk::Strings::narrow(text));
    unsigned int value = 0;
    stream >> std::hex >> value;
    return std::clamp<std::uint32_t>(value, minimum, maximum);
}

std::wstring integer_text(std::int32_t value)
{
    return Zelk::Strings::format(L"%d", value);
}

std::wstring hex_text(std::uint32_t value, std::uint32_t maximum)
{
    std::wstring text = Zelk::Strings::format(L"%X", value);
    const std::size_t width = hex_max_length(maximum);
    // With a maximum of 255 the width is 2, so 10 gives "A" and then "0A".
    if (text.size() < width)
        text.insert(0, width - text.size(), L'0');
    return text;
}

std::wstring real_text(double value)
{
    const wchar_t separator[2] = {decimal_separator(), 0};
    std::wstring text = Zelk::Strings::format_real(value, 10, false, separator);
    // 1e-10 as the product of squares the formatter's callers have always used.
    const double threshold = Zelk::Math::power(10, 0.1);
    const double fraction = std::fabs(Zelk::Math::fraction(value));
    if (fraction != 0 && fraction < threshold)
        return text;
    // Without a separator, trimming would eat integer zeros and turn 100 into 1.
    const std::size_t at = text.find(separator[0]);
    if (at == std::wstring::npos)
        return text;
    // "2.5000000000" becomes "2.5"; "3.0000000000" is first cut to "3." and then loses the
    // separator.
    const std::size_t last = text.find_last_not_of(L'0');
    text.erase(last + 1);
    if (text.size() == at + 1)
        text.erase(at);
    return text;
}

std::uint32_t integer_max_length(std::int32_t minimum, std::int32_t maximum)
{
    const std::size_t longer =
        std::max(Zelk::Strings::format(L"%i", minimum).size(), Zelk::Strings::format(L"%i", maximum).size());
    // For -100 to 50 the longer text is "-100", so 5 characters are allowed.
    return static_cast<std::uint32_t>(longer + 1);
}

std::uint32_t hex_max_length(std::uint32_t maximum)
{
    return static_cast<std::uint32_t>(Zelk::Strings::format(L"%x", maximum).size());
}

} // namespace Controls::NumericText
