// The main window's rules that need no window: preview size, title, viewing time, render strip, the anti-aliasing
// menu, the session records, load problem messages and picture sizes.
#include "Application/Browser/AntialiasingMenu.h"
#include "Application/Browser/BrowserCaption.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/FilterImageIds.h"
#include "Application/Browser/FilterSessionStore.h"
#include "Application/Documents/Model/LightingSelection.h"
#include "Application/Services/LoadProblemMessages.h"
#include "Application/Services/PictureSize.h"
#include "Application/Browser/PreviewSize.h"
#include "Application/Browser/RenderStripLayout.h"
#include "Application/Browser/Logic/LibrarySplit.h"
#include "Application/Browser/ViewingTime.h"

#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace
{

namespace Ids = PVN::BrowserMenuIds;

// The rule is traced through pairs of sizes on either side of a limit. The expected factors fit a
// square root of the pixel count over 360000, rounded half to even: 1000 x 810 gives sqrt(2.25) =
// 1.5 and so 2, while 1000 x 809 gives about 1.499 and so 1, which is too little to reduce.
TEST(PreviewSizeTest, FactorAndReductionFollowThePictureSize)
{
    struct Case
    {
        std::uint32_t width, height;
        // The option alone never makes a picture reducible: with it off, 1000 x 810 still reports
        // factor 2 and can_reduce, and only reduced turns false.
        bool option;
        std::int32_t factor;
        // can_reduce depends on the pixel count alone: 128 x 128 is the largest size here without
        // it and 128 x 129 the first with it. A picture can therefore be reducible and still not
        // be reduced.
        bool reduced, can_reduce;
    };
    // The halves tell the rounding modes apart. Rounding half up would turn 2.5 into 3 and 4.5
    // into 5, where 2 and 4 are expected. The 0 x 0 row keeps an empty picture at factor 1, so a
    // caller that divides by the factor never meets zero.
    const Case cases[] = {
        {128, 128, true, 1, false, false},  // 16384 pixels: never reduced
        {128, 129, true, 2, false, true},   // reducible, but the factor rounds below 2
        {1000, 810, true, 2, true, true},   // sqrt(2.25) = 1.5 rounds to even 2
        {1000, 810, false, 2, false, true}, // the option decides
        {1000, 809, true, 2, false, true},  // rounds to 1: factor 2, not reduced
        {3000, 2000, true, 4, true, true},  {0, 0, true, 1, false, false},
        {1500, 1500, true, 2, true, true}, // sqrt(6.25) = 2.5 rounds to even 2
        {2700, 2700, true, 4, true, true}, // sqrt(20.25) = 4.5 rounds to even 4
        {2100, 2100, true, 4, true, true}, // sqrt(12.25) = 3.5 rounds to even 4
    };
    for (const Case& test : cases)
    {
        const PVN::PreviewSize::Decision decision = PVN::PreviewSize::decide(test.width, test.height, test.option);
        EXPECT_EQ(decision.factor, test.factor) << test.width << "x" << test.height;
        EXPECT_EQ(decision.reduced, test.reduced) << test.width << "x" << test.height;
        EXPECT_EQ(decision.can_reduce, test.can_reduce) << test.width << "x" << test.height;
    }
}

// The three projects are none open, one open without a path, and a changed one with a path. Only
// the file name of the path is shown, the star marks the change, and the product text "Parvane 10"
// comes out as "Parvane 10.0" each time.
TEST(BrowserCaptionTest, ProjectStateLeadsTheProductText)
{
    using Project = PVN::BrowserCaption::Project;
    EXPECT_EQ(PVN::BrowserCaption::make(Project{}, L"Parvane 10"), L"Parvane 10.0");
    EXPECT_EQ(PVN::BrowserCaption::make(Project{true, false, L""}, L"Parvane 10"), L"Untitled Project - Parvane 10.0");
    EXPECT_EQ(PVN::BrowserCaption::make(Project{true, true, L"/home/u/Tiles.pvproj"}, L"Parvane 10"),
              L"* Tiles.pvproj - Parvane 10.0");
}

TEST(ViewingTimeTest, AddsWholeSecondsBetweenZeroAndTen)
{
    std::int64_t clock = 0;
    // The time source is a lambda that reads the local clock by reference, so the test moves time
    // by assigning to it and never has to wait.
    PVN::ViewingTime viewing([&] { return clock; });
    std::map<std::int32_t, std::int64_t> counters;
    // Filter 99 stands for one the statistics do not know. Time spent on it must not reach the add
    // callback, which would otherwise create a counter for it.
    const auto known = [](std::int32_t id) { return id != 99; };
    const auto add = [&](std::int32_t id, std::int64_t seconds) { counters[id] += seconds; };
    const std::int64_t second = PVN::ViewingTime::TICKS_PER_SECOND;

    // No time stamp yet: nothing added, the stamp starts.
    clock = 1000 * second;
    // The first account call has no earlier stamp to measure from. Without that rule the 1000
    // seconds on the clock would count as viewing time and give filter 7 the full 10. The check
    // for an empty map has to come before the loop below, whose lookups create entries.
    viewing.set_viewed_filter(7);
    viewing.account(known, add);
    EXPECT_TRUE(counters.empty());
    EXPECT_EQ(viewing.get_viewed_since(), clock);

    struct Step
    {
        std::int32_t filter;
        std::int64_t advance;
        std::int64_t added;
    };
    // The steps share one clock and one ViewingTime, so their order matters: each is measured from
    // the stamp the step before it left. The clock runs from 1000 seconds to 1003.5, 1063.5 and
    // back to 1033.5, and so stays positive even when it is set back.
    const Step steps[] = {
        {7, 3 * second + second / 2, 3}, // whole seconds only
        {7, 60 * second, 10},            // at most 10
        {7, -30 * second, 0},            // a clock set back adds nothing
        {99, 5 * second, 0},             // unknown to the statistics
        {0, 5 * second, 0},              // no viewed filter
    };
    for (const Step& step : steps)
    {
        viewing.set_viewed_filter(step.filter);
        // The lookup creates a zero counter for a filter not seen before, so the difference taken
        // below is also right for filters 99 and 0.
        const std::int64_t before = counters[step.filter];
        clock += step.advance;
        viewing.account(known, add);
        EXPECT_EQ(counters[step.filter] - before, step.added) << step.advance;
        // The stamp moves to the present on every call, even when nothing was added. The half
        // second left over from the first step is therefore dropped and not carried into the next
        // one, and time spent on an unknown filter is not credited to the filter viewed after it.
        EXPECT_EQ(viewing.get_viewed_since(), clock);
    }
}

TEST(RenderStripLayoutTest, SegmentsGiveWayToTheComboBoxNearTheButton)
{
    const double band = 45;
    const PVN::RenderStripLayout::Initial initial = PVN::RenderStripLayout::initial(band);
    // The rectangle is given as left, top, right and bottom, so the draft button is 80 wide and 22
    // high in a band of 45.
    EXPECT_EQ(initial.draft_button, (PVN::RenderStripLayout::Rect{10, 10, 90, 32}));
    EXPECT_EQ(initial.progress.height(), 15);
    EXPECT_EQ(initial.progress.top, 16);
    EXPECT_EQ(initial.button.width(), 24);
    EXPECT_EQ(initial.button.height(), 22);

    PVN::RenderStripLayout::Input input;
    input.band_height = band;
    input.strip_left = 0;
    input.segments = {116, 10, 316, 32};
    input.combo = initial.combo;
    input.button = initial.button;
    input.progress = initial.progress;
    // Required right edge: 316 + 24 + 10 + 117 = 467.
    for (const auto& [apply_left, segments] : std::vector<std::pair<double, bool>>{{476, true}, {475, false}})
    {
        input.apply_button_left = apply_left;
        const PVN::RenderStripLayout::Result result = PVN::RenderStripLayout::layout(input);
        EXPECT_EQ(result.show_segments, segments) << apply_left;
        if (segments)
        {
            // The button follows the segments at 316 + 1 = 317 and keeps its width of 24, which
            // gives the right edge 341. Top and bottom are those of the segments.
            EXPECT_EQ(result.button, (PVN::RenderStripLayout::Rect{317, 10, 341, 32}));
        }
        else
        {
            // Next to the combo box the button keeps its width of 24, from 1 to 25 past the box,
            // but sits 3 above the box's top and ends 1 above its bottom.
            EXPECT_EQ(result.button, (PVN::RenderStripLayout::Rect{input.combo.right + 1, input.combo.top - 3,
                                                                   input.combo.right + 25, input.combo.bottom - 1}));
        }
        // The progress bar follows the button in both layouts. With segments it starts at 341 - 1
        // + 10 = 350 and, being 117 wide, ends at 467, the required edge worked out above. The
        // strip is then 468 wide.
        EXPECT_EQ(result.progress.left, result.button.right - 1 + 10);
        EXPECT_EQ(result.progress.width(), 117);
        EXPECT_EQ(result.strip_width, result.progress.right + 1);
    }
}

// Side pages lower than 436 points move their top up by what they lack, as far as the filters area keeps its least
// 120; taller ones move it down by what the area gave and has not got back, and no further.
TEST(LibrarySplitTest, SidePagesLowerThanTheirKeptHeightTakeFromTheFiltersAreaAndGiveItBack)
{
    const struct
    {
        // up is signed: positive moves the top of the side pages up and takes height from the
        // filters area, negative gives it back. taken is the running debt, so the taken_after of
        // one call is what the next call has to be given.
        double side, filters, taken, up, taken_after;
    } cases[] = {
        {436, 248, 0, 0, 0},      // kept
        {700, 248, 0, 0, 0},      // taller, nothing owed: the side pages keep the height
        {435, 248, 0, 1, 1},      // one short
        {408, 248, 10, 28, 38},   // what they lack, added to what was owed
        {280, 248, 0, 128, 128},  // more than the area can give: down to its least
        {0, 120, 128, 0, 128},    // the area at its least gives nothing
        {564, 120, 128, -128, 0}, // taller again: all that was owed goes back
        {500, 150, 128, -64, 64}, // taller by less than owed: that much
        {436, 120, 128, 0, 128},  // at the kept height nothing moves
    };
    for (const auto& test : cases)
    {
        const PVN::LibrarySplit::SideShift shift = PVN::LibrarySplit::side_shift(test.side, test.filters, test.taken);
        EXPECT_EQ(shift.up, test.up) << test.side << " " << test.filters << " " << test.taken;
        EXPECT_EQ(shift.taken, test.taken_after) << test.side << " " << test.filters << " " << test.taken;
    }
}

TEST(AntialiasingMenuTest, ItemsMapOntoSettingsAndBack)
{
    PVNLib::RenderingSettings settings;
    // The numbering has a gap: item 52 is kernel 0 and item 53 is kernel 2. Kernel 1 has no item,
    // so the mapping cannot be a plain subtraction; from item 53 on it is the item less 51.
    const std::pair<std::uint32_t, std::uint32_t> kernels[] = {{52, 0}, {53, 2}, {54, 3}, {55, 4},
                                                               {56, 5}, {57, 6}, {58, 7}, {59, 8}};
    for (const auto& [item, kernel] : kernels)
    {
        PVN::AntialiasingMenu::apply_item(item, settings);
        EXPECT_EQ(settings.supersampling_kernel, kernel);
        EXPECT_EQ(PVN::AntialiasingMenu::samples_item(settings), item);
    }
    PVN::AntialiasingMenu::apply_item(Ids::ALL_PIXELS, settings);
    EXPECT_TRUE(settings.full_antialiasing);
    EXPECT_EQ(PVN::AntialiasingMenu::edges_item(settings), Ids::ALL_PIXELS);
    PVN::AntialiasingMenu::apply_item(Ids::EDGES_ONLY, settings);
    EXPECT_FALSE(settings.full_antialiasing);
    // The loop relies on the jitter ids being consecutive. Each item is written to the settings as
    // an amount and read back, so an amount that does not lead to its own item again shows up
    // here.
    for (std::uint32_t item = Ids::JITTER_OFF; item <= Ids::JITTER_100; ++item)
    {
        PVN::AntialiasingMenu::apply_jitter_item(item, settings);
        EXPECT_EQ(PVN::AntialiasingMenu::jitter_item(settings), item) << settings.jitter_amount;
    }
    // The last item the loop applied was JITTER_100, so the settings still hold the full amount.
    EXPECT_DOUBLE_EQ(settings.jitter_amount, 1.0);
    EXPECT_EQ(PVN::AntialiasingMenu::diagnostics_output_type(Ids::DIAGNOSTICS_EDGES), 2);

    // Two kernels without a menu item are told apart: 9 is answered with NO_ITEM, so the menu can
    // simply show no choice, while 1 is treated as a broken state and throws.
    settings.supersampling_kernel = 9;
    EXPECT_EQ(PVN::AntialiasingMenu::samples_item(settings), PVN::AntialiasingMenu::NO_ITEM);
    settings.supersampling_kernel = 1;
    EXPECT_THROW(PVN::AntialiasingMenu::samples_item(settings), Zelk::StateError);
    // The copy is taken after the kernel was set to 1, so the comparison at the end shows that a
    // refused item leaves the settings exactly as they were, odd kernel included. Item 60 is the
    // first number after the samples items.
    const PVNLib::RenderingSettings before = settings;
    EXPECT_THROW(PVN::AntialiasingMenu::apply_item(60, settings), Zelk::ArgumentError);
    EXPECT_THROW(PVN::AntialiasingMenu::apply_jitter_item(70, settings), Zelk::ArgumentError);
    EXPECT_THROW(PVN::AntialiasingMenu::diagnostics_output_type(71), Zelk::ArgumentError);
    EXPECT_TRUE(settings == before);
}

TEST(FilterSessionStoreTest, LightingSelectionCheck)
{
    struct Case
    {
        std::int32_t item, index;
        const wchar_t* message;
    };
    // Item 4 needs a light index of 0 or more and item 3 needs -1. An index below -1 is refused
    // before the combination is looked at, which is why item 4 with -2 gets the shorter message.
    const Case cases[] = {
        {4, 0, nullptr},
        {3, -1, nullptr},
        {4, -1, L"Invalid combination of selected light index = -1 and selected lighting item = 4"},
        {3, 0, L"Invalid combination of selected light index = 0 and selected lighting item = 3"},
        {4, -2, L"Invalid selected light index = -2"},
    };
    for (const Case& test : cases)
    {
        try
        {
            PVN::LightingSelection::check(test.item, test.index);
            // Reached only when check did not throw. A row that expects a message fails here, so a
            // missing refusal cannot go unnoticed.
            EXPECT_EQ(test.message, nullptr) << test.item << "," << test.index;
        }
        catch (const Zelk::ArgumentError& error)
        {
            // The message is compared only once it is known not to be null, since comparing a
            // string with a null pointer is undefined.
            ASSERT_NE(test.message, nullptr);
            EXPECT_EQ(error.get_message(), test.message);
        }
    }
}

TEST(FilterSessionStoreTest, StoreOverwritesAndTheResultFilterIsStoredOnce)
{
    PVN::FilterSessionStore store;
    PVNLib::Preset preset;
    store.store(L"filter-a", PVN::ArtboardFilterState(preset, 1));
    // The same key again replaces the record: the mask is 4 afterwards, not 1, and the size stays
    // 1.
    store.store(L"filter-a", PVN::ArtboardFilterState(preset, 4));
    ASSERT_NE(store.find(L"filter-a"), nullptr);
    EXPECT_EQ(store.find(L"filter-a")->get_channels_mask(), 4u);
    EXPECT_EQ(store.size(), 1u);

    store.store_result_filter(L"result", PVN::ArtboardFilterState(preset, 2));
    try
    {
        // Unlike store, the result filter's record can be set only once. The refusal must also
        // leave the first record alone, so the mask read afterwards is still 2 and not 8.
        store.store_result_filter(L"result", PVN::ArtboardFilterState(preset, 8));
        ADD_FAILURE() << "a second result record was taken";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Cannot store session info for result filter.");
    }
    EXPECT_EQ(store.find(L"result")->get_channels_mask(), 2u);
    EXPECT_EQ(store.find(L"nothing"), nullptr);
}

// The host's filter's record keeps the channels its preset's channels type and set export by default (the default
// channels when the preset stores none); a set that is not of the preset's channels type is refused with the
// engine's message.
TEST(FilterSessionStoreTest, TheResultFiltersRecordTakesTheDefaultChannelsOfItsPresetsChannels)
{
    struct Case
    {
        std::int32_t type;
        std::int32_t set;
        std::uint32_t channels; // 0: refused
        std::wstring message;
    };
    // Type 2 appears twice to show that the set has to suit the type: set 7 is taken, set 1 is
    // refused by name. Type 3 fails earlier, as a type that is not known at all, whatever its set.
    const Case cases[] = {
        {-1, -1, 1, L""}, // a preset without channels of its own
        {0, 0, 1, L""},
        {1, 1, 135, L""},
        {2, 7, 225, L""},
        {2, 1, 0, L"Channels set 'Parvane - Legacy Channels' is not allowed for channels type 'PBR surface'."},
        {3, 0, 0, L"Unknown export channels type '3'."},
    };
    for (const Case& test : cases)
    {
        PVNLib::Preset preset;
        // With type -1 the preset's settings are left untouched, which is how a preset that stores
        // no channels looks to the store.
        if (test.type >= 0)
        {
            preset.get_settings().m_channels.type = test.type;
            preset.get_settings().m_channels.set = test.set;
            preset.get_settings().m_channels.variant = 0;
        }
        try
        {
            const PVN::ArtboardFilterState record = PVN::FilterSessionStore::result_filter_record(preset);
            EXPECT_EQ(record.get_channels_mask(), test.channels) << test.type << "/" << test.set;
            EXPECT_EQ(record.get_selected_lighting_item(), PVN::ArtboardFilterState::DEFAULT_LIGHTING_ITEM);
            EXPECT_EQ(record.get_selected_light_index(), -1);
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(test.channels, 0u) << test.type << "/" << test.set;
            EXPECT_EQ(error.get_message(), test.message);
        }
    }
}

// Stands in for the host: it writes down what it was asked to do and answers from fields the test
// sets beforehand, so no alert, page or update check really runs. Each recorded call also notes
// its parent, which lets the test compare the number of parents with the number of calls.
class RecordingHost : public PVN::LoadProblemMessages::Host
{
public:
    bool alert(Controls::Control* parent, const std::wstring& message, bool yes_no) override
    {
        parents.push_back(parent);
        alerts.push_back(message);
        // Keeps the kind of the latest alert only, which is enough because a report is expected to
        // show at most one.
        asked_yes_no = yes_no;
        return answer;
    }
    void open_download_page(Controls::Control* parent) override
    {
        parents.push_back(parent);
        ++download_pages;
    }
    void check_for_update(Controls::Control* parent, const PVNLib::Version& version, const std::wstring&) override
    {
        parents.push_back(parent);
        checked.push_back(version.to_string());
    }
    bool is_restore_start() override { return restore_start; }

    std::vector<Controls::Control*> parents;
    bool answer = false;
    bool restore_start = false;
    bool asked_yes_no = false;
    std::vector<std::wstring> alerts;
    int download_pages = 0;
    std::vector<std::wstring> checked;
};

TEST(LoadProblemMessagesTest, EachCodeAlertsAndFollowsUpOnYes)
{
    struct Case
    {
        std::int32_t code;
        bool answer;
        bool restore_start;
        const wchar_t* message; // null: no alert
        bool result;
        int download_pages;
        std::size_t update_checks;
    };
    // The answer matters only for codes 2, 3 and 5. Yes to 2 starts an update check, yes to 3
    // opens the download page, and yes to 5 is the one case in which report returns true. Code 7
    // is silent when the host reports a restore start.
    const Case cases[] = {
        {1, true, false, nullptr, false, 0, 0},
        {2, true, false, L"Cannot load '/f.pvxml' \u2013 you need to update Parvane\nto open this filter. Update now?",
         false, 0, 1},
        {2, false, false, nullptr, false, 0, 0},
        {3, true, false, nullptr, false, 1, 0},
        {4, true, false,
         L"Cannot load '/f.pvxml' \u2013 this filter is not listed in the Filter Library. To load it, move it to My "
         L"Filters.",
         false, 0, 0},
        {5, true, false, nullptr, true, 0, 0},
        {5, false, false, nullptr, false, 0, 0},
        {6, true, false, L"Cannot load '/f.pvxml' \u2013 the file format is invalid.", false, 0, 0},
        {7, true, false, L"Cannot load one or more shortcuts \u2013 the filter file could not be found.", false, 0, 0},
        {7, true, true, nullptr, false, 0, 0},
        {8, true, false, nullptr, false, 0, 0},
        {9, true, false, nullptr, false, 0, 0},
    };
    // The host only passes the parent on; a marker stands for the caller's control.
    int marker = 0;
    // The pointer does not lead to a real control, so it may only be stored and compared, which is
    // what RecordingHost does with it. It must never be dereferenced.
    Controls::Control* const parent = reinterpret_cast<Controls::Control*>(&marker);
    for (const Case& test : cases)
    {
        // A new host for each row keeps the recorded calls of one code out of the counts of the
        // next.
        RecordingHost host;
        host.answer = test.answer;
        host.restore_start = test.restore_start;
        PVN::LoadProblemMessages::Problem problem;
        problem.code = test.code;
        problem.required = PVNLib::Version(10, 2);
        problem.path = L"/f.pvxml";
        EXPECT_EQ(PVN::LoadProblemMessages::report(problem, parent, host), test.result) << test.code;
        // Every alert and follow-up is shown over the control the caller gave.
        EXPECT_EQ(host.parents.size(),
                  host.alerts.size() + static_cast<std::size_t>(host.download_pages) + host.checked.size());
        for (Controls::Control* shown_over : host.parents)
            EXPECT_EQ(shown_over, parent) << test.code;
        // Whether a row alerts is worked out from its code and the restore flag, not from its
        // message. Rows with a null message inside the range, such as code 3, are still counted as
        // alerts; just their text is not compared.
        const bool alerted = test.code >= 2 && test.code <= 8 && !(test.code == 7 && test.restore_start);
        EXPECT_EQ(host.alerts.size(), alerted ? 1u : 0u) << test.code;
        if (test.message != nullptr)
        {
            EXPECT_EQ(host.alerts.at(0), test.message);
        }
        if (alerted)
        {
            // Codes 2, 3 and 5 ask a question; the other alerts only inform, so a host that
            // answers yes to them must not set off a follow-up.
            EXPECT_EQ(host.asked_yes_no, test.code == 2 || test.code == 3 || test.code == 5) << test.code;
        }
        EXPECT_EQ(host.download_pages, test.download_pages) << test.code;
        EXPECT_EQ(host.checked.size(), test.update_checks) << test.code;
    }
}

TEST(LoadProblemMessagesTest, UpdateAvailability)
{
    const PVNLib::Version required(5, 2);
    // The latest version has to be equal to or above the required one. The major number is
    // compared first, so 6.0 satisfies 5.2 although its minor number is lower.
    EXPECT_TRUE(PVN::LoadProblemMessages::is_update_available(required, PVNLib::Version(5, 2)));
    EXPECT_FALSE(PVN::LoadProblemMessages::is_update_available(required, PVNLib::Version(5, 1)));
    EXPECT_TRUE(PVN::LoadProblemMessages::is_update_available(required, PVNLib::Version(6, 0)));
    // The message writes the minor number with three digits: version (5, 2) reads 5.002.
    EXPECT_EQ(PVN::LoadProblemMessages::missing_version_message(required, L"/f.pvxml", PVNLib::Version(5, 1)),
              L"The Parvane version 5.002 required by filter \"/f.pvxml\"\ndoes not exist \u2013 the latest version "
              L"available is 5.001.");
}

TEST(PictureSizeTest, PointsAtScaleMustMatchExactly)
{
    // The picture is given in pixels with its scale, the wanted size in points: 96 pixels at scale
    // 2 are 48 points. The row with 97 guards against integer division, which would also give 48
    // and let the picture through.
    EXPECT_TRUE(PVN::PictureSize::fits(48, 48, 1, 48, 48));
    EXPECT_TRUE(PVN::PictureSize::fits(96, 96, 2, 48, 48));
    EXPECT_FALSE(PVN::PictureSize::fits(48, 48, 2, 48, 48));
    EXPECT_FALSE(PVN::PictureSize::fits(97, 96, 2, 48, 48));
    EXPECT_FALSE(PVN::PictureSize::fits(48, 47, 1, 48, 48));
    try
    {
        // The message is built from the whole path but names the file alone, so the folder does
        // not show up in it.
        PVN::PictureSize::check(16, 16, 1, 48, 48, PVN::PictureSize::thumbnail_message(L"/r/FolderThumbnail.png"));
        ADD_FAILURE();
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Invalid dimensions for thumbnail at FolderThumbnail.png.");
    }
}

} // namespace

namespace
{

// Plays the program's own converter: it knows a single id and hands back any other unchanged, so a
// path given as an id arrives at the rules under test as it was written.
class ProgramIds : public PVNLib::DataExchangeStorageBase::ImageIDConverter
{
public:
    std::wstring convert(const std::wstring& id) override
    {
        return id == L"LIFESAVER_OPAQUE" ? L"/program/Previews/Lifesaver.tga" : id;
    }
};

TEST(FilterImageIdsTest, PathsOnlyForTheUsersOwnFiltersAndOnlyToImageFiles)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "parvane-image-ids-test";
    // Succeeds as well when the folder is already there, for instance from a run that stopped
    // before the removal at the end.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "photo.png") << "png";
    // A Latin-1 name: not UTF-8.
    std::ofstream(folder / std::string("\xe9t\xe9.png")) << "png";
    std::ofstream(folder / "secrets.txt") << "text";
    // A folder whose name ends like a picture's: the extension alone must not be enough.
    std::filesystem::create_directories(folder / "folder.png");
    // Making the link may fail where links are not permitted. The error is ignored because the row
    // for linked.png expects a refusal either way, for a link to a text file as for a file that
    // does not exist.
    std::error_code ignored;
    std::filesystem::create_symlink(folder / "secrets.txt", folder / "linked.png", ignored);
    const auto wide = [](const std::filesystem::path& path) { return Zelk::Strings::from_utf8(path.string()); };

    ProgramIds program;
    bool user_filter = false;
    // The converter asks through the lambda at the time of use, so setting user_filter for a row
    // is enough and the same object serves them all.
    PVN::FilterImageIds ids(program, [&] { return user_filter; });
    struct Case
    {
        std::wstring id;
        bool user;
        const wchar_t* path; // null: refused
    };
    // Both strings are kept in variables because the rows below hold bare pointers into them,
    // which must stay valid until the loop has ended.
    const std::wstring photo = wide(folder / "photo.png");
    const std::wstring latin = Zelk::IO::from_native_path((folder / std::string("\xe9t\xe9.png")).string());
    // The program's id works for either kind of filter. The same photo is refused or accepted by
    // the user flag alone. The remaining refusals are a wrong file type, a folder, a link to a
    // text file, and a path that is not absolute.
    const Case cases[] = {
        {L"LIFESAVER_OPAQUE", false, L"/program/Previews/Lifesaver.tga"},
        {L"LIFESAVER_OPAQUE", true, L"/program/Previews/Lifesaver.tga"},
        {photo, false, nullptr},
        {photo, true, photo.c_str()},
        {latin, true, latin.c_str()},
        {wide(folder / "secrets.txt"), true, nullptr},
        {wide(folder / "folder.png"), true, nullptr},
        {wide(folder / "linked.png"), true, nullptr},
        {L"photo.png", true, nullptr},
        {L"/etc/passwd", true, nullptr},
    };
    for (const Case& test : cases)
    {
        user_filter = test.user;
        try
        {
            const std::wstring path = ids.convert(test.id);
            ASSERT_NE(test.path, nullptr) << Zelk::Strings::to_utf8(test.id);
            EXPECT_EQ(path, test.path);
        }
        catch (const Zelk::RuntimeError& error)
        {
            EXPECT_EQ(test.path, nullptr) << Zelk::Strings::to_utf8(test.id);
            // The refusal quotes the id as it was given, and it is the same text whatever the
            // reason.
            EXPECT_EQ(error.get_message(), L"The image '" + test.id + L"' cannot be used by this filter.");
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
