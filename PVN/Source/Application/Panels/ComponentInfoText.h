// What the component settings panel's information area says: the title, the text and the button of each
// information type, and the two warnings about a connection that are filled from its control.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

struct ComponentInfoText
{
    std::wstring title;
    std::wstring text;
    // Empty for no button.
    std::wstring button;
    // The text is centred (a note that there are no settings) rather than left-aligned.
    bool centred = false;
};

// Information types of a component: 2 warnings inside a group, 3 an instanced group; others give an empty text.
// ArgumentError "Invalid info area type value = %d" for 4, 9 and 10.
ComponentInfoText component_info_text(std::uint32_t type);
// The fixed texts of a connection point's warnings 9 and 10 (the others come from the point); ArgumentError
// "Invalid info area type value = %d" for 1 to 3.
ComponentInfoText connection_info_text(std::uint32_t type);
// Warning 4: a control of one class on an input that another class controls better.
std::wstring control_class_warning(const std::wstring& control_class, const std::wstring& input_type,
                                   const std::wstring& preferred_class);
// Warning 5: the incoming range of the connected control against the input's; an incoming range starting at 0
// is shown one higher (0 to n as 1 to n + 1), the input's bounds each plus one.
std::wstring range_warning(std::uint32_t incoming_low, std::uint32_t incoming_high, std::uint32_t low,
                           std::uint32_t high);

inline constexpr const wchar_t* NO_COMPONENT_SETTINGS = L"This component has no settings.";
inline constexpr const wchar_t* NO_REMAPPER_SETTINGS = L"This remapper has no settings.";
inline constexpr const wchar_t* CONNECTION_WARNING = L"Connection Warning";

} // namespace PVN
