// The shipped curve presets file: every preset name that a component offers on a curve input resolves through
// a real curve input, each preset builds and maps 0..1 into 0..1, and a missing name fails the component's
// construction with the curve input's message.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "support/PresetCurves.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// Every preset name that the component families add to their curve inputs.
const std::vector<const wchar_t*> NAMED_PRESETS = {
    // Noise profiles: Perlin and debug noises, Cells, Chaffs, Pyramids, Blocks, Stones, Techno.
    L"Camouflage",
    L"Electricity",
    L"Ghost",
    L"Organic", //
    L"Flat1",
    L"Contours1",
    L"Bacteria",
    L"Ripples", //
    L"Flat2",
    L"Contours2",
    L"Maze",
    L"Flowers", //
    L"Flat3",
    L"Contours3",
    L"Layered2",
    L"City", //
    L"Flat",
    L"Contours",
    L"Layered",
    L"Circuitry", //
    L"Flat4",
    L"Contours4", //
    L"Flat5",
    L"Contours5",
    L"Layered3",
    L"Circuitry2", //
    L"Smooth2",
    L"Contours6", // bevels of patterns and shapes
    L"Round",
    L"Contour",
    L"Bands1",
    L"Grooves", // frame bevels
    L"Smooth",
    L"Bands",
    L"Waves",
    L"Noise", // gradient transitions
    L"Reflected Linear",
    L"Reflected Smooth", // gradient profiles
    L"Smooth1",
    L"Steep", // transition curve weights
};

std::string narrow(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

std::wstring resources_folder()
{
    return Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR);
}

class CurvePresetsFile : public ::testing::Test
{
protected:
    CurvePresetsFile() : cache(resources_folder()), presets(cache.get_presets())
    {
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L""));
    }

    ~CurvePresetsFile() override
    {
        if (manager)
            manager->release();
        dispatcher.release();
        ComponentDefaults::remove_instance();
    }

    ComponentManager& start_manager()
    {
        manager = std::make_unique<ComponentManager>(dispatcher, &presets);
        return *manager;
    }

    // Non-renderable classes (notes) come back as null.
    RenderableComponent* create(const std::wstring& class_name)
    {
        return dynamic_cast<RenderableComponent*>(
            manager->create_component(class_name, L"component " + std::to_wstring(++count)));
    }

    CurvePresetsCache cache;
    DataItem presets;
    TheComponentDispatcher dispatcher;
    std::unique_ptr<ComponentManager> manager;
    int count = 0;
};

std::vector<std::wstring> file_names(const DataItem& presets)
{
    std::vector<std::wstring> names;
    for (const DataItem& entry : presets.get_item(L"Index").get_items())
        names.push_back(entry.get_parameter(L"id").get_id());
    return names;
}

} // namespace

TEST_F(CurvePresetsFile, EveryNamedPresetIsAcceptedByACurveInput)
{
    start_manager();
    // A curve input without the required flag takes presets by name and refuses unknown ones.
    ConnectionPoint& input = *create(L"TransitionCurve")->get_interface().get_connection_point(L"Transition");
    for (const wchar_t* name : NAMED_PRESETS)
    {
        try
        {
            input.add_string(name);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << narrow(error.get_message());
        }
    }
    const std::vector<std::wstring> names = file_names(presets);
    EXPECT_EQ(std::set<std::wstring>(names.begin(), names.end()).size(), names.size()) << "duplicate names";
    EXPECT_EQ(names.size(), NAMED_PRESETS.size()) << "the file holds presets that no component names";
}

TEST_F(CurvePresetsFile, EveryRegisteredClassFindsThePresetsOfItsCurveInputs)
{
    start_manager();
    std::set<std::wstring> asked;
    for (const auto& [class_name, functions] : get_component_class_registry().get_entries())
    {
        if (functions.create_component == nullptr || functions.get_class_info_static == nullptr)
            continue;
        const ClassInfo& info = functions.get_class_info_static();
        // The classes a user adds to a filter; the root and the service components come with the filter, and
        // the test programs' own classes (category "Test") are no part of it.
        if (info.get_placement() == PLACEMENT_NOT_LISTED || info.get_category() == L"Test" ||
            (info.get_class_type() != CLASS_TYPE_MAP && info.get_class_type() != CLASS_TYPE_CURVE))
            continue;
        SCOPED_TRACE(narrow(class_name));
        RenderableComponent* component = nullptr;
        try
        {
            // A name missing from the file fails here, with the curve input's message.
            component = create(class_name);
        }
        catch (const Zelk::Exception& error)
        {
            ADD_FAILURE() << narrow(error.get_message());
            continue;
        }
        if (component == nullptr)
            continue;
        for (ConnectionPoint* input : component->get_interface())
        {
            auto* curve_input = dynamic_cast<CurveConnectionPoint*>(input);
            if (curve_input == nullptr || (input->get_flags() & CONNECTION_POINT_REQUIRED) != 0)
                continue;
            for (uint32_t i = 0; i < curve_input->get_string_count(); ++i)
            {
                const std::wstring& name = curve_input->get_string(i);
                asked.insert(name);
                EXPECT_TRUE(manager->is_curve_preset(name)) << narrow(name);
            }
        }
    }
    // The curve classes ask at least for the transition weights.
    EXPECT_TRUE(asked.count(L"Smooth1") == 1 && asked.count(L"Steep") == 1);
    for (const std::wstring& name : asked)
        EXPECT_TRUE(name == L"Linear" ||
                    std::find(NAMED_PRESETS.begin(), NAMED_PRESETS.end(), name) != NAMED_PRESETS.end())
            << narrow(name) << " is asked for but missing from the table";
}

TEST_F(CurvePresetsFile, EveryPresetMapsTheUnitIntervalIntoItself)
{
    std::vector<std::wstring> names = file_names(presets);
    names.insert(names.begin(), L"Linear");
    ParvaneTest::PresetCurves curves(presets);
    curves.start(names);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        double lowest = 1.0;
        double highest = 0.0;
        for (int k = 0; k <= 1000; ++k)
        {
            const double value = curves.sample(i, k / 1000.0);
            ASSERT_TRUE(std::isfinite(value) && value >= 0.0 && value <= 1.0)
                << narrow(names[i]) << " at " << k / 1000.0 << ": " << value;
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        // A preset spans the range: each reaches within 0.05 of 0 and of 1 somewhere.
        EXPECT_LE(lowest, 0.05) << narrow(names[i]);
        EXPECT_GE(highest, 0.95) << narrow(names[i]);
    }
    curves.finish();
}

TEST_F(CurvePresetsFile, AMissingPresetFailsTheComponentWithTheInputsMessage)
{
    // The shipped file without "Steep".
    DataItem& index = presets.get_item(L"Index");
    for (const DataItem& entry : index.get_items())
        if (entry.get_parameter(L"id").get_id() == L"Steep")
        {
            index.remove_item(entry);
            break;
        }
    start_manager();
    try
    {
        create(L"TransitionCurve");
        FAIL() << "the transition curve was built without its preset";
    }
    catch (const Zelk::StateError& error)
    {
        const std::string message = narrow(error.get_message());
        EXPECT_EQ(message.rfind("Curve preset 'Steep' could not be found in component manager ", 0), 0u) << message;
        EXPECT_NE(message.find(", connection point 'Transition', component '"), std::string::npos) << message;
    }
}
