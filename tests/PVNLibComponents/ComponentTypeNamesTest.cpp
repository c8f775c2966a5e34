// Messages name a component by its class's own C++ name ("<PVNLib::NoteComponent>@0x...", "<PVNLib::Ngon4>@0x..."
// for the class registered as "Polygon4"); a generation an engine or template implements is a class of its own, so
// no template arguments show.
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/TestProgramClasses.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "support/ExceptionMessage.h"

#include "Zelk_Core/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{

using ParvaneTests::ComponentBench;
using ParvaneTests::narrow;

// The class part of a reference text "<name>@address".
std::string described_class(const Zelk::Mixins::TypeConvertible& object)
{
    const std::string text = narrow(Zelk::describe_object(&object));
    const std::size_t end = text.find(">@");
    return text.size() > 1 && text[0] == '<' && end != std::string::npos ? text.substr(1, end - 1) : text;
}

TEST(ComponentTypeNames, EveryRegisteredClassIsNamedWithoutTemplateArguments)
{
    PVNLib::CurvePresetsCache cache(Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR));
    const PVNLib::Serialization::DataItem presets = cache.get_presets();
    std::vector<std::wstring> names;
    for (const auto& entry : PVNLib::get_component_class_registry().get_entries())
        names.push_back(entry.first);
    for (const auto& entry : PVNLib::get_nonrenderable_class_registry().get_entries())
        names.push_back(entry.first);
    for (const std::wstring& name : names)
    {
        if (ParvaneTests::is_test_program_class(name))
            continue;
        // Classes a file cannot hold exist only as the service components the engine makes for itself.
        const auto functions = PVNLib::get_component_class_registry().find(name);
        if (functions && functions->get_class_info_static().get_serialization_kind() == 0)
            continue;
        SCOPED_TRACE(narrow(name));
        try
        {
            ComponentBench bench(&presets);
            // The root exists once per manager; the bench's own stands for its class.
            PVNLib::FilterComponent& component =
                name == L"Result" ? static_cast<PVNLib::FilterComponent&>(bench.root()) : bench.create_component(name);
            const std::string described = described_class(component);
            EXPECT_EQ(described.rfind("PVNLib::", 0), 0u) << described;
            EXPECT_EQ(described.find_first_of("<>"), std::string::npos) << described;
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << narrow(error.get_message());
        }
    }
}

// Also the classes no test builds (service components, custom bases): the type's own name holds no template
// arguments.
TEST(ComponentTypeNames, EveryRegisteredTypeIsNamedWithoutTemplateArguments)
{
    std::vector<std::pair<std::wstring, const std::type_info*>> types;
    for (const auto& entry : PVNLib::get_component_class_registry().get_entries())
        types.emplace_back(entry.first, entry.second.type);
    for (const auto& entry : PVNLib::get_nonrenderable_class_registry().get_entries())
        types.emplace_back(entry.first, entry.second.type);
    for (const auto& entry : PVNLib::get_custom_component_class_registry().get_entries())
        types.emplace_back(entry.first, entry.second.type);
    for (const auto& [registered, type] : types)
    {
        SCOPED_TRACE(narrow(registered));
        ASSERT_NE(type, nullptr);
        const std::string type_name = Zelk::demangle_type_name(type->name());
        EXPECT_EQ(type_name.find_first_of("<>"), std::string::npos) << type_name;
    }
}

TEST(ComponentTypeNames, EachClassIsNamedByItsOwnClassName)
{
    struct Case
    {
        const wchar_t* registered;
        const char* type_name;
    };
    const Case cases[] = {
        {L"Note", "PVNLib::NoteComponent"},
        {L"If", "PVNLib::ChannelIf"},
        {L"AngleControl", "PVNLib::AngleControlComponent"},
        {L"BlendHDR", "PVNLib::HDRBlend"},
        {L"Levels3", "PVNLib::Levels3"},
        {L"Bricks2", "PVNLib::Bricks2"},
        // Registered under another name than their class's.
        {L"Polygon4", "PVNLib::Ngon4"},
        {L"FreePolygon3", "PVNLib::FreeNgon3"},
        {L"Lookup2", "PVNLib::LookupXY2"},
        {L"AssembleHSY3", "PVNLib::HSYAssemble3"},
        // "ColorGradient3" is the first three-colour generation, not a class of that name.
        {L"ColorGradient3", "PVNLib::Color3Gradient"},
    };
    PVNLib::CurvePresetsCache cache(Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR));
    const PVNLib::Serialization::DataItem presets = cache.get_presets();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.registered));
        try
        {
            ComponentBench bench(&presets);
            EXPECT_EQ(described_class(bench.create_component(c.registered)), c.type_name);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << narrow(error.get_message());
        }
    }
    ComponentBench bench;
    EXPECT_EQ(described_class(bench.root()), "PVNLib::RootComponent");
}

TEST(ComponentTypeNames, RangeMessagesNameTheClass)
{
    struct Case
    {
        const wchar_t* registered;
        const wchar_t* input;
        const wchar_t* type_name;
    };
    const Case cases[] = {{L"Levels3", L"BlackPoint", L"PVNLib::Levels3"},
                          {L"AssembleHSB3", L"H", L"PVNLib::HSBAssemble3"},
                          {L"Bomber4", L"Details", L"PVNLib::Bomber4"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(narrow(c.registered));
        ComponentBench bench;
        PVNLib::FilterComponent& component = bench.create_component(c.registered, L"named");
        const std::wstring message =
            ParvaneTest::message_of([&] { bench.point(component, c.input).set_real_value(1e9); });
        EXPECT_NE(message.find(L"component 'named'(<" + std::wstring(c.type_name) + L">@"), std::wstring::npos)
            << narrow(message);
    }
}

} // namespace
