#include "Controls/ControlTestSupport.h"

#include "Zelk_Core/Strings.h"

using namespace Controls;
using namespace ControlsTests;

namespace {

struct DropRecorder
{
    std::int32_t answer = 0;
    int queries = 0;
    int drops = 0;
    std::vector<std::vector<std::wstring>> system_drops;

    void on_query(DragOverQueryEventArgs& arguments)
    {
        ++queries;
        arguments.effect = answer;
    }
    void on_drop(DropEventArgs&) { ++drops; }
    void on_system_drop(SystemDropEventArgs& arguments) { system_drops.push_back(arguments.paths); }
};

}  // namespace

TEST_F(ControlFixture, DropsHappenOnlyWhenTheTargetsQueryAccepts)
{
    auto* source = new RecordingChild(form.get(), {0, 0, 40, 40});
    auto* target = new RecordingChild(form.get(), {50, 0, 90, 40});
    const std::uint32_t modifiers = 0;
    // Without a handler the target refuses.
    EXPECT_EQ(Control::query_drag_over(target, source, {5, 5}, &modifiers), 0);

    DropRecorder recorder;
    target->m_drag_over_query_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_query));
    target->m_drop_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_drop));
    try {
        Control::perform_drop(target, source, {5, 5}, {1, 1}, &modifiers);
        ADD_FAILURE() << "a refused drop was performed";
    } catch (const Zelk::StateError& error) {
        EXPECT_EQ(error.get_message(), L"Cannot perform drop operation because of drop source " +
                                           Zelk::describe_object(source) + L" could not be accepted.");
    }
    EXPECT_EQ(recorder.drops, 0);

    recorder.answer = 2;
    Control::perform_drop(target, source, {5, 5}, {1, 1}, &modifiers);
    EXPECT_EQ(recorder.drops, 1);

    // The hit test finds the control under a point given in the form's client coordinates.
    EXPECT_EQ(Control::control_at_point(form.get(), {60, 10}), target);
}

TEST_F(ControlFixture, FileDropsNeedOneRegistrationOnANativeObjectAndRaiseEvenWhenEmpty)
{
    Control bare(nullptr);
    try {
        bare.register_for_file_drop({L".png"});
        ADD_FAILURE() << "registered without a handle";
    } catch (const Zelk::StateError& error) {
        EXPECT_EQ(error.get_message(), L"Cannot register for drag and drop operations not assigned handle");
    }
    EXPECT_FALSE(bare.is_drop_registered());
    bare.release();

    auto* child = new RecordingChild(form.get());
    child->register_for_file_drop({L".png"});
    EXPECT_TRUE(child->is_drop_registered());
    EXPECT_THROW(child->register_for_file_drop({L".jpg"}), Zelk::StateError);

    DropRecorder recorder;
    child->m_system_drop_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &DropRecorder::on_system_drop));
    Zelk::NSView_Wrapper& view = *view_of(*child);
    for (const Zelk::NativeStringArray& files : {Zelk::NativeStringArray{}, Zelk::NativeStringArray{u"/a.png", u"/b.png"}}) {
        Zelk::NativeEvent record(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_DROP_FILES);
        record.set_array(Zelk::EC_PARAM_FILES, std::make_shared<const Zelk::NativeStringArray>(files));
        EXPECT_TRUE(view.send_event(record));
    }
    ASSERT_EQ(recorder.system_drops.size(), 2u);
    EXPECT_TRUE(recorder.system_drops[0].empty());
    EXPECT_EQ(recorder.system_drops[1], (std::vector<std::wstring>{L"/a.png", L"/b.png"}));
}
