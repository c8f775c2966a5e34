// A component of every registered class, saved at its defaults, loads back and saves the same bytes: no
// default lies outside the range its file form is checked against.
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/TestProgramClasses.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/CurvePresets.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using ParvaneTests::ComponentBench;
using ParvaneTests::narrow;

TEST(DefaultsRoundTrip, EveryClassSavedAtItsDefaultsLoadsBack)
{
    // The shipped curve presets, which the default curves of many classes name.
    PVNLib::CurvePresetsCache cache(Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR));
    const PVNLib::Serialization::DataItem presets = cache.get_presets();
    // One filter holds a component of every class a file can hold (the bench's root stands for its own).
    ComponentBench bench(&presets);
    for (const auto& [name, functions] : PVNLib::get_component_class_registry().get_entries())
    {
        const PVNLib::ClassInfo& info = functions.get_class_info_static();
        if (info.get_serialization_kind() == 0 || info.get_instantiation_kind() != 0 ||
            ParvaneTests::is_test_program_class(name))
            continue;
        bench.create_component(name, L"default " + name);
    }
    const std::string saved = bench.save_filter_text();
    try
    {
        const std::string again = bench.reloaded_filter_text(saved);
        // The first line that differs, with the component item it belongs to.
        std::size_t line = 0;
        while (line < saved.size() && line < again.size() && saved[line] == again[line])
            ++line;
        const std::size_t start = saved.rfind("\n\t\t<", line);
        EXPECT_EQ(again, saved) << "first difference in " << saved.substr(start, saved.find('>', start) - start);
    }
    catch (const Zelk::Exception& error)
    {
        ADD_FAILURE() << narrow(error.get_message());
    }
}

// The layer count of Dovazu Rere and the octave count of the bombers are stored in their own units: a file
// that holds the default 3 or the largest 10 loads with that many.
TEST(DefaultsRoundTrip, DetailsAreStoredAsCounts)
{
    for (const wchar_t* class_name :
         {L"BomberPlus3", L"BomberPlus2", L"BomberPlus", L"Bomber4", L"Bomber3", L"Bomber2", L"Bomber", L"BomberHDR"})
        for (const double details : {3.0, 10.0})
        {
            SCOPED_TRACE(narrow(class_name) + " " + std::to_string(details));
            ComponentBench bench;
            PVNLib::FilterComponent& component = bench.create_component(class_name, L"stored");
            bench.point(component, L"Details").set_real_value(details);
            const std::string saved = bench.save_filter_text();
            const std::string value = "<Details value=\"" + std::to_string(static_cast<int>(details)) + "\"/>";
            EXPECT_NE(saved.find(value), std::string::npos) << saved;
            const auto loaded = bench.load_components(*ComponentBench::load_filter_text(saved));
            auto& stored = dynamic_cast<PVNLib::RenderableComponent&>(*loaded->get_component(L"stored"));
            EXPECT_EQ(stored.get_interface().get_connection_point(L"Details")->get_real_value(), details);
            loaded->release();
        }
}

} // namespace
