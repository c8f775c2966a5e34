// Submission problems of a filter's presets and locks, and their texts.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Online/SubmissionProblems.h"

#include <gtest/gtest.h>

using namespace PVNLib;

namespace
{

// An in-memory environment storage: entries come solely from add(), loading does nothing, the
// default id is empty and no bitmap is ever delivered.
class TestEnvironments : public EnvironmentStorage
{
public:
    // Called here because the overrides of this class can still be reached; once this body has
    // ended, virtual calls resolve to the base class.
    ~TestEnvironments() override { prepare_destruction(); }

    // The id serves as the display name as well, so a preset can refer to an entry by the same
    // text. The factory flag separates the program's own environments from imported ones.
    void add(const std::wstring& id, bool factory)
    {
        Serialization::DataItem item(L"Environment");
        item.add_parameter(Serialization::TYPE_ID, L"id").set_id(id);
        item.add_parameter(Serialization::TYPE_STRING, L"name").set_string(Zelk::LocalizedString(id));
        m_environments.emplace(id, EnvironmentInfo(factory, false, L"/env/" + id + L".pvenv", item));
    }
    std::wstring get_default_environment_id() override { return L""; }
    void load_environments() override {}
    std::unique_ptr<BitmapHandle> acquire_bitmap(const std::wstring&, bool, Zelk::Threading::ExecutionContext*) override
    {
        return nullptr;
    }
};

struct Fixture
{
    Fixture()
    {
        environments.add(L"Church", true);
        environments.add(L"Mine", false);
    }
    // Releases the storage before the member itself is destroyed.
    ~Fixture() { environments.release(); }

    std::vector<uint32_t> problems(const FilterInfo& filter)
    {
        return filter.get_submission_problems(environments, PVN::get_standard_image_ids());
    }

    TestEnvironments environments;
};

// A filter whose presets all differ in their variation.
std::unique_ptr<FilterInfo> make_filter(uint32_t presets)
{
    auto filter = FilterInfo::create();
    // The new filter already holds one preset, so the loop starts at 1: for 21 presets it adds 20.
    for (uint32_t number = 1; number < presets; ++number)
        filter->add_preset();
    for (uint32_t number = 0; number < presets; ++number)
        filter->get_preset(number).get_settings().m_variation = number;
    return filter;
}

// The lighting is copied, changed and set back as a whole, which leaves its other settings as they
// were.
void set_environment(Preset& preset, const std::wstring& name)
{
    LightingSettings lighting = preset.get_lighting();
    lighting.m_environment.m_name = name;
    preset.set_lighting(lighting);
}

} // namespace

TEST(SubmissionProblemsTest, PresetCountAndDuplicates)
{
    Fixture fixture;
    EXPECT_TRUE(fixture.problems(*make_filter(20)).empty());
    auto filter = make_filter(21);
    // Twenty presets are the last count accepted; the twenty-first yields problem 8 alone, as all
    // variations still differ.
    EXPECT_EQ(fixture.problems(*filter), std::vector<uint32_t>{8});
    // Presets that differ only in their notes are duplicates.
    filter->get_preset(3).get_settings().m_variation = 2;
    filter->get_preset(3).set_notes(L"other notes");
    EXPECT_EQ(fixture.problems(*filter), (std::vector<uint32_t>{7, 8}));
}

TEST(SubmissionProblemsTest, EnvironmentsImagesChannelsAndLocksInOrder)
{
    Fixture fixture;
    auto filter = make_filter(3);
    set_environment(filter->get_preset(0), L"Church"); // one of the program's own
    // Map type 1 is the final image too, as earlier versions store it.
    filter->get_preset(1).get_settings().m_map_type = 1;
    EXPECT_TRUE(fixture.problems(*filter).empty());

    set_environment(filter->get_preset(1), L"Mine");
    // Neither an imported environment nor one missing from the storage adds more than a single 0
    // to the list below.
    set_environment(filter->get_preset(2), L"Unknown");
    filter->get_preset(2).get_settings().m_map_type = 3;
    Serialization::DataItem& control = filter->get_preset(1).get_controls().add_item(L"ImageControl");
    control.add_unique_item(L"InputImage")
        .add_parameter(Serialization::TYPE_ID, L"value")
        .set_id(L"/home/user/photo.png");
    LocksInfo::ControlLocks controls;
    // Locks 0, 1 and 2 are set out of ten, exactly 30%, and the limit is broken only above that
    // share.
    for (int i = 0; i < 10; ++i)
        controls[std::to_wstring(i)] = i < 3;
    filter->get_locks().get_control_locks() = controls;
    // The comparison covers the order too, which is not numeric: 12 comes before 6.
    EXPECT_EQ(fixture.problems(*filter), (std::vector<uint32_t>{0, 12, 6})); // 3 of 10 locked pass

    // Key 3 already exists as unlocked, so the total stays ten and the share rises to 40%, which
    // appends problem 20.
    filter->get_locks().get_control_locks()[L"3"] = true;
    EXPECT_EQ(fixture.problems(*filter), (std::vector<uint32_t>{0, 12, 6, 20}));
}

TEST(SubmissionProblemsTest, Texts)
{
    EXPECT_EQ(get_submission_problem_text(2), L"Too many control components (100 is maximum)");
    EXPECT_EQ(get_submission_problem_text(8), L"Too many presets (20 is maximum)");
    EXPECT_EQ(get_submission_problem_text(20), L"Too many locked controls (over 30%) on the Settings tab");
    EXPECT_EQ(get_submission_problem_text(0), L"Imported lighting environments used");
    // Numbers without a text, between the known ones or past them, give an empty string rather
    // than an error.
    EXPECT_EQ(get_submission_problem_text(17), L"");
    EXPECT_EQ(get_submission_problem_text(21), L"");
}
