// A bench with script classes: a script map or curve of a new custom class with the given inputs, its
// script and settings, and the message of the script error a pass or a sample raises.
#pragma once

#include "PVNLibComponents/ComponentBench.h"

#include "PVNLibComponents/Scripts/ScriptComponent.h"
#include "PVNLibComponents/Scripts/ScriptErrors.h"

#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ParvaneTests
{

struct ScriptInputSpec
{
    std::wstring name;
    uint32_t type;
    uint32_t flags = 0;
};

class ScriptFixture : public ::testing::Test
{
protected:
    std::wstring add_class(const wchar_t* base, const std::vector<ScriptInputSpec>& inputs = {})
    {
        PVNLib::CustomClassDefinition definition = bench.dispatcher.create_custom_class(base);
        PVNLib::ComponentInterfaceDescription description = definition.get_interface_description();
        for (const ScriptInputSpec& input : inputs)
            description.add_connection_point(input.name, input.name, input.type, input.flags);
        definition.set_interface_description(description);
        bench.dispatcher.add_custom_class(definition);
        return definition.get_class_name();
    }

    PVNLib::ScriptMap& make_map(const std::string& script, const std::vector<ScriptInputSpec>& inputs = {})
    {
        auto& map = dynamic_cast<PVNLib::ScriptMap&>(bench.create_map(add_class(L"ScriptMap", inputs)));
        map.set_script(with_prepare(script));
        return map;
    }

    PVNLib::ScriptCurve& make_curve(const std::string& script, const std::vector<ScriptInputSpec>& inputs = {})
    {
        auto& curve = dynamic_cast<PVNLib::ScriptCurve&>(bench.create_curve(add_class(L"ScriptCurve", inputs)));
        curve.set_script(with_prepare(script));
        return curve;
    }

    // A script without prepare() fails calling it: the tests' scripts get an empty one at their end.
    static std::string with_prepare(const std::string& script)
    {
        if (script.empty() || script.find("function prepare") != std::string::npos)
            return script;
        return script + "\nfunction prepare() end";
    }

    // The message of the script error that starting a pass and sampling (0.5, 0.5) raises; "" when none.
    std::wstring error_of(PVNLib::Map& map, bool sample = true)
    {
        try
        {
            bench.start_pass(map, 4, 4);
            if (sample)
                bench.compute(map, 0.5, 0.5);
        }
        catch (const Zelk::Exception& error)
        {
            bench.end_pass();
            return error.get_message();
        }
        bench.end_pass();
        return L"";
    }

    static PVNLib::ScriptSettings map_settings(bool safe = true, bool hdr = true)
    {
        PVNLib::ScriptSettings settings(PVNLib::ScriptSettings::KIND_MAP);
        settings.set_safe_script(safe);
        settings.set_hdr(hdr);
        return settings;
    }

    ComponentBench bench;
};

} // namespace ParvaneTests
