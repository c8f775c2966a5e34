#include "PVNLibComponents/Scripts/ScriptHostFunctions.h"

#include "PVNLibComponents/Scripts/LuaBox.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"
#include "PVNLibComponents/Scripts/ScriptInputs.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/SampleFlowMap.h"
#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <lua.hpp>

#include <cmath>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <exception>
#include <string>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

ScriptContext& context_of(lua_State* L)
{
    return *LuaBox::from_state(L).get_context();
}

// The trampoline: calls the host function whose address is the closure's first upvalue; an error text becomes
// a Lua error, a C++ exception is kept in the box (the runner rethrows it after the call) and ends the whole
// call, past any protected call of the script.
int trampoline(lua_State* L)
{
    const auto function = std::bit_cast<HostFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    LuaBox& box = LuaBox::from_state(L);
    std::string& error = box.error_slot();
    error.clear();
    int results = 0;
    try
    {
        results = function(L, error);
    }
    catch (const Zelk::Exception& exception)
    {
        box.set_pending_exception(L, std::current_exception());
        error = Zelk::Strings::narrow(exception.get_message());
        // An exception without a text still ends the call.
        if (error.empty())
            error = "host function failed";
    }
    catch (const std::exception& exception)
    {
        box.set_pending_exception(L, std::current_exception());
        error = exception.what();
        if (error.empty())
            error = "host function failed";
    }
    if (error.empty())
        return results;
    box.set_error_text(error);
    const std::string& text = box.get_error_text();
    lua_pushlstring(L, text.data(), text.size());
    return lua_error(L);
}

bool phase_check(lua_State* L, const char* name, int32_t phase, std::string& error)
{
    if (script_phase(L) == phase)
        return true;
    error = format(phase == 2 ? "%s() function can only be used within get_sample()"
                              : "%s() function can only be used within prepare()",
                   name);
    return false;
}

bool count_check(lua_State* L, const char* name, int expected, std::string& error)
{
    const int count = lua_gettop(L);
    if (count == expected)
        return true;
    error = format("Invalid argument count in %s() - %i expected, but %i provided.", name, expected, count);
    return false;
}

bool number_check(lua_State* L, int index, const char* name, std::string& error, bool full_stop = true)
{
    if (lua_isnumber(L, index))
        return true;
    error = format(full_stop ? "Unexpected type for argument %d in %s() - number expected."
                             : "Unexpected type for argument %d in %s() - number expected",
                   index, name);
    return false;
}

double number(lua_State* L, int index)
{
    int is_number = 0;
    const double v = lua_tonumberx(L, index, &is_number);
    return is_number ? v : 0.0;
}

// The input number of an argument: the nearest integer (halves to even); anything else is input 0.
const ScriptInput* find_input(lua_State* L, int index)
{
    if (!lua_isnumber(L, index))
        return nullptr;
    const double v = lua_tonumber(L, index);
    if (!std::isfinite(v))
        return nullptr;
    return context_of(L).inputs->find(Zelk::Math::round_to_int(v));
}

// ---- Sampling ----

template <int Kind, bool Check>
int sample_function(lua_State* L, std::string& error)
{
    static constexpr const char* names[3] = {"get_sample_map", "get_sample_grayscale", "get_sample_curve"};
    const char* name = names[Kind];
    if (!phase_check(L, name, 2, error))
        return 0;
    const int expected = Kind == 2 ? 4 : 3;
    if (Check && !count_check(L, name, expected, error))
        return 0;
    for (int i = 1; i <= (Kind == 2 ? 3 : 2); ++i)
    {
        if (Check && !lua_isnumber(L, i))
        {
            error = format(i == 3 ? "Unexpected type in argument %d in %s() - number expected."
                                  : "Unexpected type for argument %d in %s() - number expected.",
                           i, name);
            return 0;
        }
        if (!std::isfinite(number(L, i)))
        {
            error = format("Invalid floating-point value passed to %s in the argument #%d.", name, i);
            return 0;
        }
    }
    const ScriptInput* input = find_input(L, expected);
    if (input == nullptr)
    {
        error = format("%s() function failed to find an input with the specified name", name);
        return 0;
    }
    ScriptContext& c = context_of(L);
    SampleRecord sub;
    sub.x = number(L, 1);
    sub.y = number(L, 2);
    sub.t = Kind == 2 ? number(L, 3) : 0.0;
    try
    {
        const uint64_t key = mix_sample_key(c.key, input->get_point());
        if constexpr (Kind == 2)
        {
            Curve* curve = input->get_curve(SCRIPT_SAMPLE_CURVE);
            curve->sample_cached(sub, *c.thread_data, c.states, key);
            c.record->checksum = merge_aa_zone(c.record->checksum, sub.checksum, curve->get_checksum_salt());
            lua_pushnumber(L, sub.value);
            return 1;
        }
        else
        {
            if (!input->is_mapped(Kind))
            {
                if constexpr (Kind == 0)
                {
                    const double* color = input->get_color(Kind);
                    for (int i = 0; i < 4; ++i)
                        lua_pushnumber(L, color[i]);
                    return 4;
                }
                else
                {
                    lua_pushnumber(L, input->get_grayscale_value(Kind));
                    return 1;
                }
            }
            Map* map = input->get_source_map(Kind);
            if (input->is_hdr())
                map->sample_hdr_cached(sub, *c.thread_data, c.states, key);
            else
                map->sample_cached(sub, *c.thread_data, c.states, key);
            c.record->checksum = merge_aa_zone(c.record->checksum, sub.checksum, map->get_checksum_salt());
            if constexpr (Kind == 0)
            {
                lua_pushnumber(L, sub.red);
                lua_pushnumber(L, sub.green);
                lua_pushnumber(L, sub.blue);
                lua_pushnumber(L, sub.alpha);
                return 4;
            }
            else
            {
                lua_pushnumber(L, (sub.red + sub.green + sub.blue) * sub.alpha / 3.0);
                return 1;
            }
        }
    }
    catch (const LuaInputSamplingException& exception)
    {
        error = Zelk::Strings::narrow(exception.get_message());
        return 0;
    }
}

// ---- Input getters ----

template <int Kind, bool Check>
int input_function(lua_State* L, std::string& error)
{
    static constexpr const char* names[4] = {"get_checkbox_input", "get_intslider_input", "get_slider_input",
                                             "get_angle_input"};
    const char* name = names[Kind];
    if (!phase_check(L, name, 1, error))
        return 0;
    if (Check && !count_check(L, name, 1, error))
        return 0;
    const ScriptInput* input = find_input(L, 1);
    if (input == nullptr)
    {
        error = format("%s() function failed to find an input with the specified name", name);
        return 0;
    }
    try
    {
        switch (Kind)
        {
        case 0:
            // The unchecked form answers 0 or 1.
            if (input->get_checkbox_value())
                lua_pushnumber(L, 1.0);
            else if (Check)
                lua_pushnil(L);
            else
                lua_pushnumber(L, 0.0);
            break;
        case 1:
            lua_pushnumber(L, static_cast<double>(static_cast<uint32_t>(input->get_integer_value())));
            break;
        case 2:
            lua_pushnumber(L, input->get_slider_value());
            break;
        default:
            lua_pushnumber(L, input->get_angle_value());
            break;
        }
    }
    catch (const LuaInputSamplingException& exception)
    {
        error = Zelk::Strings::narrow(exception.get_message());
        return 0;
    }
    return 1;
}

template <bool Check>
int combine_aa_zones(lua_State* L, std::string& error)
{
    const char* name = "combine_aa_zones";
    if (!phase_check(L, name, 2, error))
        return 0;
    if (Check &&
        (!count_check(L, name, 2, error) || !number_check(L, 1, name, error) || !number_check(L, 2, name, error)))
        return 0;
    const uint32_t zone = Zelk::Math::truncate_to_low_word(number(L, 1));
    const uint32_t other = Zelk::Math::truncate_to_low_word(number(L, 2));
    const uint32_t salt = context_of(L).component->get_checksum_salt();
    lua_pushnumber(L, static_cast<double>(merge_aa_zone(zone, other, salt)));
    return 1;
}

// ---- Noise ----

template <bool Check>
int set_perlin_noise_seed(lua_State* L, std::string& error)
{
    const char* name = "set_perlin_noise_seed";
    if (Check && (!count_check(L, name, 1, error) || !number_check(L, 1, name, error)))
        return 0;
    LuaBox::from_state(L).get_perlin_noise().set_script_seed(Zelk::Math::to_int32_saturated(number(L, 1)));
    return 0;
}

template <bool Check>
int set_perlin_noise_seamless(lua_State* L, std::string& error)
{
    const char* name = "set_perlin_noise_seamless";
    if (Check && !count_check(L, name, 1, error))
        return 0;
    if (Check && !lua_isboolean(L, 1))
    {
        error = format("Unexpected type for argument %d in %s() - bool expected.", 1, name);
        return 0;
    }
    LuaBox::from_state(L).get_perlin_noise().set_seamless(lua_toboolean(L, 1) != 0);
    return 0;
}

template <bool Check>
int set_perlin_noise_seamless_region(lua_State* L, std::string& error)
{
    const char* name = "set_perlin_noise_seamless_region";
    if (Check &&
        (!count_check(L, name, 2, error) || !number_check(L, 1, name, error) || !number_check(L, 2, name, error)))
        return 0;
    for (int i = 1; i <= 2; ++i)
        if (!(number(L, i) > 0.0) || !std::isfinite(number(L, i)))
        {
            error = format("Argument %d in %s() must be greater than 0.", i, name);
            return 0;
        }
    LuaBox::from_state(L).get_perlin_noise().set_region(number(L, 1), number(L, 2));
    return 0;
}

bool range_check(lua_State* L, const char* name, int minimum, int maximum, std::string& error)
{
    const int count = lua_gettop(L);
    if (count >= minimum && count <= maximum)
        return true;
    error = format("Invalid argument count in %s() - %i-%i expected, but %i provided.", name, minimum, maximum, count);
    return false;
}

// 1 to maximum arguments, all numbers (checking form only).
bool numbers_check(lua_State* L, const char* name, int maximum, std::string& error)
{
    if (!range_check(L, name, 1, maximum, error))
        return false;
    for (int i = 1; i <= lua_gettop(L); ++i)
        if (!number_check(L, i, name, error))
            return false;
    return true;
}

template <bool Check>
int get_perlin_noise(lua_State* L, std::string& error)
{
    if (Check && !numbers_check(L, "get_perlin_noise", 4, error))
        return 0;
    const int count = lua_gettop(L);
    const double x = number(L, 1);
    const double y = count >= 2 ? number(L, 2) : 0.0;
    const double z = count >= 3 ? number(L, 3) : 0.0;
    const double scale = count >= 4 ? number(L, 4) : 1.0;
    lua_pushnumber(L, LuaBox::from_state(L).get_perlin_noise().value(0, x, y, z, 0.002 * scale));
    return 1;
}

template <bool Check>
int set_noise_seed(lua_State* L, std::string& error)
{
    const char* name = "set_noise_seed";
    if (Check && (!count_check(L, name, 1, error) || !number_check(L, 1, name, error)))
        return 0;
    LuaBox::from_state(L).set_uniform_noise_seed(Zelk::Math::to_int32_saturated(number(L, 1)));
    return 0;
}

template <bool Check>
int get_noise(lua_State* L, std::string& error)
{
    if (Check && !numbers_check(L, "get_noise", 3, error))
        return 0;
    const int count = lua_gettop(L);
    const double x = number(L, 1);
    const double y = count >= 2 ? number(L, 2) : 0.0;
    const double z = count >= 3 ? number(L, 3) : 0.0;
    lua_pushnumber(L, LuaBox::from_state(L).get_uniform_noise().value(x, y, z));
    return 1;
}

// ---- Blending ----

struct BlendEntry
{
    const char* name;
    BlendFunction normal;
    BlendFunction hdr;
};

const BlendEntry BLENDS[19] = {
    {"blend_normal", blend_normal, blend_normal_hdr},
    {"blend_multiply", blend_multiply, blend_multiply_hdr},
    {"blend_screen", blend_screen, nullptr},
    {"blend_overlay", blend_overlay, nullptr},
    {"blend_difference", blend_difference, blend_difference_hdr},
    {"blend_hard_light", blend_hard_light, nullptr},
    {"blend_vivid_light", blend_vivid_light, nullptr},
    {"blend_linear_light", blend_linear_light, nullptr},
    {"blend_soft_light", blend_soft_light, nullptr},
    {"blend_darken", blend_darken, blend_darken_hdr},
    {"blend_lighten", blend_lighten, blend_lighten_hdr},
    {"blend_color_burn", blend_color_burn, nullptr},
    {"blend_linear_burn", blend_linear_burn, nullptr},
    {"blend_color_dodge", blend_color_dodge, nullptr},
    {"blend_linear_dodge", blend_linear_dodge, blend_linear_dodge_hdr},
    {"blend_hue", blend_hue, blend_hue_hdr},
    {"blend_saturation", blend_saturation, blend_saturation_hdr},
    {"blend_luminosity", blend_luminosity, blend_luminosity_hdr},
    {"blend_color", blend_color, blend_color_hdr},
};

template <int Mode, bool Check>
int blend_function(lua_State* L, std::string& error)
{
    const BlendEntry& entry = BLENDS[Mode];
    const int count = lua_gettop(L);
    if (Check)
    {
        if (entry.hdr != nullptr ? (count < 9 || count > 10) : count != 9)
        {
            error = entry.hdr != nullptr
                        ? format("Invalid argument count in %s() - %i - %i expected, but %i provided", entry.name, 9,
                                 10, count)
                        : format("Invalid argument count in %s() - %i expected, but %i provided", entry.name, 9, count);
            return 0;
        }
        for (int i = 1; i <= 9; ++i)
            if (!number_check(L, i, entry.name, error, false))
                return 0;
        if (count == 10 && !lua_isboolean(L, 10))
        {
            error = format("Unexpected type for argument %d in %s() - bool expected", 10, entry.name);
            return 0;
        }
    }
    const bool hdr = count >= 10 && lua_toboolean(L, 10) != 0;
    if (hdr && entry.hdr == nullptr)
        throw Zelk::StateError(format(L"Blending function %hs doesn't have a hdr vesion", entry.name));
    const BlendColor background{number(L, 1), number(L, 2), number(L, 3), number(L, 4)};
    const BlendColor foreground{number(L, 5), number(L, 6), number(L, 7), number(L, 8)};
    const double o = number(L, 9);
    const double opacity = o > 1.0 ? 1.0 : (o > 0.0 ? o : 0.0);
    BlendColor result;
    (hdr ? entry.hdr : entry.normal)(result, background, foreground, opacity);
    lua_pushnumber(L, result.red);
    lua_pushnumber(L, result.green);
    lua_pushnumber(L, result.blue);
    lua_pushnumber(L, result.alpha);
    return 4;
}

// ---- Stubs ----

template <int Index>
int unsafe_stub(lua_State* L, std::string& error);

const char* const STUB_NAMES[13] = {"dofile",     "getfenv",      "getmetatable", "load",   "loadfile",
                                    "loadstring", "pcall",        "rawequal",     "rawget", "rawset",
                                    "setfenv",    "setmetatable", "xpcall"};

template <int Index>
int unsafe_stub(lua_State*, std::string& error)
{
    error = std::string(STUB_NAMES[Index]) +
            "() is only available in unsafe scripts. Enable unsafe scripts both in Script Settings of the component "
            "and in Tools > Options > Scripts";
    return 0;
}

// ---- Registration ----

struct Registration
{
    const char* name;
    HostFunction function;
};

template <bool Check, int... I>
constexpr std::array<Registration, sizeof...(I)> make_blends(std::integer_sequence<int, I...>)
{
    return {Registration{BLENDS[I].name, &blend_function<I, Check>}...};
}

// The host functions before the blends, in their order: their checking (true) or unchecked forms.
template <bool Check>
constexpr std::array<Registration, 14> make_host_functions()
{
    return {{
        {"get_sample_map", &sample_function<0, Check>},
        {"get_sample_grayscale", &sample_function<1, Check>},
        {"get_sample_curve", &sample_function<2, Check>},
        {"get_checkbox_input", &input_function<0, Check>},
        {"get_intslider_input", &input_function<1, Check>},
        {"get_slider_input", &input_function<2, Check>},
        {"get_angle_input", &input_function<3, Check>},
        {"combine_aa_zones", &combine_aa_zones<Check>},
        {"set_perlin_noise_seed", &set_perlin_noise_seed<Check>},
        {"set_perlin_noise_seamless", &set_perlin_noise_seamless<Check>},
        {"set_perlin_noise_seamless_region", &set_perlin_noise_seamless_region<Check>},
        {"get_perlin_noise", &get_perlin_noise<Check>},
        {"set_noise_seed", &set_noise_seed<Check>},
        {"get_noise", &get_noise<Check>},
    }};
}

template <int... I>
constexpr std::array<Registration, sizeof...(I)> make_stubs(std::integer_sequence<int, I...>)
{
    return {Registration{STUB_NAMES[I], &unsafe_stub<I>}...};
}

const char* const ALL_NAMES[33] = {"get_sample_map",
                                   "get_sample_grayscale",
                                   "get_sample_curve",
                                   "get_checkbox_input",
                                   "get_intslider_input",
                                   "get_slider_input",
                                   "get_angle_input",
                                   "combine_aa_zones",
                                   "set_perlin_noise_seed",
                                   "set_perlin_noise_seamless",
                                   "set_perlin_noise_seamless_region",
                                   "get_perlin_noise",
                                   "set_noise_seed",
                                   "get_noise",
                                   "blend_normal",
                                   "blend_multiply",
                                   "blend_screen",
                                   "blend_overlay",
                                   "blend_difference",
                                   "blend_hard_light",
                                   "blend_vivid_light",
                                   "blend_linear_light",
                                   "blend_soft_light",
                                   "blend_darken",
                                   "blend_lighten",
                                   "blend_color_burn",
                                   "blend_linear_burn",
                                   "blend_color_dodge",
                                   "blend_linear_dodge",
                                   "blend_hue",
                                   "blend_saturation",
                                   "blend_luminosity",
                                   "blend_color"};

} // namespace

std::span<const char* const> get_host_function_names()
{
    return ALL_NAMES;
}

void register_host_function(lua_State* L, const char* name, HostFunction function)
{
    lua_pushlightuserdata(L, std::bit_cast<void*>(function));
    lua_pushcclosure(L, &trampoline, 1);
    lua_setglobal(L, name);
}

namespace
{
template <bool Check>
void register_forms(lua_State* L)
{
    static constexpr auto functions = make_host_functions<Check>();
    for (const Registration& entry : functions)
        register_host_function(L, entry.name, entry.function);
    static constexpr auto blends = make_blends<Check>(std::make_integer_sequence<int, 19>());
    for (const Registration& entry : blends)
        register_host_function(L, entry.name, entry.function);
}
} // namespace

void register_host_functions(lua_State* L, bool check_arguments)
{
    if (check_arguments)
        register_forms<true>(L);
    else
        register_forms<false>(L);
}

void register_unsafe_stubs(lua_State* L)
{
    static constexpr auto stubs = make_stubs(std::make_integer_sequence<int, 13>());
    for (const Registration& entry : stubs)
        register_host_function(L, entry.name, entry.function);
}

} // namespace PVNLib
