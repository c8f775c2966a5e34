// A workspace control on a form, showing the graph of an example filter, for the workspace tests.
#pragma once

#include "support/ControlEvents.h"
#include "support/FilterText.h"
#include "support/QtTestApplication.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/Workspace/FilterEditor.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_UI/PlatformEvent.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"
#include "Zelk_UI_Qt/QtEvents.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace WorkspaceTests
{

using ParvaneTest::send_key;
using ParvaneTest::send_magnify;
using ParvaneTest::send_wheel;

// An example filter, or its frozen copy where there is one (tests/data/FrozenExamples): the boxes and rows the
// tests count are those of the filters as they were before the factory library gave them controls.
inline std::string example_path(const std::string& relative)
{
    const std::string frozen = std::string(PARVANE_TEST_DATA_DIR) + "/FrozenExamples/filters/" + relative;
    if (std::filesystem::is_regular_file(frozen))
        return frozen;
    std::wstring folder = PARVANE_EXAMPLES_DIR;
    return std::string(folder.begin(), folder.end()) + "/filters/" + relative;
}

// Red, green and blue of a canvas point of a painted bitmap (device pixels at the bitmap's scale).
inline std::array<int, 3> canvas_rgb(const Controls::BitmapWrapper& bitmap, double x, double y)
{
    const auto& pixels = bitmap.get_bitmap();
    const int s = pixels.get_display_scale();
    const std::uint8_t* p = pixels.get_row_data(int(y * s)) + 4 * int(x * s);
    return {p[0], p[1], p[2]};
}

class WorkspaceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        // The defaults are lent for the test's time only: a later application object makes its own.
        if (!PVNLib::ComponentDefaults::has_instance())
        {
            PVNLib::ComponentDefaults::install_instance(
                std::make_unique<PVNLib::ComponentDefaults>(L"/tmp/parvane-workspace-defaults.xml"));
            installed_defaults = true;
        }
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 860, 660});
    }
    void TearDown() override
    {
        if (editor)
        {
            editor->set_component_manager(nullptr);
            editor->release();
            editor.reset();
        }
        if (manager)
        {
            manager->release();
            manager.reset();
        }
        if (form->is_visible())
            form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        dispatcher.release();
        if (installed_defaults)
            PVNLib::ComponentDefaults::remove_instance();
    }

    // Loads an example filter and shows it in a workspace of 800 x 600 points.
    void open(const std::string& relative, bool left_to_right = false)
    {
        const std::string text = ParvaneTests::read_bytes(example_path(relative));
        ASSERT_FALSE(text.empty()) << relative;
        try
        {
            root = ParvaneTests::read_filter_text(text);
            if (root->has_item(L"CustomClasses"))
                dispatcher.load_custom_classes(root->get_item(L"CustomClasses"),
                                               root->has_item(L"Groups") ? &root->get_item(L"Groups") : nullptr);
            if (!curve_presets)
                curve_presets = std::make_unique<PVNLib::CurvePresetsCache>(PARVANE_RESOURCES_DIR);
            manager = std::make_unique<PVNLib::ComponentManager>(dispatcher, &curve_presets->get_presets(), *root);
            editor = std::make_unique<Controls::FilterEditor>(form.get(), left_to_right, PARVANE_WORKSPACE_MARKS_DIR);
            editor->set_bounds({0, 0, 800, 600});
            editor->set_client_size(800, 600);
            editor->set_component_manager(manager.get());
        }
        catch (const Zelk::Exception& error)
        {
            FAIL() << std::string(error.get_message().begin(), error.get_message().end());
        }
    }

    Zelk::OS::Environment environment;
    std::unique_ptr<Controls::Form> form;
    PVNLib::TheComponentDispatcher dispatcher;
    std::unique_ptr<PVNLib::Serialization::DataItem> root;
    std::unique_ptr<PVNLib::CurvePresetsCache> curve_presets;
    std::unique_ptr<PVNLib::ComponentManager> manager;
    std::unique_ptr<Controls::FilterEditor> editor;
    bool installed_defaults = false;
};

} // namespace WorkspaceTests
