// Readable descriptions of user-interface events and inter-application events for diagnostics.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zelk
{

namespace Platform
{

// Four-character code in reading order, for example fourcc("wind").
constexpr std::uint32_t fourcc(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// A user-interface event: its class code and kind number.
struct CarbonEvent
{
    std::uint32_t event_class = 0;
    std::uint32_t kind = 0;
};

// An inter-application event: attribute values by keyword, each as the bytes read for type 'type'.
struct AppleEvent
{
    std::map<std::uint32_t, std::vector<std::uint8_t>> attributes;
};

// Reads one attribute as a 4-byte type value; a value of another size counts as 0. A missing
// attribute raises AppleCallError "::AEGetAttributePtr" with errAEDescNotFound (-1701).
std::uint32_t get_type_attribute(const AppleEvent& event, std::uint32_t keyword);

} // namespace Platform

// "(class name, kind name)" for known classes, "('abcd', kind)" for others.
std::wstring describe_carbon_event(const Platform::CarbonEvent& event);
// "(kCoreEventClass, id name)" for core events, "(class in hex, id)" for others, empty for class 0.
std::wstring describe_apple_event(const Platform::AppleEvent& event);

} // namespace Zelk
