// Failures of a user's script, reported as rendering workflow exceptions that name the component and, where
// known, the script line.
#pragma once

#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <string>

namespace PVNLib
{

class LuaRuntimeError : public RenderWorkflowException
{
public:
    LuaRuntimeError(const std::wstring& message, const std::wstring& component_name, int32_t line = 0)
        : RenderWorkflowException(message, component_name), m_line(line)
    {
    }

    int32_t get_line() const { return m_line; }

    LuaRuntimeError* clone() const override { return new LuaRuntimeError(*this); }
    [[noreturn]] void raise() const override { throw LuaRuntimeError(*this); }

private:
    int32_t m_line;
};

class LuaPermissionError : public LuaRuntimeError
{
public:
    explicit LuaPermissionError(const std::wstring& component_name)
        : LuaRuntimeError(L"Execution of unsafe scripts is disabled in Tools > Options > Scripts.", component_name)
    {
    }

    LuaPermissionError* clone() const override { return new LuaPermissionError(*this); }
    [[noreturn]] void raise() const override { throw LuaPermissionError(*this); }
};

// Kinds of get_sample() results.
enum ScriptResultKind : int32_t
{
    RESULT_RED = 0,
    RESULT_GREEN = 1,
    RESULT_BLUE = 2,
    RESULT_ALPHA = 3,
    RESULT_AA_ZONE = 4,
    RESULT_CURVE_VALUE = 5,
};

// "red channel" ... "curve value"; ArgumentError "Unexpected map channel value %i." for another kind.
const wchar_t* get_result_kind_name(int32_t kind);
// The Lua type names of messages ("user data" for both userdata kinds; "unknown type" outside 0..8).
const wchar_t* get_lua_type_display_name(int32_t type);

class LuaInvalidFloatValueError : public LuaRuntimeError
{
public:
    LuaInvalidFloatValueError(const std::wstring& component_name, int32_t kind);

    LuaInvalidFloatValueError* clone() const override { return new LuaInvalidFloatValueError(*this); }
    [[noreturn]] void raise() const override { throw LuaInvalidFloatValueError(*this); }
};

class LuaInvalidReturnValueError : public LuaRuntimeError
{
public:
    LuaInvalidReturnValueError(const std::wstring& component_name, int32_t lua_type, int32_t kind);

    LuaInvalidReturnValueError* clone() const override { return new LuaInvalidReturnValueError(*this); }
    [[noreturn]] void raise() const override { throw LuaInvalidReturnValueError(*this); }
};

// A script input asked for a value of the wrong kind; host functions turn it into a script error.
class LuaInputSamplingException : public Zelk::RuntimeError
{
public:
    explicit LuaInputSamplingException(const std::wstring& message) : Zelk::RuntimeError(message) {}

    LuaInputSamplingException* clone() const override { return new LuaInputSamplingException(*this); }
    [[noreturn]] void raise() const override { throw LuaInputSamplingException(*this); }
};

} // namespace PVNLib
