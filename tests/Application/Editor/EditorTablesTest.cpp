/*
 * Checks the editor's small helpers without opening its window, mostly through tables of inputs
 * and expected results. View state is read from and written to a tree of data items, palette
 * classes are sorted into groups and categories, and captions and elapsed times are formatted. The
 * update lock, message log and progress report keep state between calls, so their tests depend on
 * the order of the steps. Failures are compared by their full message text, which makes that
 * wording part of what is checked.
 */
#include "Application/Editor/EditorCaption.h"
#include "Application/Editor/EditorUpdateLock.h"
#include "Application/Editor/EditorViewState.h"
#include "Application/Editor/FileOperationProgress.h"
#include "Application/Editor/FilterEditorForm.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Editor/PaletteClassCollection.h"

#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

namespace S = PVNLib::Serialization;
using PVN::EditorUpdateLock;

// Gives a fixed text when nothing is thrown, so a missing failure shows up as a plain mismatch of
// messages. An exception of another family passes through and fails the test by itself.
std::wstring message_of(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    return L"no error";
}

// The view state is read from this child of the filter, so test data has to be placed below it and
// not in the filter itself.
S::DataItem& editor_of(S::DataItem& filter)
{
    return filter.add_unique_item(L"FilterEditor");
}

void add_integer(S::DataItem& item, const wchar_t* name, std::int32_t value)
{
    item.add_parameter(S::TYPE_INTEGER, name).set_integer(value);
}

TEST(EditorViewState, ThumbnailSizesAreClampedAndWithoutAnItemMedium)
{
    // Stored sizes are limited to 0 through 2: -5 becomes 0 and 9 becomes 2, while 0, 1 and 2
    // stay.
    const std::vector<std::pair<std::int32_t, std::int32_t>> cases = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {9, 2}};
    for (const auto& [stored, shown] : cases)
    {
        S::DataItem filter(L"Filter");
        add_integer(editor_of(filter).add_unique_item(L"ThumbnailSize"), L"value", stored);
        EXPECT_EQ(PVN::read_editor_view_state(&filter).thumbnail_size, shown) << stored;
    }
    // A missing size gives 1, not the lower limit 0. A null filter is accepted and gives the same
    // default.
    S::DataItem without(L"Filter");
    editor_of(without);
    EXPECT_EQ(PVN::read_editor_view_state(&without).thumbnail_size, 1);
    EXPECT_EQ(PVN::read_editor_view_state(nullptr).thumbnail_size, 1);
}

// A child that is there but lacks a parameter the editor reads ends the reading with the item's own failure.
TEST(EditorViewState, AChildWithoutItsParameterFailsWithTheItemsMessage)
{
    const struct
    {
        // Fills the editor item up to the one parameter that the message then names.
        std::function<void(S::DataItem&)> fill;
        const wchar_t* message;
    } cases[] = {
        {[](S::DataItem& editor) { editor.add_unique_item(L"ThumbnailSize"); },
         L"Parameter 'value' not found in item 'ThumbnailSize'."},
        {[](S::DataItem& editor) {
             // Zoom and top are present, so the message can name nothing but the missing left.
             S::DataItem& viewport = editor.add_unique_item(L"Viewport");
             add_integer(viewport, L"zoom_factor", 2);
             add_integer(viewport, L"top", 0);
         },
         L"Parameter 'left' not found in item 'Viewport'."},
        {[](S::DataItem& editor) {
             // The item for the name exists here without its parameter, which is an error. Leaving
             // out the whole item is allowed and gives an empty name, as the lock test below
             // shows.
             S::DataItem& lock = editor.add_unique_item(L"LockPreview");
             lock.add_unique_item(L"Locked").add_parameter(S::TYPE_BOOLEAN, L"value").set_boolean(true);
             lock.add_unique_item(L"LockedComponent");
         },
         L"Parameter 'name' not found in item 'LockedComponent'."},
    };
    for (const auto& entry : cases)
    {
        S::DataItem filter(L"Filter");
        entry.fill(editor_of(filter));
        EXPECT_THROW(PVN::read_editor_view_state(&filter), PVNLib::Serialization::DataParameterNotFound)
            << entry.message;
        // The reading runs a second time, since the check above looks at the exception's type and
        // this one at its text.
        EXPECT_EQ(message_of([&] { PVN::read_editor_view_state(&filter); }), entry.message);
    }
}

TEST(EditorViewState, AViewportIsTakenAsStoredAndALockOnlyWhenLockedAndNamed)
{
    // The preview itself refuses a zoom factor it does not offer: the stored one is passed on as it is.
    for (const std::int32_t zoom : {4, -2, 3})
    {
        S::DataItem filter(L"Filter");
        S::DataItem& viewport = editor_of(filter).add_unique_item(L"Viewport");
        add_integer(viewport, L"zoom_factor", zoom);
        add_integer(viewport, L"left", 10);
        add_integer(viewport, L"top", 20);
        const PVN::EditorViewState state = PVN::read_editor_view_state(&filter);
        ASSERT_TRUE(state.viewport.has_value());
        // Zoom, left and top come back in this order and unchanged, the negative zoom included.
        EXPECT_EQ(*state.viewport, (PVN::EditorViewport{zoom, 10, 20}));
        EXPECT_TRUE(state.locked_component.empty());
    }

    // Locked with a name, locked without a "LockedComponent", and a name that is not locked.
    const std::vector<std::tuple<bool, const wchar_t*, std::wstring>> locks = {
        {true, L"noise", L"noise"}, {true, nullptr, L""}, {false, L"noise", L""}};
    for (const auto& [locked, name, expected] : locks)
    {
        S::DataItem filter(L"Filter");
        S::DataItem& lock = editor_of(filter).add_unique_item(L"LockPreview");
        lock.add_unique_item(L"Locked").add_parameter(S::TYPE_BOOLEAN, L"value").set_boolean(locked);
        // A null name leaves the item out altogether, which differs from an item with an empty
        // name.
        if (name != nullptr)
            lock.add_unique_item(L"LockedComponent").add_parameter(S::TYPE_ID, L"name").set_id(name);
        const PVN::EditorViewState state = PVN::read_editor_view_state(&filter);
        EXPECT_EQ(state.locked_component, expected);
        // A lock without a viewport item leaves the viewport unset rather than filled with zeros.
        EXPECT_FALSE(state.viewport.has_value());
    }
}

TEST(EditorViewState, WrittenStateReadsBackAndReplacesTheFormerOne)
{
    S::DataItem filter(L"Filter");
    S::DataItem& editor = editor_of(filter);
    // Written twice into the same item, so the second state has to replace the first; leftovers of
    // 8, -3, 40 or of the former name would show in the reading.
    PVN::write_editor_view_state(editor, {8, -3, 40}, true, L"former");
    PVN::write_editor_view_state(editor, {2, 5, 6}, true, L"blend");
    PVN::EditorViewState state = PVN::read_editor_view_state(&filter);
    ASSERT_TRUE(state.viewport.has_value());
    EXPECT_EQ(*state.viewport, (PVN::EditorViewport{2, 5, 6}));
    EXPECT_EQ(state.locked_component, L"blend");

    // Walks down from the filter at each call, so it sees the items as the latest writing left
    // them. decltype(auto) hands on the parameter exactly as get_parameter returns it, a reference
    // staying a reference.
    const auto locked_value = [&]() -> decltype(auto) {
        return filter.get_item(L"FilterEditor").get_item(L"LockPreview").get_item(L"Locked").get_parameter(L"value");
    };
    PVN::write_editor_view_state(editor, {1, 0, 0}, false, L"");
    state = PVN::read_editor_view_state(&filter);
    EXPECT_TRUE(state.locked_component.empty());
    EXPECT_FALSE(locked_value().get_boolean());

    // A lock that holds no component is still a lock.
    PVN::write_editor_view_state(editor, {1, 0, 0}, true, L"");
    // The state read back has an empty component both for an open lock and for a lock that holds
    // nothing, so the stored flag itself is looked at.
    EXPECT_TRUE(locked_value().get_boolean());
    EXPECT_TRUE(PVN::read_editor_view_state(&filter).locked_component.empty());
}

// A class joins its group and the category of its name in the order it comes; group 0 or below, "Debug" without
// the debug switch and "Obsolete" without its option stay out; a "Debug" class gets no icon.
TEST(PaletteClassCollection, ClassesLandInTheirGroupAndCategoryInArrivalOrder)
{
    PVN::PaletteClassCollection collection;
    std::vector<std::wstring> iconed;
    // Notes which classes ask for an icon and supplies none; a class is listed even when its icon
    // is null.
    collection.make_icon = [&](const std::wstring& name) -> const Controls::BitmapWrapper* {
        iconed.push_back(name);
        return nullptr;
    };
    // Each record gives the class name, the shown name, the category and the group. Groups 0 and
    // -1, the debug class and the obsolete one are there to be left out.
    const std::vector<PVN::PaletteClassRecord> records = {
        {L"Perlin", L"Perlin Noise", L"Noises", 1}, {L"Hidden", L"Hidden", L"Noises", 0},
        {L"Service", L"Service", L"Noises", -1},    {L"Cells", L"Cells", L"Noises", 1},
        {L"Probe", L"Probe", L"Debug", 3},          {L"Old", L"Old Noise", L"Obsolete", 1},
        {L"Slider", L"Slider", L"Controls", 10},    {L"Blur", L"Blur", L"Processing", 1},
    };
    for (const PVN::PaletteClassRecord& record : records)
        PVN::add_palette_class(collection, record);
    // Lists a group as category and class name in stored order. Subscripting a map adds a missing
    // key, so the groups expected to be absent are checked with count instead.
    const auto names = [&](std::int32_t group) {
        std::vector<std::wstring> found;
        for (const PVN::ComponentPaletteCategory& category : collection.groups[group])
            for (const PVN::ComponentPaletteEntry& entry : category.entries)
                found.push_back(category.name + L"/" + entry.class_name);
        return found;
    };
    EXPECT_EQ(names(1), (std::vector<std::wstring>{L"Noises/Perlin", L"Noises/Cells", L"Processing/Blur"}));
    EXPECT_EQ(names(10), (std::vector<std::wstring>{L"Controls/Slider"}));
    EXPECT_EQ(collection.groups.count(0), 0u);
    EXPECT_EQ(collection.groups.count(3), 0u);
    // Icons are asked for in the order of the records, across groups: Slider of group 10 comes
    // before Blur of group 1.
    EXPECT_EQ(iconed, (std::vector<std::wstring>{L"Perlin", L"Cells", L"Slider", L"Blur"}));

    // With the switch and the option on, both categories are there; the debug class still has no icon.
    PVN::PaletteClassCollection all;
    all.show_debug = true;
    all.show_obsolete = true;
    iconed.clear();
    // The copied function still refers to the same iconed list, which is why that list was
    // emptied.
    all.make_icon = collection.make_icon;
    for (const PVN::PaletteClassRecord& record : records)
        PVN::add_palette_class(all, record);
    ASSERT_EQ(all.groups[3].size(), 1u);
    EXPECT_EQ(all.groups[3].front().name, L"Debug");
    std::vector<std::wstring> categories;
    for (const PVN::ComponentPaletteCategory& category : all.groups[1])
        categories.push_back(category.name);
    // Obsolete stands before Processing because the record of Old comes before that of Blur.
    EXPECT_EQ(categories, (std::vector<std::wstring>{L"Noises", L"Obsolete", L"Processing"}));
    EXPECT_EQ(std::count(iconed.begin(), iconed.end(), L"Probe"), 0);
    EXPECT_EQ(std::count(iconed.begin(), iconed.end(), L"Old"), 1);
}

TEST(EditorCaption, NamesModifiedMarkAndSaveAs)
{
    // With the first flag false, both the name and the modified mark are ignored.
    EXPECT_EQ(PVN::make_editor_caption(false, L"Bricks", true), L"Filter Editor");
    EXPECT_EQ(PVN::make_editor_caption(true, L"", false), L"Filter Editor - New Filter");
    EXPECT_EQ(PVN::make_editor_caption(true, L"", true), L"Filter Editor - New Filter*");
    EXPECT_EQ(PVN::make_editor_caption(true, L"Bricks", false), L"Filter Editor - Bricks");
    // One empty text of the two, whichever it is, is enough to require Save As.
    EXPECT_TRUE(PVN::needs_save_as(L"", L"Ann"));
    EXPECT_TRUE(PVN::needs_save_as(L"Bricks", L""));
    EXPECT_FALSE(PVN::needs_save_as(L"Bricks", L"Ann"));
}

TEST(EditorElapsedTime, HoursAndMinutesThenWholeSecondsOrFractionsUnderAMinute)
{
    // Below a minute two decimals are shown; from 60 on the seconds are cut to whole ones, so
    // 125.9 gives 2 minutes 5 seconds. A minute count of zero is left out, as in 3600, and
    // "seconds" stays plural even for 1. Negative and NaN spans read as zero.
    const std::vector<std::pair<double, std::wstring>> cases = {
        {0, L"0.00 seconds"},
        {59.5, L"59.50 seconds"},
        {60, L"1 minute 0 seconds"},
        {61, L"1 minute 1 seconds"},
        {125.9, L"2 minutes 5 seconds"},
        {3600, L"1 hour 0 seconds"},
        {3725, L"1 hour 2 minutes 5 seconds"},
        {7261, L"2 hours 1 minute 1 seconds"},
        {-3, L"0.00 seconds"},
        {std::numeric_limits<double>::quiet_NaN(), L"0.00 seconds"},
    };
    // The start lies at 1000, so the text has to come from the difference of the two times and not
    // from the end time.
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(PVN::EditorImages::format_elapsed_time(1000.0, 1000.0 + seconds), text) << seconds;
}

TEST(EditorUpdateLock, DeferredRefreshesRunOnceInOrderAtTheOuterRelease)
{
    std::vector<std::pair<EditorUpdateLock::Refresh, std::uint32_t>> runs;
    EditorUpdateLock lock(
        [&](EditorUpdateLock::Refresh refresh, std::uint32_t mode) { runs.emplace_back(refresh, mode); });
    // True tells the caller to refresh by itself now: the lock does not run its callback for it,
    // as the empty list after the first unlock shows.
    EXPECT_TRUE(lock.request(EditorUpdateLock::RELAYOUT));
    lock.lock();
    lock.lock();
    // False means held back. The two thumbnail requests with modes 0 and 1 end as a single run
    // with mode 1, and the two relayouts as a single run too.
    EXPECT_FALSE(lock.request(EditorUpdateLock::RENDERING));
    EXPECT_FALSE(lock.request(EditorUpdateLock::RELAYOUT));
    EXPECT_FALSE(lock.request(EditorUpdateLock::THUMBNAILS, 0));
    EXPECT_FALSE(lock.request(EditorUpdateLock::THUMBNAILS, 1));
    EXPECT_EQ(message_of([&] { lock.clear_flags(); }),
              L"Unable to clear update flags while the update is still in progress.");
    lock.unlock();
    // One of the two levels is still held, so nothing may run yet.
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(lock.request(EditorUpdateLock::RELAYOUT));
    lock.unlock();
    // The runs follow a fixed order and not that of the requests: rendering was asked for first
    // and runs last.
    const std::vector<std::pair<EditorUpdateLock::Refresh, std::uint32_t>> expected = {
        {EditorUpdateLock::RELAYOUT, 0}, {EditorUpdateLock::THUMBNAILS, 1}, {EditorUpdateLock::RENDERING, 0}};
    EXPECT_EQ(runs, expected);
    EXPECT_FALSE(lock.is_pending(EditorUpdateLock::THUMBNAILS));
    EXPECT_EQ(message_of([&] { lock.unlock(); }), L"Update lock counter underflow in filter editor form.");
    // The refused unlock leaves the counter at 0 instead of taking it to -1, so a later lock still
    // counts from 0.
    EXPECT_EQ(lock.get_counter(), 0);
}

// Releasing a level: the counter goes down first, then the level taken beside it is released, then (at 0) the
// held-back refreshes run; an underflow releases nothing.
TEST(EditorUpdateLock, TheLevelBesideTheLockIsReleasedAfterTheCountAndBeforeTheRefreshes)
{
    std::vector<std::string> order;
    EditorUpdateLock lock([&](EditorUpdateLock::Refresh, std::uint32_t) { order.push_back("refresh"); });
    lock.lock();
    lock.lock();
    EXPECT_FALSE(lock.request(EditorUpdateLock::RELAYOUT));
    // Writes down the counter as it stands at the call, which shows that it was lowered before: 1
    // after the first release of two, 0 after the second.
    const auto released = [&] { order.push_back("released at " + std::to_string(lock.get_counter())); };
    lock.unlock(released);
    lock.unlock(released);
    EXPECT_EQ(order, (std::vector<std::string>{"released at 1", "released at 0", "refresh"}));
    order.clear();
    EXPECT_EQ(message_of([&] { lock.unlock(released); }), L"Update lock counter underflow in filter editor form.");
    EXPECT_TRUE(order.empty());
}

// A refresh that runs at the release may drop one still pending after it (the filter controls' rebuild applies the
// controls order itself): the dropped one does not run.
TEST(EditorUpdateLock, ARefreshAtTheReleaseDropsOneThatWouldFollowIt)
{
    std::vector<EditorUpdateLock::Refresh> runs;
    // The callback needs the lock that is built from it, so it goes through a pointer set after
    // the construction and before any refresh can run.
    EditorUpdateLock* self = nullptr;
    EditorUpdateLock lock([&](EditorUpdateLock::Refresh refresh, std::uint32_t) {
        runs.push_back(refresh);
        if (refresh == EditorUpdateLock::FILTER_CONTROLS)
            self->cancel(EditorUpdateLock::CONTROLS_ORDER);
    });
    self = &lock;
    lock.lock();
    // Asked for first, yet the filter controls run before it, so their callback can still cancel
    // it.
    EXPECT_FALSE(lock.request(EditorUpdateLock::CONTROLS_ORDER, 1));
    EXPECT_FALSE(lock.request(EditorUpdateLock::FILTER_CONTROLS));
    EXPECT_FALSE(lock.request(EditorUpdateLock::RENDERING));
    lock.unlock();
    const std::vector<EditorUpdateLock::Refresh> expected = {EditorUpdateLock::FILTER_CONTROLS,
                                                             EditorUpdateLock::RENDERING};
    EXPECT_EQ(runs, expected);
    EXPECT_FALSE(lock.is_pending(EditorUpdateLock::RENDERING));
}

TEST(MessageLog, IndexesAreCheckedAndEveryMessageStays)
{
    PVN::MessageLog log;
    // An empty log has no valid index, not even 0; the negative index is refused with a message of
    // the same form.
    EXPECT_EQ(message_of([&] { log.get_text(0); }), L"Invalid message index 0 in MessageLog");
    EXPECT_EQ(message_of([&] { log.get_kind(-1); }), L"Invalid message index -1 in MessageLog");
    // The last two arguments are the component's name and the line; an empty name and -1 come back
    // as given.
    log.append(L"first", PVN::MessageLog::ERROR, L"", -1);
    EXPECT_EQ(log.get_component_name(0), L"");
    // The log keeps a text as it is given, an object's debug form included.
    const std::wstring debug_form = L"Cannot sample 'blend6 01'(<PVNLib::Blend6>@0x556c6830dea0).";
    log.append(debug_form, PVN::MessageLog::ERROR, L"blend6 01", -1);
    EXPECT_EQ(log.get_text(1), debug_form);
    log.clear();
    log.append(L"first", PVN::MessageLog::ERROR, L"", -1);
    EXPECT_EQ(log.get_line(0), -1);
    // One message is already there, so 4999 more make 5000, with indexes 0 to 4999; index 5000 is
    // the first one refused.
    for (int index = 1; index < 5000; ++index)
        log.append(L"message " + std::to_wstring(index), PVN::MessageLog::NOTICE, L"noise", 3);
    EXPECT_EQ(log.get_count(), 5000);
    EXPECT_EQ(log.get_text(0), L"first");
    EXPECT_EQ(log.get_kind(0), PVN::MessageLog::ERROR);
    EXPECT_EQ(log.get_text(log.get_count() - 1), L"message 4999");
    EXPECT_EQ(message_of([&] { log.get_line(5000); }), L"Invalid message index 5000 in MessageLog");
    log.release();
    // Releasing empties the log, and reading from it afterwards fails with the ordinary index
    // message.
    EXPECT_EQ(log.get_count(), 0);
    EXPECT_EQ(message_of([&] { log.get_line(0); }), L"Invalid message index 0 in MessageLog");
}

TEST(FileOperationProgress, CompletesOnTheLastStepAndAsksForTheFormOnce)
{
    // The first five fields are passed to the report; the last four are what it should answer.
    struct Report
    {
        std::int32_t step, count;
        std::uint64_t part, parts;
        double now;
        bool complete;
        std::int32_t done, total;
        bool show;
    };
    // With parts, progress is counted in 600ths here: step 0 of 8 in the second of two parts gives
    // (1 + 1/8) / 2 of 600, 337.5 cut to 337. Without parts, done is the step plus one and total
    // the count. Whether the form is needed is settled at the first report past two seconds, and
    // completion resets both numbers to 0.
    const std::vector<std::vector<Report>> runs = {
        // One step: completes at once, never shows the form.
        {{0, 1, 0, 0, 5.0, true, 0, 0, false}},
        // Slow and below three quarters after two seconds: one request for the form.
        {{0, 10, 0, 0, 1.0, false, 1, 10, false},
         {1, 10, 0, 0, 2.5, false, 2, 10, true},
         {2, 10, 0, 0, 3.0, false, 3, 10, false},
         {9, 10, 0, 0, 9.0, true, 0, 0, false}},
        // Three quarters of the part done at the first late report: never shown, not even in the next part.
        {{7, 8, 0, 2, 2.5, false, 300, 600, false},
         {0, 8, 1, 2, 4.0, false, 337, 600, false},
         {7, 8, 1, 2, 5.0, true, 0, 0, false}},
        // Counts of 0 report nothing.
        {{0, 0, 0, 0, 9.0, false, 0, 0, false}},
    };
    for (const std::vector<Report>& run : runs)
    {
        // A new object for each run, because it remembers whether the form question has been
        // settled.
        PVN::FileOperationProgress progress;
        progress.start(0.0);
        for (const Report& report : run)
        {
            const auto outcome = progress.report(report.step, report.count, report.part, report.parts, report.now);
            EXPECT_EQ(outcome.complete, report.complete) << report.step << "/" << report.count;
            EXPECT_EQ(outcome.done, report.done) << report.step << "/" << report.count;
            EXPECT_EQ(outcome.total, report.total);
            EXPECT_EQ(outcome.show_form, report.show) << report.step << "/" << report.count;
        }
    }
}

} // namespace
