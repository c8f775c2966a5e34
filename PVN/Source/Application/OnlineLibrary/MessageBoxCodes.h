// The codes of the platform alert as the online library's windows use them: button sets, icons and answers.
#pragma once

#include <cstdint>

namespace PVN::MessageBoxCodes
{

constexpr std::uint32_t BUTTONS_OK = 0;
constexpr std::uint32_t BUTTONS_YES_NO = 4;
constexpr std::uint32_t BUTTONS_RETRY_CANCEL = 5;
constexpr std::int32_t ICON_CAUTION = 1;
constexpr std::int32_t ICON_INFORMATION = 2;
constexpr std::uint32_t ANSWER_RETRY = 4;
constexpr std::uint32_t ANSWER_YES = 6;

} // namespace PVN::MessageBoxCodes
