// The factory filters' controls and presets, over the whole factory library: each filter holds the controls its
// table (resources/FactoryLibrary/Controls) gives, named, in the table's order, or none for the reason the table
// gives; each control at either end of its range renders another picture than the default's, and so does each
// preset, rendered as the browser renders its thumbnails; Randomize keeps every control within its range and
// leaves the locked ones alone; a preset named for a size moves the Scale that way; and each file round-trips
// byte for byte.
#include "../ApplicationTestSupport.h"

#include "Application/Browser/ThumbnailSettings.h"
#include "Application/Documents/Model/StandardImageSets.h"
#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Core/Property.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeMap.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoints/StringListConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Online/SubmissionProblems.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "PVNCommon/StandardImages.h"

#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include "resources/tools/FactoryControls.h"
#include "resources/tools/FactoryManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using ParvaneApplicationTest::ApplicationFixture;
// A rendered picture: the samples of the block, red, green, blue and alpha of each pixel.
using Picture = std::vector<double>;

// Pictures are rendered as the presets panel renders its thumbnails: 84 x 84 on its own thumbnail pictures, large
// enough for a pattern's joints and bevels to be seen.
constexpr std::int32_t PICTURE_SIDE = 84;

// Property value types of the controls' "ControlValue".
constexpr std::uint32_t VALUE_BOOL = 0;
constexpr std::uint32_t VALUE_UNSIGNED = 1;
constexpr std::uint32_t VALUE_REAL = 2;
constexpr std::uint32_t VALUE_ANGLE = 4;
constexpr std::uint32_t VALUE_COLOR_MAP = 7;
constexpr std::uint32_t VALUE_GRAYSCALE_MAP = 8;
constexpr std::uint32_t VALUE_CURVE = 9;

std::filesystem::path examples_folder()
{
    return std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters";
}

std::string narrow(const std::wstring& text)
{
    return Zelk::Strings::to_utf8(text);
}

// A loaded factory filter with its table.
struct FactoryFilter
{
    FactoryManifest::Entry entry;
    const FactoryControls::Filter* table = nullptr;
    std::unique_ptr<PVNLib::FilterInfo> info;
};

// Which end of a control's range a value is: its low end (lowest, black, flat at 0, unchecked), its high end, or
// a value between them (an angle's).
enum class EndSide
{
    LOW,
    HIGH,
    BETWEEN
};

// A control's value at one end of its range: the "ControlValue" property with the end's value, the end's name
// for the messages and which end it is.
struct ControlEnd
{
    std::string name;
    PVNLib::Property value;
    EndSide side = EndSide::BETWEEN;
};

// The colour a component renders where its maths fails.
constexpr double ERROR_COLOUR[4] = {1.0, 0.0, 1.0, 1.0};

PVNLib::CurveDefinition flat_curve(double y)
{
    return PVNLib::CurveDefinition(
        {PVNLib::ControlPoint(PVNLib::Corner, 0.0, y), PVNLib::ControlPoint(PVNLib::Corner, 1.0, y)}, 0, 0, false);
}

// The position the preset gives the slider control of the id, nullopt where it holds no such slider.
std::optional<double> slider_position(const PVNLib::Preset& preset, const std::wstring& id)
{
    std::optional<double> position;
    PVNLib::Serialization::for_each_child(preset.get_controls(), [&](const PVNLib::Serialization::DataItem& item) {
        if (item.get_name() == L"SliderControl" && item.get_parameter(L"id").get_id() == id && item.has_item(L"Value"))
            position = item.get_item(L"Value").get_parameter(L"value").get_real();
    });
    return position;
}

// The ends of the control's range that differ from its value now. An angle turns round, so its ends are one
// direction: it is tried an eighth and three eighths of a turn away instead, which no symmetry of a square, a
// hexagon or a line maps onto itself. A colour's ends are black and white, a curve's the flat curves at 0 and 1.
std::vector<ControlEnd> control_ends(const PVNLib::ControlComponent& control)
{
    const PVNLib::Property now = PVNLib::ControlComponent::get_control_value_property(control);
    std::vector<ControlEnd> ends;
    const auto add = [&](const std::string& name, const auto& set, EndSide side = EndSide::BETWEEN) {
        PVNLib::Property end = now;
        set(end);
        if (!end.equals(now))
            ends.push_back({name, end, side});
    };
    switch (now.get_type())
    {
    case VALUE_REAL:
    {
        double low = 0.0;
        double high = 0.0;
        now.get_real_range(low, high);
        add(
            "lowest", [&](PVNLib::Property& p) { p.set_real(low); }, EndSide::LOW);
        add(
            "highest", [&](PVNLib::Property& p) { p.set_real(high); }, EndSide::HIGH);
        break;
    }
    case VALUE_ANGLE:
        add("an eighth of a turn on",
            [&](PVNLib::Property& p) { p.set_angle(std::fmod(now.get_angle() + 45.0, 360.0)); });
        add("three eighths on", [&](PVNLib::Property& p) { p.set_angle(std::fmod(now.get_angle() + 135.0, 360.0)); });
        break;
    case VALUE_UNSIGNED:
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        now.get_unsigned_range(low, high);
        add(
            "lowest", [&](PVNLib::Property& p) { p.set_unsigned(low); }, EndSide::LOW);
        add(
            "highest", [&](PVNLib::Property& p) { p.set_unsigned(high); }, EndSide::HIGH);
        break;
    }
    case VALUE_BOOL:
        add(
            "the other state", [&](PVNLib::Property& p) { p.set_bool(!now.get_bool()); },
            now.get_bool() ? EndSide::LOW : EndSide::HIGH);
        break;
    case VALUE_COLOR_MAP:
        for (const auto& [name, level] : {std::pair{"black", 0.0}, std::pair{"white", 1.0}})
            add(
                name,
                [&, level = level](PVNLib::Property& p) {
                    PVNLib::ColorMapControlValue value = now.get_color_map_value();
                    value.set_color(level, level, level, value.get_color().a);
                    p.set_color_map_value(value);
                },
                level == 0.0 ? EndSide::LOW : EndSide::HIGH);
        break;
    case VALUE_GRAYSCALE_MAP:
        for (const auto& [name, level] : {std::pair{"lowest", 0.0}, std::pair{"highest", 1.0}})
            add(
                name,
                [&, level = level](PVNLib::Property& p) {
                    PVNLib::GrayscaleMapControlValue value = now.get_grayscale_map_value();
                    value.set_value(level);
                    p.set_grayscale_map_value(value);
                },
                level == 0.0 ? EndSide::LOW : EndSide::HIGH);
        break;
    case VALUE_CURVE:
        add(
            "flat at 0", [&](PVNLib::Property& p) { p.set_curve(flat_curve(0.0)); }, EndSide::LOW);
        add(
            "flat at 1", [&](PVNLib::Property& p) { p.set_curve(flat_curve(1.0)); }, EndSide::HIGH);
        break;
    default:
        ADD_FAILURE() << narrow(control.get_name()) << ": a control of value type " << now.get_type();
    }
    return ends;
}

// The controls that reach the filter's picture, as the Settings page lists them: in the filter's controls
// order, the others after them by name.
std::vector<PVNLib::ControlComponent*> shown_controls(const PVNLib::ComponentManager& manager,
                                                      const PVNLib::FilterInfo& filter)
{
    std::vector<PVNLib::ControlComponent*> controls;
    const PVNLib::Map& root = manager.get_root_map();
    for (const auto& [name, component] : manager.get_components())
        if (auto* control = dynamic_cast<PVNLib::ControlComponent*>(component);
            control != nullptr && control->is_connected_to(&root, false))
            controls.push_back(control);
    const std::vector<std::wstring>& order = filter.get_controls_order();
    std::stable_sort(controls.begin(), controls.end(),
                     [&](const PVNLib::ControlComponent* a, const PVNLib::ControlComponent* b) {
                         return std::find(order.begin(), order.end(), a->get_name()) <
                                std::find(order.begin(), order.end(), b->get_name());
                     });
    return controls;
}

std::wstring control_name(const PVNLib::ControlComponent& control)
{
    return PVNLib::ControlComponent::get_name_property(control).get_localized_string().get_value();
}

int differing_samples(const Picture& a, const Picture& b)
{
    int differing = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        differing += a[i] != b[i];
    return differing;
}

// Whether every pixel of the picture is the error colour: the colour a component renders where its maths fails.
// A part of a picture in that colour may be one of the filter's own colours (a hue spectrum holds it).
bool is_error_colour(const Picture& picture)
{
    for (std::size_t i = 0; i < picture.size(); ++i)
        if (picture[i] != ERROR_COLOUR[i % 4])
            return false;
    return !picture.empty();
}

// Whether every pixel of the picture is the colour of the first.
bool is_one_colour(const Picture& picture)
{
    for (std::size_t i = 4; i < picture.size(); ++i)
        if (picture[i] != picture[i % 4])
            return false;
    return true;
}

Picture copy_block(const PVNLib::RenderingBlock& block)
{
    Picture picture;
    for (std::int32_t y = 0; y < block.get_height(); ++y)
        for (std::int32_t x = 0; x < block.get_width(); ++x)
            for (int c = 0; c < 4; ++c)
                picture.push_back(block.is_high_precision()
                                      ? block.get_high_precision_bitmap().get_row(y)[x].channels[c]
                                      : block.get_low_precision_bitmap().get_row(y)[x].channels[c]);
    return picture;
}

// Each filter at its default preset into a block of its own size, one filter after the other.
class PictureStorage : public PVN::ThumbnailRenderingStorage
{
public:
    PictureStorage()
        : ThumbnailRenderingStorage(L"factory picture", PICTURE_SIDE, PICTURE_SIDE, FLAG_UNLOAD_BEFORE_ITEM, true)
    {
    }
    ~PictureStorage() override { prepare_destruction(); }
    bool add_filter(PVNLib::FilterInfo* filter)
    {
        return add_queue_item(0, 0, filter, nullptr, 0, &filter->get_default_preset(), 0);
    }
};

class FactoryLibraryControls : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        const std::filesystem::path resources(PARVANE_RESOURCES_DIR);
        manifest = FactoryManifest::read_manifest(resources / "FactoryLibrary" / "Manifest.txt");
        FactoryManifest::check_manifest(manifest, examples_folder());
        tables = FactoryControls::read_tables(resources / "FactoryLibrary" / "Controls");
        for (const FactoryManifest::Entry& entry : manifest.entries)
        {
            FactoryFilter filter;
            filter.entry = entry;
            const auto table = tables.filters.find(entry.file);
            filter.table = table == tables.filters.end() ? nullptr : &table->second;
            filter.info = std::make_unique<PVNLib::FilterInfo>();
            PVNLib::Version version;
            ASSERT_EQ(filter.info->load((examples_folder() / entry.file).wstring(), version), PVNLib::FILTER_READ_OK)
                << entry.file;
            filters.push_back(std::move(filter));
        }
        const std::wstring folder = application->get_folders().get_application_folder();
        PVN::load_standard_image_set(
            images, PVN::get_preset_thumbnail_images(),
            [&](const std::wstring& file) { return Zelk::IO::combine_path(folder, file); },
            &application->get_cache_storage(), application->get_options().get_gamma(), PICTURE_SIDE,
            [](const std::wstring& file) { return L"The preset thumbnail picture " + file + L" is not 84 x 84."; });
        context = application->create_rendering_manager(images);
    }

    void TearDown() override
    {
        if (context)
            context->release();
        context.reset();
        images.release();
        ApplicationFixture::TearDown();
    }

    // The filter loaded in the context (where it is not loaded yet) at its default preset, with its locks.
    PVNLib::ComponentManager& load(PVNLib::FilterInfo& filter)
    {
        context->reload_filter(&filter);
        context->apply_preset(&filter.get_default_preset());
        filter.get_locks().apply_locks(context->get_component_manager());
        return context->get_component_manager();
    }

    // A copy of the filter whose default preset holds the control values the context's filter holds now.
    std::unique_ptr<PVNLib::FilterInfo> variant_of_context(const PVNLib::FilterInfo& filter)
    {
        auto controls = std::make_unique<PVNLib::Serialization::DataItem>(L"Controls");
        PVNLib::LightingSettings lighting;
        context->get_component_manager().store_preset(*controls, lighting);
        std::unique_ptr<PVNLib::FilterInfo> variant = PVNLib::clone_filter_info(filter);
        variant->get_default_preset().set_controls(std::move(controls));
        return variant;
    }

    // Renders each filter at its default preset as the presets panel renders its thumbnails.
    std::map<PVNLib::FilterInfo*, Picture> render_pictures(const std::vector<PVNLib::FilterInfo*>& list)
    {
        std::unique_ptr<PVNLib::RenderingManager> manager = application->create_rendering_manager(images);
        const PVNCommon::Options& options = application->get_options();
        PVNLib::RenderingSettings settings = PVN::make_filter_thumbnail_settings(
            manager->get_settings(false), 1.0, options.get_enable_unsafe_script_execution(),
            options.get_lua_instructions_limit());
        settings.output_width = PICTURE_SIDE;
        settings.output_height = PICTURE_SIDE;
        manager->set_settings(settings);
        PictureStorage storage;
        for (PVNLib::FilterInfo* filter : list)
            EXPECT_TRUE(storage.add_filter(filter));
        manager->set_rendering_storage(&storage);
        struct Listener
        {
            PVNLib::RenderingManager* manager;
            PictureStorage* storage;
            Zelk::OS::Environment* environment;
            std::map<PVNLib::FilterInfo*, Picture> rendered;
            std::vector<std::wstring> errors;
            void complete(const PVNLib::RenderCompleteEventArgs& arguments)
            {
                if (arguments.result == PVNLib::RenderResult::done)
                    rendered[arguments.item.filter] = copy_block(*storage->get_block());
                if (manager->is_rendering_complete())
                    environment->stop();
            }
            void exception(const PVNLib::RenderExceptionEventArgs& arguments)
            {
                errors.push_back((arguments.item.filter != nullptr ? arguments.item.filter->get_name() : L"?") + L": " +
                                 arguments.exception.get_message());
            }
        } listener{manager.get(), &storage, &application->get_environment(), {}, {}};
        manager->m_render_complete_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::complete));
        manager->m_render_exception_event.subscribe(Zelk::Events::make_invoke_adapter(&listener, &Listener::exception));
        manager->start_rendering();
        if (!manager->is_rendering_complete())
            application->get_environment().run();
        manager->reset_rendering_storage();
        storage.release();
        manager->release();
        for (const std::wstring& error : listener.errors)
            ADD_FAILURE() << narrow(error);
        return std::move(listener.rendered);
    }

    FactoryManifest::Manifest manifest;
    FactoryControls::Tables tables;
    std::vector<FactoryFilter> filters;
    PVNLib::DataExchangeMap images;
    std::unique_ptr<PVNLib::RenderingManager> context;
};

TEST_F(FactoryLibraryControls, EveryFilterHoldsTheNamedControlsOfItsTableOrSaysWhyItHasNone)
{
    for (FactoryFilter& filter : filters)
    {
        SCOPED_TRACE(filter.entry.file);
        ASSERT_NE(filter.table, nullptr) << "no table line names the filter";
        PVNLib::ComponentManager& manager = load(*filter.info);
        const std::vector<PVNLib::ControlComponent*> controls = shown_controls(manager, *filter.info);
        if (filter.table->controls.empty())
        {
            EXPECT_TRUE(controls.empty());
            EXPECT_FALSE(filter.table->none.empty());
            continue;
        }
        ASSERT_EQ(controls.size(), filter.table->controls.size());
        for (std::size_t i = 0; i < controls.size(); ++i)
        {
            const FactoryControls::Control& expected = filter.table->controls[i];
            EXPECT_EQ(narrow(controls[i]->get_name()), expected.id);
            EXPECT_EQ(narrow(controls[i]->get_class_info().get_class_name()), expected.class_name);
            EXPECT_EQ(control_name(*controls[i]), expected.name);
            EXPECT_EQ(controls[i]->is_locked(),
                      std::count(filter.table->locks.begin(), filter.table->locks.end(), expected.id) != 0)
                << expected.id;
        }
        // A variant for each preset of the table, named, after the default.
        ASSERT_EQ(filter.info->get_presets_count(), filter.table->presets.size() + 1);
        for (std::size_t i = 0; i < filter.table->presets.size(); ++i)
            EXPECT_EQ(filter.info->get_preset(static_cast<std::uint32_t>(i + 1)).get_notes(),
                      filter.table->presets[i].name);
    }
}

// Each control at either end of its range renders a picture of its own, neither the error colour nor a single
// colour (but at an end its table declares solid); each preset a picture of its own.
TEST_F(FactoryLibraryControls, EachControlAtItsEndsAndEachPresetRenderAPictureOtherThanTheDefault)
{
    struct Case
    {
        std::string what;
        PVNLib::FilterInfo* filter;
        PVNLib::FilterInfo* reference;
        // For a control's end: may the picture be one colour there.
        bool end = false;
        bool solid = false;
    };
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> variants;
    std::vector<Case> cases;
    std::vector<PVNLib::FilterInfo*> defaults;
    for (FactoryFilter& filter : filters)
    {
        PVNLib::FilterInfo& info = *filter.info;
        ASSERT_NE(filter.table, nullptr) << filter.entry.file;
        defaults.push_back(&info);
        PVNLib::ComponentManager& manager = load(info);
        std::vector<std::wstring> names;
        for (PVNLib::ControlComponent* control : shown_controls(manager, info))
            names.push_back(control->get_name());
        for (const std::wstring& name : names)
        {
            auto& control = dynamic_cast<PVNLib::ControlComponent&>(*load(info).get_component(name));
            for (const ControlEnd& end : control_ends(control))
            {
                auto& now = dynamic_cast<PVNLib::ControlComponent&>(*load(info).get_component(name));
                now.set_property(end.value);
                variants.push_back(variant_of_context(info));
                const FactoryControls::Control* spec = filter.table->find(narrow(name));
                ASSERT_NE(spec, nullptr) << filter.entry.file << ": " << narrow(name);
                const bool solid =
                    (end.side == EndSide::LOW && spec->solid_low) || (end.side == EndSide::HIGH && spec->solid_high);
                cases.push_back({filter.entry.file + ": " + narrow(name) + " " + end.name, variants.back().get(), &info,
                                 true, solid});
            }
        }
        for (std::uint32_t number = 1; number < info.get_presets_count(); ++number)
        {
            variants.push_back(PVNLib::clone_filter_info(info));
            variants.back()->get_default_preset() = info.get_preset(number);
            cases.push_back({filter.entry.file + ": preset \"" + narrow(info.get_preset(number).get_notes()) + "\"",
                             variants.back().get(), &info});
        }
    }
    std::vector<PVNLib::FilterInfo*> list = defaults;
    for (const Case& test : cases)
        list.push_back(test.filter);
    const std::map<PVNLib::FilterInfo*, Picture> pictures = render_pictures(list);
    ASSERT_GT(cases.size(), 3 * filters.size());
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        ASSERT_EQ(pictures.count(test.filter), 1u) << "not rendered";
        ASSERT_EQ(pictures.count(test.reference), 1u) << "the default not rendered";
        const Picture& picture = pictures.at(test.filter);
        EXPECT_GT(differing_samples(picture, pictures.at(test.reference)), 0) << "renders the default's picture";
        EXPECT_FALSE(is_error_colour(picture)) << "renders the error colour";
        if (!test.end)
            continue;
        EXPECT_EQ(is_one_colour(picture), test.solid)
            << (test.solid ? "is declared solid and renders more than one colour" : "renders a single colour");
    }
}

TEST_F(FactoryLibraryControls, EveryFilterPassesTheSubmissionChecks)
{
    // A user's edited copy of a factory filter is submitted as it is: the checks of the submit command, those of
    // the filter's presets and locks and those of its loaded graph, find nothing, but "No control components" for
    // a filter whose table says why it has none.
    constexpr std::int32_t NO_CONTROL_COMPONENTS = 1;
    for (FactoryFilter& filter : filters)
    {
        SCOPED_TRACE(filter.entry.file);
        ASSERT_NE(filter.table, nullptr);
        const PVNLib::ComponentManager& manager = load(*filter.info);
        std::vector<std::wstring> problems;
        for (const std::uint32_t problem : filter.info->get_submission_problems(application->get_environment_storage(),
                                                                                PVN::get_standard_image_ids()))
            problems.push_back(PVNLib::get_submission_problem_text(problem));
        for (const std::int32_t problem : manager.get_submission_warnings())
        {
            if (problem == NO_CONTROL_COMPONENTS && filter.table->controls.empty())
                continue;
            problems.push_back(std::to_wstring(problem) + L" " +
                               PVNLib::get_submission_problem_text(static_cast<std::uint32_t>(problem)));
        }
        for (const std::wstring& problem : problems)
            ADD_FAILURE() << narrow(problem);
    }
}

// An integer slider that chooses among the named entries of a list shows only a number: the filter's About text
// (its description) names what every position of the slider chooses, "<control name>: 1 <entry>, 2 <entry>, ...",
// one name for each position up to the slider's last.
TEST_F(FactoryLibraryControls, TheAboutTextNamesWhatEachPositionOfAChoiceSliderChooses)
{
    int named = 0;
    for (FactoryFilter& filter : filters)
    {
        SCOPED_TRACE(filter.entry.file);
        ASSERT_NE(filter.table, nullptr);
        PVNLib::ComponentManager& manager = load(*filter.info);
        for (const FactoryControls::Control& control : filter.table->controls)
        {
            if (control.class_name != "IntSliderControl")
                continue;
            const FactoryControls::Input& input = control.inputs.front();
            const auto* list = dynamic_cast<const PVNLib::StringListConnectionPoint*>(manager.get_connection_point(
                Zelk::Strings::from_utf8(input.component), Zelk::Strings::from_utf8(input.point)));
            if (list == nullptr || list->is_required())
                continue;
            SCOPED_TRACE(control.id);
            std::uint32_t first = 0;
            std::uint32_t last = 0;
            auto* slider =
                dynamic_cast<PVNLib::ControlComponent*>(manager.get_component(Zelk::Strings::from_utf8(control.id)));
            ASSERT_NE(slider, nullptr);
            slider->get_unsigned_range(first, last);
            const std::wstring& description = filter.entry.description;
            const std::size_t start = description.find(control.name + L": 1 ");
            ASSERT_NE(start, std::wstring::npos) << narrow(description);
            const std::wstring names = description.substr(start, description.find(L'.', start) - start);
            std::size_t at = 0;
            for (std::uint32_t position = 2; position <= last; ++position)
            {
                at = names.find(L", " + std::to_wstring(position) + L" ", at);
                ASSERT_NE(at, std::wstring::npos) << "no name of position " << position << " in " << narrow(names);
            }
            EXPECT_EQ(std::count(names.begin(), names.end(), L','), static_cast<std::ptrdiff_t>(last - 1))
                << narrow(names);
            ++named;
        }
    }
    EXPECT_GT(named, 0);
}

// Extract Hue, as it first shows, extracts the hue: its channel slider stands at the list's hue entry.
// A preset named for the size of what it draws that moves the filter's "Scale" moves it that way from the
// default, a larger Scale drawing larger features: "Fine" and "Small" below it, "Large" and "Coarse" above.
TEST_F(FactoryLibraryControls, APresetNamedForASizeMovesTheScaleThatWay)
{
    const std::set<std::wstring> smaller = {L"Fine", L"Small"};
    const std::set<std::wstring> larger = {L"Large", L"Coarse"};
    int named = 0;
    for (FactoryFilter& filter : filters)
    {
        const std::optional<double> standard = slider_position(filter.info->get_default_preset(), L"scale");
        if (!standard)
            continue;
        for (std::uint32_t number = 1; number < filter.info->get_presets_count(); ++number)
        {
            const PVNLib::Preset& preset = filter.info->get_preset(number);
            bool finer = false, coarser = false;
            std::wistringstream words(preset.get_notes());
            for (std::wstring word; words >> word;)
            {
                finer = finer || smaller.count(word) != 0;
                coarser = coarser || larger.count(word) != 0;
            }
            if (!finer && !coarser)
                continue;
            SCOPED_TRACE(filter.entry.file + ": preset \"" + narrow(preset.get_notes()) + "\"");
            const std::optional<double> position = slider_position(preset, L"scale");
            ASSERT_TRUE(position.has_value());
            if (*position == *standard)
                continue; // its size is another control's
            ++named;
            if (finer)
                EXPECT_LT(*position, *standard) << "draws larger features than the default";
            else
                EXPECT_GT(*position, *standard) << "draws smaller features than the default";
        }
    }
    EXPECT_GT(named, 0);
}

TEST_F(FactoryLibraryControls, ExtractHueShowsTheHueByDefault)
{
    const auto hue = std::find_if(filters.begin(), filters.end(),
                                  [](const FactoryFilter& filter) { return filter.entry.name == L"Extract Hue"; });
    ASSERT_NE(hue, filters.end());
    PVNLib::ComponentManager& manager = load(*hue->info);
    const auto* list =
        dynamic_cast<const PVNLib::StringListConnectionPoint*>(manager.get_connection_point(L"adjust", L"Channel"));
    ASSERT_NE(list, nullptr);
    auto* channel = dynamic_cast<PVNLib::ControlComponent*>(manager.get_component(L"channel"));
    ASSERT_NE(channel, nullptr);
    ASSERT_GE(channel->get_unsigned(), 1u);
    EXPECT_EQ(list->get_string(channel->get_unsigned() - 1), L"H");
}

TEST_F(FactoryLibraryControls, TheSizeIsOfferedOnlyWhereItChangesThePicture)
{
    // Where the Settings page enables "Size, pixels", half the default's size renders another picture, and so does
    // twice the size where that is not above the largest size (the picture's side, a size factor of 1).
    struct Case
    {
        std::string what;
        PVNLib::FilterInfo* filter;
        PVNLib::FilterInfo* reference;
    };
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> variants;
    std::vector<Case> cases;
    std::vector<PVNLib::FilterInfo*> list;
    for (FactoryFilter& filter : filters)
    {
        load(*filter.info);
        if (!context->has_size())
            continue;
        list.push_back(filter.info.get());
        const double size_factor = filter.info->get_default_preset().get_settings().m_size_factor;
        for (const auto& [name, factor] : {std::pair{"half", 2.0}, std::pair{"twice", 0.5}})
        {
            if (size_factor * factor < 1.0)
                continue;
            variants.push_back(PVNLib::clone_filter_info(*filter.info));
            variants.back()->get_default_preset().get_settings().m_size_factor = size_factor * factor;
            list.push_back(variants.back().get());
            cases.push_back(
                {filter.entry.file + " at " + name + " its size", variants.back().get(), filter.info.get()});
        }
    }
    ASSERT_FALSE(cases.empty());
    const std::map<PVNLib::FilterInfo*, Picture> pictures = render_pictures(list);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        ASSERT_EQ(pictures.count(test.filter), 1u);
        ASSERT_EQ(pictures.count(test.reference), 1u);
        EXPECT_GT(differing_samples(pictures.at(test.filter), pictures.at(test.reference)), 0)
            << "the size is offered and changes nothing";
    }
}

TEST_F(FactoryLibraryControls, RandomizeKeepsEveryControlInItsRangeAndTheLockedOnesAsTheyAre)
{
    std::uint32_t random_state = 20260101;
    const PVNLib::RandomizationSettings strongest(2);
    int varied = 0;
    for (FactoryFilter& filter : filters)
    {
        SCOPED_TRACE(filter.entry.file);
        load(*filter.info);
        PVNLib::PresetState base;
        base.capture(*context);
        const PVNLib::PresetState variant =
            PVNLib::randomize_preset(*context, strongest, base, base, random_state, filter.info->get_locks());
        ASSERT_EQ(variant.controls.size(), base.controls.size());
        bool changed = false;
        for (std::size_t i = 0; i < variant.controls.size(); ++i)
        {
            const PVNLib::Property& value = variant.controls[i].value;
            const std::string name = narrow(variant.controls[i].component->get_name());
            const bool same = value.equals(base.controls[i].value);
            changed = changed || !same;
            if (variant.controls[i].component->is_locked())
            {
                EXPECT_TRUE(same) << name << " is locked";
            }
            if (value.get_type() == VALUE_REAL)
            {
                double low = 0.0;
                double high = 0.0;
                value.get_real_range(low, high);
                EXPECT_TRUE(value.get_real() >= low && value.get_real() <= high) << name;
            }
            else if (value.get_type() == VALUE_UNSIGNED)
            {
                std::uint32_t low = 0;
                std::uint32_t high = 0;
                value.get_unsigned_range(low, high);
                EXPECT_TRUE(value.get_unsigned() >= low && value.get_unsigned() <= high) << name;
            }
            else if (value.get_type() == VALUE_ANGLE)
            {
                EXPECT_TRUE(value.get_angle() >= 0.0 && value.get_angle() <= 360.0) << name;
            }
        }
        varied += changed;
    }
    // Every filter with a control it may vary gets another value for one of them.
    int expected = 0;
    for (const FactoryFilter& filter : filters)
        expected += filter.table != nullptr && filter.table->controls.size() > filter.table->locks.size();
    EXPECT_EQ(varied, expected);
}

TEST_F(FactoryLibraryControls, EachFactoryFileRoundTripsByteForByte)
{
    // Read, written, read again and written again: the same text, so that nothing in the file is lost or changed.
    for (FactoryFilter& filter : filters)
    {
        SCOPED_TRACE(filter.entry.file);
        const auto write = [](PVNLib::FilterInfo& info) {
            Zelk::IO::MemoryStream stream;
            info.write(stream, false);
            std::string text(static_cast<std::size_t>(stream.get_size()), '\0');
            stream.seek(0, Zelk::IO::Stream::seek_from_start);
            stream.read(text.size(), text.data());
            stream.release();
            return text;
        };
        const std::string first = write(*filter.info);
        Zelk::IO::MemoryStream stream;
        stream.write(first.size(), first.data());
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        PVNLib::FilterInfo again;
        PVNLib::Version version;
        ASSERT_EQ(again.load_from_stream(stream, version), PVNLib::FILTER_READ_OK);
        stream.release();
        EXPECT_EQ(write(again), first);
    }
}

} // namespace
