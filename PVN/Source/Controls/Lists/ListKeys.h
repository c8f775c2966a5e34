// The characters of the keys the list models answer, and the modifier bits of their key records.
#pragma once

#include <cstdint>

namespace Controls::ListKeys
{

constexpr std::int32_t KEY_RETURN = 13;
constexpr std::int32_t KEY_PLUS = 43;
constexpr std::int32_t KEY_MINUS = 45;
constexpr std::int32_t KEY_A = 65;
constexpr std::int32_t KEY_UP = 0xF700;
constexpr std::int32_t KEY_DOWN = 0xF701;
constexpr std::int32_t KEY_LEFT = 0xF702;
constexpr std::int32_t KEY_RIGHT = 0xF703;
constexpr std::int32_t KEY_HOME = 0xF729;
constexpr std::int32_t KEY_END = 0xF72B;
constexpr std::int32_t KEY_PAGE_UP = 0xF72C;
constexpr std::int32_t KEY_PAGE_DOWN = 0xF72D;

constexpr std::uint32_t OPTION_BIT = 1;
constexpr std::uint32_t CONTROL_BIT = 2;
constexpr std::uint32_t SHIFT_BIT = 4;

} // namespace Controls::ListKeys
