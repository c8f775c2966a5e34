// Component snapshots on a real filter: exact deletion and re-creation for undo, copy and paste with
// new names and places, the clipboard, and the capture order.
#include "ManagerForm.h"

#include "../../ControlsWorkspace/WorkspaceTestSupport.h"

#include "Application/Actions/UndoRedoList.h"
#include "Application/Actions/Workspace/CreateDeleteSnapshotAction.h"
#include "Application/Services/ComponentClipboard.h"
#include "Application/Workspace/ComponentSnapshotsList.h"

#include "support/ExceptionMessage.h"

#include "PVNLib/Graph/CustomClassDefinition.h"
#include "support/LayeredPlacement.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace
{

using namespace WorkspaceTests;
using ParvaneTest::message_of;
using List = PVN::ComponentSnapshotsList;

// Gives each test a loaded filter with its manager and editor, and a form through which snapshots
// create, change and delete components. Tests compare the filter as text before and after an
// action, so a lost value or connection shows up without a check of its own.
class SnapshotFixture : public WorkspaceFixture
{
protected:
    // The order matters: the form is built on the manager and editor that open() provides, and the
    // components have places before a test reads or captures a rectangle.
    void open_filter(const std::string& path)
    {
        open(path);
        ParvaneTest::place_layered(*editor);
        form_operations = std::make_unique<ParvaneTest::ManagerForm>(*manager, *editor);
    }
    void TearDown() override
    {
        // The form was built on the manager and editor of the base fixture, so it goes before the
        // base tears down.
        form_operations.reset();
        WorkspaceFixture::TearDown();
    }
    // Works on a copy of the loaded root, so it can be called repeatedly within a test. Equal
    // texts before and after an action are the proof that the graph was restored.
    std::string filter_text()
    {
        // The loaded file with the graph written again from the manager.
        PVNLib::Serialization::DataItem copy(*root);
        // The old graph items have to go before save() writes the current ones, or the text would
        // mix the loaded state with the present one. An item that the file does not have is
        // skipped.
        for (const wchar_t* name : {L"Components", L"GroupNames"})
            if (copy.has_item(name))
                copy.remove_unique_item(name);
        manager->save(copy);
        return ParvaneTests::write_filter_text(dispatcher, *manager, copy);
    }
    // A paste at the top level with the given override flags.
    List::OverrideInfo paste_info(int32_t flags)
    {
        // View size, origin, zoom and paste count keep their defaults here; tests that check
        // places set them afterwards. With flags 15 the tests expect new names, places, group ids
        // and custom classes, and they clear a single flag to see that part stay as captured.
        List::OverrideInfo info;
        info.override_mode = true;
        info.component_manager = manager.get();
        info.parent_groups = {L""};
        info.override_flags = flags;
        return info;
    }
    // A list of the warm noise set for such a paste, to ask its handlers directly.
    std::unique_ptr<List> pasting_list(int32_t flags)
    {
        // A list accepts its override info once and remembers the names and classes it has handed
        // out, so each call builds a new list to start from a clean state.
        auto list = std::make_unique<List>(List::NameEntries{{L"warm", true}}, *manager, *editor, L"", false, true);
        list->set_override_info(paste_info(flags));
        return list;
    }
    // Names map onto themselves in this mode, as override_mode is left unset. The component
    // manager is left out too: each caller has to fill it in before using the info.
    static List::OverrideInfo exact()
    {
        List::OverrideInfo info;
        info.parent_groups = {L""};
        return info;
    }

    // Held through the base type so that a derived fixture can put a failing form in its place.
    std::unique_ptr<ParvaneTest::ManagerForm> form_operations;
};

// Fails the n-th creation, property change or deletion asked of it (0: none).
class FailingForm : public ParvaneTest::ManagerForm
{
public:
    using ManagerForm::ManagerForm;

    // Each counter is a countdown: 2 lets one call pass and fails the next. Having reached 0 it
    // stays off, so the clean-up that follows a failure can use the same form without being hit
    // again.
    int fail_creation = 0;
    int fail_property = 0;
    int fail_deletion = 0;
    // Counts the calls asked for, including one that is then refused, because it is raised before
    // the failure check. It is not reset between runs.
    int property_changes = 0;

    // The check comes before the real creation, so a refused call leaves no component behind and
    // the snapshot has only the earlier ones to take back.
    void create_mirrored_component(const std::wstring& class_name, const std::wstring& name, const std::wstring& group,
                                   const std::wstring& master, const std::wstring& group_id,
                                   const PVN::WorkspaceRect& rect) override
    {
        fail_at(fail_creation);
        ManagerForm::create_mirrored_component(class_name, name, group, master, group_id, rect);
    }
    void set_component_property(const std::wstring& component, const PVNLib::Property& property, bool affects_presets,
                                bool check, const GroupSet* groups) override
    {
        ++property_changes;
        fail_at(fail_property);
        ManagerForm::set_component_property(component, property, affects_presets, check, groups);
    }
    // A refused deletion leaves its component untouched; only those deleted by earlier calls have
    // to be created again.
    void delete_mirrored_component(const std::wstring& name) override
    {
        fail_at(fail_deletion);
        ManagerForm::delete_mirrored_component(name);
    }

private:
    // With a countdown of 2 the first call lowers it to 1 and returns, the second lowers it to 0
    // and throws. At 0 the first condition is false, so the counter does not go negative and later
    // calls pass.
    static void fail_at(int& countdown)
    {
        if (countdown > 0 && --countdown == 0)
            throw Zelk::RuntimeError(L"injected failure");
    }
};

// Replaces the plain form with one that can refuse a chosen call, to check that a half-done action
// is rolled back.
class FailingSnapshotFixture : public SnapshotFixture
{
protected:
    // open_filter() runs first because the failing form needs the same manager and editor. The raw
    // pointer is taken before the move, which leaves the local unique_ptr empty.
    void open_failing(const std::string& path)
    {
        open_filter(path);
        auto form = std::make_unique<FailingForm>(*manager, *editor);
        failing = form.get();
        form_operations = std::move(form);
    }
    size_t component_count() const
    {
        size_t count = 0;
        manager->for_each_component([&](const PVNLib::FilterComponent&) { ++count; }, true, L"");
        return count;
    }

    // Does not own the form: form_operations does, so this is valid only until that is reset or
    // replaced.
    FailingForm* failing = nullptr;
};

// Runs one good paste to learn how many values it sets, then repeats the paste with a failure at
// the start, in the middle and at the end of its work. After each failure the filter must read as
// before, and the same action must still be able to paste everything.
TEST_F(FailingSnapshotFixture, APasteThatFailsHalfWayTakesBackWhatItMade)
{
    open_failing("blends/BlendMultiply.pvxml");
    const std::string before = filter_text();
    const size_t count = component_count();
    List copied({{L"blend", true}, {L"cool", true}, {L"warm", true}}, *manager, *editor, L"", false, true);
    // A paste without failure counts the values it replays.
    {
        PVN::CreateDeleteSnapshotAction paste(form_operations.get(), copied, PVN::CreateDeleteSnapshotAction::Create,
                                              paste_info(15));
        // The undo returns the filter to its first state, so the cases below start from the same
        // text and component count.
        paste.redo();
        paste.undo();
    }
    // This is read after the undo, so it marks the last value of the paste only as long as undoing
    // a paste sets no property.
    const int last_property = failing->property_changes;
    // With a single property change, the cases for the first and the last value would be the same
    // one.
    ASSERT_GT(last_property, 1);
    struct Case
    {
        // Names the case in failure messages. A 0 in either number below means that calls of that
        // kind are not refused.
        const char* what;
        int creation;
        int property;
    };
    // Copies are made first, then their values and connections are replayed.
    const Case cases[] = {
        {"the second copy cannot be made", 2, 0},
        {"the first value of the copies is refused", 0, 1},
        {"the last value is refused", 0, last_property},
    };
    for (const Case& c : cases)
    {
        // A new action for each case, since an action keeps its state and the names it gave. The
        // countdowns are set after it is built, so they count only the calls made by redo().
        PVN::CreateDeleteSnapshotAction paste(form_operations.get(), copied, PVN::CreateDeleteSnapshotAction::Create,
                                              paste_info(15));
        failing->fail_creation = c.creation;
        failing->fail_property = c.property;
        EXPECT_EQ(message_of([&] { paste.redo(); }), L"injected failure") << c.what;
        // Checked apart from the text, so that a copy left behind is reported as such.
        EXPECT_EQ(component_count(), count) << c.what;
        EXPECT_EQ(filter_text(), before) << c.what;
        // The failure passes out after the base step, which applied the action.
        EXPECT_EQ(paste.get_state(), PVN::BaseAction::Applied) << c.what;
        // The failing path has to leave this counter balanced as well, not just the path that
        // completes.
        EXPECT_EQ(form_operations->rendering_allowed, 0) << c.what;
        // The failed run handed out no names: set back to unapplied, the same action pastes whole afterwards,
        // under fresh names.
        failing->fail_creation = failing->fail_property = 0;
        paste.set_state(PVN::BaseAction::NotApplied);
        ASSERT_TRUE(paste.redo()) << c.what;
        // After a paste the action's snapshot lists the names of the copies, not those of the
        // originals, so each of the three can be looked up in the manager.
        const auto names = paste.get_snapshot().get_component_names();
        EXPECT_EQ(names.size(), 3u) << c.what;
        for (const auto& [name, selected] : names)
            EXPECT_TRUE(manager->has_component(name)) << c.what;
        EXPECT_EQ(component_count(), count + 3) << c.what;
        // Removes the three copies again, so the next case finds the component count and text it
        // compares with.
        paste.undo();
        EXPECT_EQ(filter_text(), before) << c.what;
    }
}

// Covers both directions of a deletion. A failed redo must bring back what was already deleted,
// and a failed undo must delete again what was already created, so each direction has its own
// reference text.
TEST_F(FailingSnapshotFixture, ADeletionOrItsUndoThatFailsHalfWayLeavesTheFilterAsItWas)
{
    open_failing("blends/BlendMultiply.pvxml");
    const std::string before = filter_text();
    // The blend is joined to components outside this list, its source warm among them, so
    // connections that leave the deleted pair have to be captured too. The fifth argument is true
    // here, where the pastes pass false.
    List list({{L"blend", true}, {L"cool", true}}, *manager, *editor, L"", true, true);
    List::OverrideInfo info = exact();
    info.component_manager = manager.get();
    PVN::CreateDeleteSnapshotAction remove(form_operations.get(), list, PVN::CreateDeleteSnapshotAction::Delete, info);

    // The second deletion fails: the first component comes back with its values and connections.
    failing->fail_deletion = 2;
    EXPECT_EQ(message_of([&] { remove.redo(); }), L"injected failure");
    EXPECT_EQ(filter_text(), before);
    // The failure passes out after the base step, which applied the action.
    EXPECT_EQ(remove.get_state(), PVN::BaseAction::Applied);

    // The failed redo left the action marked as applied, although the filter was restored. It has
    // to be marked as unapplied before it can run again.
    remove.set_state(PVN::BaseAction::NotApplied);
    ASSERT_TRUE(remove.redo());
    // The reference for the failing undos: after each of them the filter must read like this and
    // not like the first text.
    const std::string deleted = filter_text();
    ASSERT_FALSE(manager->has_component(L"blend"));
    // Its undo fails after one component is made, or after both are made: both stay deleted.
    for (const auto& [creation, property] : {std::pair{2, 0}, std::pair{0, 1}})
    {
        // The pair {2, 0} refuses the second creation, when one component exists. The pair {0, 1}
        // refuses the first value, which comes after both creations, so two components have to be
        // taken away.
        failing->fail_creation = creation;
        failing->fail_property = property;
        EXPECT_EQ(message_of([&] { remove.undo(); }), L"injected failure") << creation << " " << property;
        EXPECT_EQ(filter_text(), deleted) << creation << " " << property;
        // A failed undo mirrors a failed redo: the state has already changed although the
        // components are still deleted. The next line sets it back, so that the next undo has
        // something to undo.
        EXPECT_EQ(remove.get_state(), PVN::BaseAction::NotApplied);
        remove.set_state(PVN::BaseAction::Applied);
    }
    failing->fail_creation = failing->fail_property = 0;
    ASSERT_TRUE(remove.undo());
    EXPECT_EQ(filter_text(), before);
    EXPECT_EQ(form_operations->rendering_allowed, 0);
}

// Undo, redo and undo again, so the second undo rests on a deletion that the undo list itself
// replayed and not only on the first run.
TEST_F(SnapshotFixture, DeletingAndCreatingAgainRestoresTheFilterExactly)
{
    open_filter("blends/BlendMultiply.pvxml");
    const std::string before = filter_text();
    // Places are held by the editor while the text is written from the manager, so they are
    // recorded and compared separately.
    const auto rectangles = editor->get_item_rectangles();
    List list({{L"blend", true}, {L"cool", true}}, *manager, *editor, L"", true, true);
    List::OverrideInfo info = exact();
    info.component_manager = manager.get();
    PVN::CreateDeleteSnapshotAction action(form_operations.get(), list, PVN::CreateDeleteSnapshotAction::Delete, info);
    PVN::UndoRedoList undo_list;
    action.redo();
    // The action has already run when it is added, so the first step asked of the list is an undo.
    undo_list.add(action);
    EXPECT_FALSE(manager->has_component(L"blend"));
    EXPECT_FALSE(manager->has_component(L"cool"));
    undo_list.undo();
    undo_list.redo();
    undo_list.undo();
    EXPECT_EQ(filter_text(), before);
    // Walks the items that exist now. A name that was not there at the start makes at() throw and
    // fails the test, while a missing component is caught by the text comparison above.
    for (const auto& [name, rect] : editor->get_item_rectangles())
    {
        EXPECT_EQ(double(rect.left), double(rectangles.at(name).left));
        EXPECT_EQ(double(rect.top), double(rectangles.at(name).top));
    }
    EXPECT_EQ(form_operations->rendering_allowed, 0);
    undo_list.release();
}

// Follows one component from the clipboard through paste, undo, redo and a second paste. The
// clipboard content stays usable, so each paste builds its own action from it.
TEST_F(SnapshotFixture, PasteGivesNewNamesAndPlacesAroundTheViewMiddle)
{
    open_filter("blends/BlendMultiply.pvxml");
    // A known corner makes the expected places below exact, whatever the layered placement chose.
    editor->set_item_rectangle(*manager->get_component(L"blend"), {100, 100, 0, 0});
    PVN::ComponentClipboard clipboard;
    EXPECT_EQ(message_of([&] { clipboard.get_content(); }),
              L"Cannot get clipboard content because of the clipboard is empty.");
    // The clipboard shares a constant list. Override info belongs to each paste and is handed to
    // the action, not written into the clipboard's list.
    clipboard.set_content(std::make_shared<const List>(List({{L"blend", true}}, *manager, *editor, L"", false, true)));
    List::OverrideInfo info = paste_info(15);
    info.zoom_level = 2;
    info.view_width = 800;
    info.view_height = 600;
    info.paste_count = 1;
    // Asked before the paste: generating a name does not reserve it, so the paste arrives at the
    // same one as long as nothing takes it in between.
    const std::wstring expected =
        manager->generate_component_name(manager->get_component(L"blend")->get_class_info().get_class_name());
    PVN::CreateDeleteSnapshotAction paste(form_operations.get(), clipboard.get_content(),
                                          PVN::CreateDeleteSnapshotAction::Create, info);
    paste.redo();
    ASSERT_TRUE(manager->has_component(expected));
    const auto rect = editor->get_item_rectangle(*manager->get_component(expected));
    // Middle (1600, 1200) at zoom 2 and a step of 32.
    EXPECT_EQ(double(rect.left), 1632);
    // The vertical sum is 600 / 2 = 300, times 4 at zoom 2 gives 1200, plus one step of 32.
    EXPECT_EQ(double(rect.top), 1232);
    // Only connections inside the copied set travel: the pasted blend has no sources.
    EXPECT_FALSE(manager->get_connection_point(expected, L"Foreground")->is_connected());
    EXPECT_TRUE(manager->get_connection_point(L"blend", L"Foreground")->is_connected());
    const auto names = paste.get_snapshot().get_component_names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].first, expected);
    // Undo removes the copy; redo gives it the same name again.
    paste.undo();
    EXPECT_FALSE(manager->has_component(expected));
    paste.redo();
    EXPECT_TRUE(manager->has_component(expected));
    // A second paste from the clipboard is a new copy with its own name.
    info.paste_count = 2;
    PVN::CreateDeleteSnapshotAction second(form_operations.get(), clipboard.get_content(),
                                           PVN::CreateDeleteSnapshotAction::Create, info);
    second.redo();
    const std::wstring second_name = second.get_snapshot().get_component_names().at(0).first;
    EXPECT_NE(second_name, expected);
    // The second paste lies two steps from the middle: 800 / 2 * 4 + 2 * 32 = 1664. It therefore
    // does not cover the first copy at 1632.
    EXPECT_EQ(double(editor->get_item_rectangle(*manager->get_component(second_name)).left), 1664);
}

// A component that cannot be created is not an exception: the paste completes, creates nothing and
// keeps a message for get_error().
TEST_F(SnapshotFixture, APasteThatCreatesNothingSaysWhichClassesFailed)
{
    // A slave copied without its master, pasted where the master no longer is, is not created.
    open_filter("patterns/TilesPlusCenterX.pvxml");
    PVN::ComponentClipboard clipboard;
    // The capture has to come before the deletions below, since it reads the live component. The
    // same holds for the display name on the next line.
    clipboard.set_content(std::make_shared<const List>(List({{L"centre", true}}, *manager, *editor, L"", false, true)));
    const std::wstring display = manager->get_component(L"centre")->get_class_info().get_display_name();
    form_operations->delete_mirrored_component(L"centre");
    form_operations->delete_mirrored_component(L"top");
    const auto count_components = [&] {
        size_t count = 0;
        manager->for_each_component([&](const PVNLib::FilterComponent&) { ++count; }, true, L"");
        return count;
    };
    // Taken after both deletions, so it is the count that a paste without any result must leave.
    const size_t count = count_components();
    PVN::CreateDeleteSnapshotAction paste(form_operations.get(), clipboard.get_content(),
                                          PVN::CreateDeleteSnapshotAction::Create, paste_info(15));
    paste.redo();
    EXPECT_EQ(count_components(), count);
    EXPECT_TRUE(paste.get_snapshot().get_component_names().empty());
    // The message lists the display name of the class and not the component's name, and ends the
    // list with a full stop.
    EXPECT_EQ(paste.get_error(),
              L"[\rb]\rSome of the components could not be pasted:[\r/b]\r[\rbr]\r" + display + L".");
}

// Two boxes are moved by one common offset, so the distance between them survives the paste. Only
// names and rectangles are overridden here.
TEST_F(SnapshotFixture, PasteCountZeroCentresTheMeanCornerAndKeepsTheLayout)
{
    open_filter("blends/BlendMultiply.pvxml");
    // The corners are (100, 100) and (300, 200). The sizes do not matter, because the mean is
    // taken over the corners and not over the centres.
    editor->set_item_rectangle(*manager->get_component(L"warm"), {100, 100, 0, 0});
    editor->set_item_rectangle(*manager->get_component(L"cool"), {300, 200, 0, 0});
    List copied({{L"warm", true}, {L"cool", true}}, *manager, *editor, L"", false, true);
    List::OverrideInfo info =
        paste_info(PVN::ComponentSnapshotsList::OVERRIDE_NAMES | PVN::ComponentSnapshotsList::OVERRIDE_RECTANGLES);
    // The origin is added after scaling: 40 + 400 * 2 = 840. Scaling it as well would give 880 and
    // move both copies.
    info.view_origin_x = 40;
    info.view_origin_y = -20;
    info.zoom_level = 1;
    info.view_width = 801.5; // truncated to 800 before halving
    info.view_height = 600;
    info.paste_count = 0;
    PVN::CreateDeleteSnapshotAction paste(form_operations.get(), copied, PVN::CreateDeleteSnapshotAction::Create, info);
    paste.redo();
    // Mean corner (200, 150); middle (40 + 400 * 2, -20 + 300 * 2) = (840, 580): offset (-640, -430).
    std::vector<double> lefts;
    std::vector<double> tops;
    // The copies have new names that do not tell which original they came from, so the places are
    // collected and compared as sorted lists.
    for (const auto& [name, selected] : paste.get_snapshot().get_component_names())
    {
        const auto rect = editor->get_item_rectangle(*manager->get_component(name));
        lefts.push_back(double(rect.left));
        tops.push_back(double(rect.top));
    }
    std::sort(lefts.begin(), lefts.end());
    std::sort(tops.begin(), tops.end());
    // Subtracting the offset gives 100 + 640 = 740 and 300 + 640 = 940; the tops are 100 + 430 =
    // 530 and 200 + 430 = 630.
    EXPECT_EQ(lefts, (std::vector<double>{740, 940}));
    EXPECT_EQ(tops, (std::vector<double>{530, 630}));
    // The names are new, and the originals stay where they were.
    EXPECT_EQ(double(editor->get_item_rectangle(*manager->get_component(L"warm")).left), 100);
    EXPECT_EQ(double(editor->get_item_rectangle(*manager->get_component(L"cool")).left), 300);
}

// A box whose place is not a number leaves the mean corner at 0 instead of an undefined conversion: the other
// pasted boxes keep a place near the view.
TEST_F(SnapshotFixture, ABoxPlacedAtNoNumberLeavesThePasteOffsetDefined)
{
    open_filter("blends/BlendMultiply.pvxml");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One coordinate that is not a number makes the whole sum of the lefts so, and with it their
    // mean. The tops are ordinary numbers and still average to 150.
    editor->set_item_rectangle(*manager->get_component(L"warm"), {nan, 100, 0, 0});
    editor->set_item_rectangle(*manager->get_component(L"cool"), {300, 200, 0, 0});
    List copied({{L"warm", true}, {L"cool", true}}, *manager, *editor, L"", false, true);
    // Asks the list's rectangle handler directly, without an action. View size, origin and paste
    // count are left at their defaults, which put the middle at (0, 0) with no step.
    copied.set_override_info(paste_info(PVN::ComponentSnapshotsList::OVERRIDE_RECTANGLES));
    PVN::ComponentSnapshot::RectangleRequestEventArgs request(L"cool", L"", {300, 200, 380, 240});
    copied.on_rectangle_request(request);
    // The left mean falls back to 0, so 300 stays 300. The top is moved by the real mean of 100
    // and 200, which gives 50.
    EXPECT_EQ(double(request.rectangle.left), 300);
    EXPECT_EQ(double(request.rectangle.top), 200 - 150);
}

// The copies are not undone between the cases. That does no harm, because each paste takes a new
// name and measures from the original blend, which stays at (100, 100).
TEST_F(SnapshotFixture, TheViewMiddleScalesByTwoToThePowerOfTheZoomLevel)
{
    open_filter("blends/BlendMultiply.pvxml");
    editor->set_item_rectangle(*manager->get_component(L"blend"), {100, 100, 0, 0});
    struct Case
    {
        // The power grows fast: zoom 5 is a factor of 32, so 400 becomes 12800 and 300 becomes
        // 9600. Zoom 0 is a factor of 1 and leaves the middle as it is.
        uint32_t zoom;
        double left;
        double top;
    };
    // With the mean corner (100, 100) and no step, a pasted copy lands on the middle (400, 300) times 2^zoom.
    for (const Case& c : {Case{0, 400, 300}, Case{2, 1600, 1200}, Case{5, 12800, 9600}})
    {
        List copied({{L"blend", true}}, *manager, *editor, L"", false, true);
        List::OverrideInfo info =
            paste_info(PVN::ComponentSnapshotsList::OVERRIDE_NAMES | PVN::ComponentSnapshotsList::OVERRIDE_RECTANGLES);
        info.zoom_level = c.zoom;
        info.view_width = 800;
        info.view_height = 600;
        info.paste_count = 0;
        PVN::CreateDeleteSnapshotAction paste(form_operations.get(), copied, PVN::CreateDeleteSnapshotAction::Create,
                                              info);
        paste.redo();
        const std::wstring name = paste.get_snapshot().get_component_names().at(0).first;
        const auto rect = editor->get_item_rectangle(*manager->get_component(name));
        EXPECT_EQ(double(rect.left), c.left) << "zoom " << c.zoom;
        EXPECT_EQ(double(rect.top), c.top) << "zoom " << c.zoom;
    }
}

// Decides for each pasted component whether it shares the class in the target or gets a new one.
// In domain 2 the class is shared only if it is known, its stamp and counter match and the paste
// does not go inside an instance of it. In domain 1 a known class is kept unless the component was
// itself selected.
TEST_F(SnapshotFixture, PastedCustomClassesAreSharedOrReplacedByTheirDomain)
{
    open_filter("groups/GroupedBlend.pvxml");
    const PVNLib::CustomClassDefinition& group_class = dispatcher.get_custom_class(L"MapGroup01");
    // Stamp and counter are read from the loaded class, so a request with both values describes an
    // unchanged class. Raising the counter by one describes a class that was edited after the
    // copy.
    const double stamp = group_class.get_creation_time();
    const int32_t counter = group_class.get_change_counter();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        int32_t flags;
        const wchar_t* class_name;
        int32_t domain;
        double stamp;
        int32_t counter;
        // The group in which the copy will be placed. Sharing MapGroup01 inside "tinted noise", an
        // instance of that class, would make the class contain itself.
        const wchar_t* group;
        bool selected;
        const wchar_t* expected;
    };
    // New classes are named MapGroup02 because MapGroup01 is taken. The unknown MapGroup07 is also
    // renamed to the next free number of its base instead of keeping its own. Without the class
    // flag it passes through unchanged, even though the target does not know it.
    const Case cases[] = {
        {"unchanged group class pasted beside itself", 15, L"MapGroup01", 2, stamp, counter, L"", false, L"MapGroup01"},
        {"pasted inside an instance of itself", 15, L"MapGroup01", 2, stamp, counter, L"tinted noise", false,
         L"MapGroup02"},
        {"class changed since the copy", 15, L"MapGroup01", 2, stamp, counter + 1, L"", false, L"MapGroup02"},
        {"a stamp that is not a number equals nothing", 15, L"MapGroup01", 2, nan, counter, L"", false, L"MapGroup02"},
        {"class unknown to the target", 15, L"MapGroup07", 2, stamp, counter, L"", false, L"MapGroup02"},
        {"member of a copied group keeps a known class", 15, L"MapGroup01", 1, 0, 0, L"", false, L"MapGroup01"},
        {"selected by itself gets its own class", 15, L"MapGroup01", 1, 0, 0, L"", true, L"MapGroup02"},
        {"unknown domains keep the class", 15, L"MapGroup01", 7, 0, 0, L"", true, L"MapGroup01"},
        {"without the class flag nothing changes", 15 & ~List::OVERRIDE_CUSTOM_CLASSES, L"MapGroup07", 2, stamp,
         counter, L"", true, L"MapGroup07"},
    };
    for (const Case& c : cases)
    {
        // A new list for each case: the answers are remembered by class, so an earlier case would
        // otherwise decide a later one.
        auto list = pasting_list(c.flags);
        PVN::ComponentSnapshot::CustomClassRequestEventArgs request;
        request.base_class_name = L"MapGroup";
        request.class_name = c.class_name;
        request.domain = c.domain;
        request.stamp = c.stamp;
        request.change_counter = c.counter;
        request.group_name = c.group;
        request.selected = c.selected;
        list->on_custom_class_request(request);
        EXPECT_EQ(request.class_to_use, c.expected) << c.what;
        // The flag has to agree with the name: it is set exactly when the class to use differs
        // from the captured one.
        EXPECT_EQ(request.replaced, request.class_to_use != c.class_name) << c.what;
        EXPECT_EQ(request.instance_count, 0) << c.what;
        // A second request for the class is answered from the overrides, counting the target's instances.
        list->on_custom_class_request(request);
        EXPECT_EQ(request.class_to_use, c.expected) << c.what;
    }
    // The normal domain is no custom class at all.
    auto list = pasting_list(15);
    // The domain is left at its default, which the message below calls 'normal'. Such a request is
    // refused with an exception, unlike the unknown domain 7 in the table, which keeps its class.
    PVN::ComponentSnapshot::CustomClassRequestEventArgs normal;
    normal.class_name = L"Blend6";
    EXPECT_EQ(message_of([&] { list->on_custom_class_request(normal); }),
              L"Custom class 'Blend6' cannot have domain 'normal'");
}

// Answers a snapshot's requests as a paste that replaces the class does, and finds no name for the copy.
struct ReplacingAnswers
{
    // Setting replaced tells the snapshot to register the class it captured under the name given
    // here.
    void on_class(PVN::ComponentSnapshot::CustomClassRequestEventArgs& arguments)
    {
        arguments.class_to_use = L"MapGroup05";
        arguments.replaced = true;
        arguments.instance_count = 0;
    }
    // An empty name is the answer for "do not create this component".
    void on_name(PVN::ComponentSnapshot::NameRequestEventArgs& arguments) { arguments.name.clear(); }
};

// Separates the class from the component: the handlers give a new class name but no component
// name, so what remains in the dispatcher comes from the class step alone.
TEST_F(SnapshotFixture, AReplacementClassIsTheCapturedClassUnderItsNewName)
{
    open_filter("groups/GroupedBlend.pvxml");
    // Copied by value, so the comparison below does not depend on the dispatcher's entry staying
    // where it is while another class is registered.
    const PVNLib::ClassInfo captured = dispatcher.get_custom_class(L"MapGroup01").get_class_info();
    PVN::ComponentSnapshot snapshot(L"tinted noise", true, *manager, *editor, {{L"tinted noise", true}}, false, true);
    ReplacingAnswers answers;
    // The adapter is bound to the address of answers, which therefore has to live until
    // create_component() has run.
    snapshot.custom_class_request.set_handler(Zelk::Events::make_invoke_adapter(&answers, &ReplacingAnswers::on_class));
    snapshot.name_request.set_handler(Zelk::Events::make_invoke_adapter(&answers, &ReplacingAnswers::on_name));
    // The class is registered before the name is asked for; without a name nothing is created.
    EXPECT_FALSE(snapshot.create_component(*form_operations));
    ASSERT_TRUE(dispatcher.has_custom_class(L"MapGroup05"));
    const PVNLib::CustomClassDefinition& made = dispatcher.get_custom_class(L"MapGroup05");
    // The new class stays in the family of the captured one. Of the class info compared below only
    // the class name differs; display name, category and domain are carried over.
    EXPECT_EQ(made.get_base_class_name(), L"MapGroup");
    const PVNLib::ClassInfo& info = made.get_class_info();
    EXPECT_EQ(info.get_class_name(), L"MapGroup05");
    EXPECT_EQ(info.get_display_name(), captured.get_display_name());
    EXPECT_EQ(info.get_category(), captured.get_category());
    EXPECT_EQ(info.get_class_domain(), captured.get_class_domain());
}

// Each sub-command asks for names through its own request, which the snapshot that holds it answers with its
// name request; a copy's sub-commands ask the copy.
TEST_F(SnapshotFixture, SubCommandsAskTheSnapshotThatHoldsThemForNames)
{
    open_filter("blends/BlendMultiply.pvxml");
    PVN::ComponentSnapshot snapshot(L"blend", true, *manager, *editor,
                                    {{L"blend", true}, {L"warm", true}, {L"cool", true}}, false, false);
    // Without any sub-commands both loops below would be skipped and the test would prove nothing.
    ASSERT_FALSE(snapshot.get_sub_commands().empty());
    // Copied before a handler is bound, so the handler set on the copy next is known to the copy
    // alone. If the copied sub-commands still pointed at the first snapshot, they would keep the
    // name instead of clearing it.
    PVN::ComponentSnapshot copy(snapshot);
    ReplacingAnswers answers;
    copy.name_request.set_handler(Zelk::Events::make_invoke_adapter(&answers, &ReplacingAnswers::on_name));
    for (const auto& command : copy.get_sub_commands())
    {
        // The request carries the captured name in and the answer out, so an unanswered request
        // simply keeps "blend".
        PVN::ComponentSnapshot::NameRequestEventArgs request(L"", L"blend", 0);
        command->name_request.raise(request);
        EXPECT_TRUE(request.name.empty());
    }
    for (const auto& command : snapshot.get_sub_commands())
    {
        PVN::ComponentSnapshot::NameRequestEventArgs request(L"", L"blend", 0);
        command->name_request.raise(request);
        EXPECT_EQ(request.name, L"blend"); // no answer bound: the captured name
    }
}

// Asks the list's name handler directly with class, name and slavery type. Type 0 with a class
// gives a fresh name and remembers it, type 1 keeps a master found in the target group, and type 2
// drops the master.
TEST_F(SnapshotFixture, NameRequestsGiveFreshNamesOrKeepMastersByTheirSlavery)
{
    open_filter("groups/GroupedBlend.pvxml");
    // A free name of the class, past one that the target already holds out of sequence.
    const std::wstring first = manager->generate_component_name(L"Blend6");
    form_operations->create_mirrored_component(L"Blend6", L"blend6 02", L"", L"", L"", {0, 0, 10, 10});
    std::wstring member;
    // Keeps the last component visited inside "tinted noise"; any member would do, as it only has
    // to live outside the top level.
    manager->for_each_component([&](const PVNLib::FilterComponent& component) { member = component.get_name(); }, true,
                                L"tinted noise");
    ASSERT_FALSE(member.empty());

    auto list = pasting_list(15);
    // The returned name is a copy from the request. Each call changes what the list remembers, so
    // the order of the checks below matters.
    const auto ask = [&](const wchar_t* class_name, const std::wstring& name, int32_t slavery) {
        PVN::ComponentSnapshot::NameRequestEventArgs request(class_name, name, slavery);
        list->on_name_request(request);
        return request.name;
    };
    // The first answer is the name generated before "blend6 02" was added, so the gap in front of
    // that name is used.
    EXPECT_EQ(ask(L"Blend6", L"blend", 0), first);
    EXPECT_EQ(ask(L"Blend6", L"blend", 0), first); // asked again: the same answer
    // Each copy is made as soon as it has its name: the next name is the next one free in the target.
    form_operations->create_mirrored_component(L"Blend6", first, L"", L"", L"", {0, 0, 10, 10});
    const std::wstring second = ask(L"Blend6", L"other blend", 0);
    EXPECT_NE(second, first);
    EXPECT_NE(second, L"blend6 02"); // held by the target
    // The list has no numbering of its own here: its answer equals what the manager generates once
    // the first copy exists.
    EXPECT_EQ(second, manager->generate_component_name(L"Blend6"));
    // Masters that were not copied: by slavery type.
    EXPECT_EQ(ask(L"", L"warm", 1), L"warm"); // exists in the group pasted into
    EXPECT_EQ(ask(L"", member, 1), L"");      // lives in another group
    // A master that does not exist and one in another group give the same empty answer.
    EXPECT_EQ(ask(L"", L"nobody", 1), L"");
    // Type 2 gives no name although warm exists at the top level, where type 1 kept it.
    EXPECT_EQ(ask(L"", L"warm", 2), L"");
    // Without a class there is nothing to generate a name from, and warm was not given one
    // earlier, so type 0 is an error here and not an empty answer.
    EXPECT_EQ(message_of([&] { ask(L"", L"warm", 0); }), L"Missing name override info for component warm.");

    // Exact mode maps names onto themselves, and refuses one outside the parent group.
    List exact_list({{L"warm", true}}, *manager, *editor, L"", false, true);
    List::OverrideInfo exact_info = exact();
    exact_info.component_manager = manager.get();
    exact_list.set_override_info(exact_info);
    PVN::ComponentSnapshot::NameRequestEventArgs warm(L"PerlinNoise2", L"warm", 0);
    exact_list.on_name_request(warm);
    EXPECT_EQ(warm.name, L"warm");
    PVN::ComponentSnapshot::NameRequestEventArgs inner(L"", member, 0);
    EXPECT_EQ(message_of([&] { exact_list.on_name_request(inner); }),
              L"Component '" + member + L"' cannot be processed because it doesn't belong to snapshot's parent group");
}

// Group ids and group names are handled differently: a free id is looked up in the target, while a
// group name follows the name that the copied group received.
TEST_F(SnapshotFixture, GroupRequestsFollowTheCopiedGroupAndFreeIds)
{
    open_filter("groups/GroupedBlend.pvxml");
    auto list = pasting_list(15);
    const auto id = [&](List& target, const wchar_t* group, const wchar_t* given) {
        PVN::ComponentSnapshot::GroupIdRequestEventArgs request(group, L"PerlinNoise2", given);
        target.on_group_id_request(request);
        return request.group_id;
    };
    // A component pasted at the top level needs no group id, so the given one is dropped.
    EXPECT_EQ(id(*list, L"", L"groupped_perlinnoise2_01"), L"");
    EXPECT_EQ(id(*list, L"tinted noise", L"groupped_perlinnoise2_01"), L"groupped_perlinnoise2_02"); // in use
    EXPECT_EQ(id(*list, L"tinted noise", L"groupped_perlinnoise2_09"), L"groupped_perlinnoise2_09"); // free
    // An empty id is built from the class name. The result is 02 again although that was already
    // an answer above: answering does not reserve an id.
    EXPECT_EQ(id(*list, L"tinted noise", L""), L"groupped_perlinnoise2_02");
    auto keep = pasting_list(15 & ~List::OVERRIDE_GROUP_IDS);
    // Without the flag the id is kept even though it is in use.
    EXPECT_EQ(id(*keep, L"tinted noise", L"groupped_perlinnoise2_01"), L"groupped_perlinnoise2_01");

    // The parent group maps to the group pasted into; a copied group to its copy.
    PVN::ComponentSnapshot::NameRequestEventArgs copy(L"MapGroup01", L"tinted noise", 0);
    // The copied group has to receive its name first. The group name request further down finds
    // the copy through this entry.
    list->on_name_request(copy);
    PVN::ComponentSnapshot::GroupNameRequestEventArgs top(L"");
    list->on_group_name_request(top);
    EXPECT_EQ(top.group_name, L"");
    PVN::ComponentSnapshot::GroupNameRequestEventArgs inner(L"tinted noise");
    list->on_group_name_request(inner);
    EXPECT_EQ(inner.group_name, copy.name);
    EXPECT_NE(copy.name, L"tinted noise");
}

// Goes through the checks in the order in which a list meets them. Info that is refused does not
// count as set, which is why the same list can still accept valid info later.
TEST_F(SnapshotFixture, OverrideInfoIsCheckedOnce)
{
    open_filter("blends/BlendMultiply.pvxml");
    List list({{L"warm", true}}, *manager, *editor, L"", false, true);
    // The parent groups are empty by default, which is the first mistake tested; the empty
    // top-level group beside a named one is the second.
    List::OverrideInfo none;
    none.component_manager = manager.get();
    EXPECT_EQ(message_of([&] { list.set_override_info(none); }), L"The list of parent groups cannot be empty");
    none.parent_groups = {L"", L"group 01"};
    EXPECT_EQ(message_of([&] { list.set_override_info(none); }),
              L"If the list of parent groups contains the empty group, it cannot contain anything else");
    // Both attempts above failed, so the list still has no mode and refuses to create anything.
    EXPECT_EQ(message_of([&] { list.create_components(*form_operations); }),
              L"Unable to create snapshot components because override mode is not yet set.");
    List::OverrideInfo info = exact();
    info.component_manager = manager.get();
    list.set_override_info(info);
    EXPECT_EQ(message_of([&] { list.set_override_info(info); }),
              L"Override info is already set for the component snapshot");
    EXPECT_EQ(list.get_instance_name(L"", L"warm"), L"warm");
    // Nothing has failed in this list, so asking for an error message is itself an error. Only a
    // part of the text is compared.
    EXPECT_NE(message_of([&] { list.get_error_message(); }).find(L"Unable to get error message"), std::wstring::npos);
}

TEST_F(SnapshotFixture, CaptureOrderPutsConsumersBeforeSources)
{
    open_filter("blends/BlendMultiply.pvxml");
    // The entries are given in a mixed order, so the result cannot be right just because the input
    // order was kept. Order by name alone would put blend first.
    const List::NameEntries ordered =
        List::order_components({{L"warm", true}, {L"result", true}, {L"cool", true}, {L"blend", true}}, *manager);
    std::vector<std::wstring> names;
    for (const auto& entry : ordered)
        names.push_back(entry.first);
    // The root is fed by the blend, which is fed by both noises; ties by name.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"result", L"blend", L"cool", L"warm"}));
}

// A conditional property change sets only what still fits the target: a property the class no longer has, one of
// another type, or one of an input the component no longer has sets nothing and raises nothing (set as it was
// recorded, the change of the missing input fails); one that fits is set.
TEST_F(SnapshotFixture, AConditionalChangeSetsOnlyWhatStillFitsTheTarget)
{
    // A conditional change is tested against three misfits and one that fits. The value is read
    // after the misfits and again after the fitting change, so a wrongly applied one would show.
    open_filter("blends/BlendMultiply.pvxml");
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    const std::wstring class_name = warm.get_class_info().get_class_name();
    PVNLib::PropertiesList list;
    warm.get_properties(list, PVNLib::PROPERTY_INTERFACE_ORDINARY);
    // Takes the first writable real property instead of a named one, so the test does not depend
    // on which properties the class has.
    const auto found = std::find_if(list.begin(), list.end(), [](const PVNLib::Property& property) {
        return property.get_type() == PVNLib::PROPERTY_REAL && !property.is_read_only();
    });
    ASSERT_NE(found, list.end());
    const PVNLib::Property before = *found;
    // Builds the change as a capture would. An empty point addresses the component itself, any
    // other names one of its inputs.
    const auto replay = [&](const std::wstring& point, const PVNLib::Property& property, bool conditional) {
        PVN::ComponentSnapshot::PropertyChangeSubCommand change(class_name, L"warm", point, property);
        if (conditional)
            change.set_conditional();
        change.execute(*form_operations);
    };
    // Reads the live component each time; the copies in before and moved do not follow its
    // changes.
    const auto value = [&] {
        return warm.get_property(before.get_name(), PVNLib::PROPERTY_INTERFACE_ORDINARY).get_real();
    };
    double minimum = 0;
    double maximum = 0;
    before.get_real_range(minimum, maximum);
    PVNLib::Property moved = before;
    // Picks an end of the range that differs from the present value: at the minimum it goes to the
    // maximum, otherwise to the minimum. The new value is thus allowed and visibly different.
    moved.set_real(before.get_real() == minimum ? maximum : minimum);

    const PVNLib::Property gone(L"NoSuchProperty", L"No such property", PVNLib::PROPERTY_REAL, before.get_kind(),
                                PVNLib::PROPERTY_INTERFACE_ORDINARY, false);
    // Has the name of an existing property but another type, so a lookup by name alone would take
    // it for a match.
    PVNLib::Property retyped(before.get_name(), before.get_display_name(), PVNLib::PROPERTY_BOOL, before.get_kind(),
                             PVNLib::PROPERTY_INTERFACE_ORDINARY, false);
    EXPECT_NO_THROW(replay(L"", gone, true));
    EXPECT_NO_THROW(replay(L"", retyped, true));
    EXPECT_NO_THROW(replay(L"NoSuchInput", moved, true));
    EXPECT_EQ(value(), before.get_real());
    // The same change without the condition fails, which shows that the missing input is a real
    // misfit and that the condition is what kept the earlier call quiet.
    EXPECT_ANY_THROW(replay(L"NoSuchInput", moved, false));

    replay(L"", moved, true);
    EXPECT_EQ(value(), moved.get_real());
}

// A single captured component without sources has no connections to replay, so each of its
// sub-commands must be a property change, which has type 0.
TEST_F(SnapshotFixture, SnapshotWithoutConnectionsHasOnlyItsProperties)
{
    open_filter("blends/BlendMultiply.pvxml");
    PVN::ComponentSnapshot snapshot(L"warm", true, *manager, *editor, {{L"warm", true}}, false, false);
    for (const auto& command : snapshot.get_sub_commands())
        EXPECT_EQ(command->get_type(), 0);
    // Replayed back to front: the component's own properties come last in the capture, first here.
    const auto* last =
        dynamic_cast<PVN::ComponentSnapshot::PropertyChangeSubCommand*>(snapshot.get_sub_commands().front().get());
    // The cast gives null for a sub-command of another kind, and this stops the test before it is
    // used.
    ASSERT_NE(last, nullptr);
    // An empty point means that the property belongs to the component itself and not to one of its
    // inputs.
    EXPECT_TRUE(last->get_point().empty());
}

} // namespace
