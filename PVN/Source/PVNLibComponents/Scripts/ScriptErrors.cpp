#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "Zelk_Core/Strings.h"

namespace PVNLib
{

const wchar_t* get_result_kind_name(int32_t kind)
{
    switch (kind)
    {
    case RESULT_RED:
        return L"red channel";
    case RESULT_GREEN:
        return L"green channel";
    case RESULT_BLUE:
        return L"blue channel";
    case RESULT_ALPHA:
        return L"alpha channel";
    case RESULT_AA_ZONE:
        return L"AA Zone";
    case RESULT_CURVE_VALUE:
        return L"curve value";
    default:
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Unexpected map channel value %i.", kind));
    }
}

const wchar_t* get_lua_type_display_name(int32_t type)
{
    static const wchar_t* const names[] = {L"nil",   L"boolean",  L"user data", L"number", L"string",
                                           L"table", L"function", L"user data", L"thread"};
    if (type < 0 || type > 8)
        return L"unknown type";
    return names[type];
}

LuaInvalidFloatValueError::LuaInvalidFloatValueError(const std::wstring& component_name, int32_t kind)
    : LuaRuntimeError(
          Zelk::Strings::format(L"Invalid floating-point value returned from the get_sample() function instead of %ls.",
                                get_result_kind_name(kind)),
          component_name)
{
}

LuaInvalidReturnValueError::LuaInvalidReturnValueError(const std::wstring& component_name, int32_t lua_type,
                                                       int32_t kind)
    : LuaRuntimeError(
          Zelk::Strings::format(L"Unexpected %ls value returned from the get_sample() function instead of %ls.",
                                get_lua_type_display_name(lua_type), get_result_kind_name(kind)),
          component_name)
{
}

} // namespace PVNLib
