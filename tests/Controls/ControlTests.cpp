#include "Controls/ControlTestSupport.h"

#include "Controls/ControlMap.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/TrackingArea.h"

#include <QWidget>

using namespace Controls;
using namespace ControlsTests;

namespace
{

std::wstring message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Zelk::Exception& error)
    {
        return error.get_message();
    }
    return L"<no error>";
}

} // namespace

TEST_F(ControlFixture, AttachedChildIsFoundThroughAnyWrapperOfItsViewAndLeavesEveryRegistryOnRelease)
{
    auto* child = new RecordingChild(form.get());
    Zelk::NSView_Wrapper* view = view_of(*child);
    EXPECT_EQ(Control::from_handle(NativeHandle::of_view(view)), child);
    EXPECT_TRUE(Control::is_registered_child(child));
    ASSERT_EQ(form->get_children().size(), 1u);
    EXPECT_EQ(child->get_form(), form.get());

    // A temporary wrapper of the same platform view is the same key.
    {
        auto* temporary = new Zelk::NSView_Wrapper(view->get_native_view(), false);
        EXPECT_NE(temporary, view);
        EXPECT_EQ(Control::from_handle(NativeHandle::of_view(temporary)), child);
        temporary->dispose();
    }
    EXPECT_EQ(view->get_callback(), &ControlHandler);
    // A tracking area of the view: entering and leaving, moves, the active application, the visible rectangle (so
    // the bounds the view had when it was attached do not bind it), drags.
    ASSERT_NE(child->get_tracking_area(), nullptr);
    EXPECT_EQ(child->get_tracking_area()->get_options(), 0x643u);
    EXPECT_EQ(child->get_tracking_area()->get_owner(), view);

    child->release();
    EXPECT_FALSE(child->has_valid_handle());
    EXPECT_EQ(child->get_tracking_area(), nullptr);
    EXPECT_FALSE(Control::is_registered_child(child));
    EXPECT_TRUE(form->get_children().empty());
    delete child;
    EXPECT_EQ(ControlMap::instance().controls.size(), 1u); // the form alone
}

TEST_F(ControlFixture, FailuresReportTheirMessages)
{
    Control bare(nullptr);
    const std::wstring name = Zelk::describe_object(&bare);
    EXPECT_EQ(message_of([&] { bare.get_handle(); }), L"The control " + name + L" has no window handle.");
    EXPECT_EQ(message_of([&] { bare.get_parent(); }), L"The control " + name + L" has no parent control.");
    EXPECT_EQ(message_of([&] { bare.as_child_control(); }), L"The control " + name + L" is not a child control.");
    EXPECT_EQ(message_of([&] { Control::from_handle(NativeHandle()); }),
              L"Cannot find unknown handle type in control map.");
    EXPECT_EQ(message_of([&] { NativeHandle().check_type(HANDLE_VIEW); }), L"Mismatch handle type 1 (4 expected).");
    // The expected kind comes back when the handle's kind holds all its bits.
    NativeHandle both;
    both.kind = HANDLE_WINDOW | HANDLE_VIEW;
    EXPECT_EQ(both.check_type(HANDLE_WINDOW), std::uint32_t(HANDLE_WINDOW));
    EXPECT_EQ(message_of([&] { Control external(nullptr, NativeHandle(), true); }), L"Zero external window handle.");
    bare.release();

    auto* child = new RecordingChild(form.get());
    EXPECT_EQ(message_of([&] { child->show(SHOW_MAXIMIZED); }),
              L"Cannot show control of type '" + child->get_type_name() + L"' in maximized state.");
    EXPECT_EQ(message_of([&] { child->bring_to_front(); }), L"Ordering views unsupported.");
    EXPECT_EQ(message_of([&] { child->update_language(); }),
              L"Unexpected call update language on non-localized control " + Zelk::describe_object(child) + L".");

    // An unknown code fails before the parent hears of it.
    child->notifications.clear();
    auto* grandchild = new RecordingChild(child);
    ASSERT_FALSE(child->notifications.empty());
    EXPECT_EQ(child->notifications.front(), CHILD_ADDED);
    const std::size_t heard = child->notifications.size();
    EXPECT_EQ(message_of([&] { Control::notify_parent(child, grandchild, 4); }),
              L"Invalid parent control notification 4 for control " + Zelk::describe_object(child) + L".");
    EXPECT_EQ(child->notifications.size(), heard);
    // Hiding still tells the parent.
    grandchild->show(SHOW_HIDE);
    EXPECT_EQ(child->notifications.back(), CHILD_VISIBILITY_CHANGED);

    // Attaching a view another control holds fails after the control's own detach ran.
    auto* other = new RecordingChild(form.get());
    const NativeHandle taken = child->get_handle();
    Zelk::NSView_Wrapper* left_view = view_of(*other);
    EXPECT_EQ(message_of([&] { other->attach_handle(taken); }),
              L"Control map already contains " + taken.reference_text() + L".");
    EXPECT_FALSE(other->has_valid_handle());
    EXPECT_FALSE(left_view->has_callback());
    EXPECT_EQ(Control::from_handle(taken), child);
    left_view->dispose();
}

TEST_F(ControlFixture, RectanglesAreNormalisedBothWays)
{
    auto* child = new RecordingChild(form.get());
    child->set_bounds({30, 20, 10, 20});
    EXPECT_EQ(child->get_bounds(), (ControlRect{30, 20, 31, 21}));
    EXPECT_EQ(normalized({0, 0, 0.5, 4}), (ControlRect{0, 0, 1, 4}));
}

TEST_F(ControlFixture, EnabledWithAncestorsFollowsTheChildControlsAboveButNotTheForm)
{
    auto* outer = new RecordingChild(form.get(), {0, 0, 100, 100});
    auto* inner = new RecordingChild(outer, {10, 10, 50, 50});
    EXPECT_TRUE(inner->is_enabled_with_ancestors());

    outer->set_enabled(false);
    EXPECT_FALSE(inner->is_enabled_with_ancestors());
    EXPECT_FALSE(outer->is_enabled_with_ancestors());
    outer->set_enabled(true);
    inner->set_enabled(false);
    EXPECT_FALSE(inner->is_enabled_with_ancestors());
    EXPECT_TRUE(outer->is_enabled_with_ancestors());
    inner->set_enabled(true);

    // A disabled form (a window that runs a long operation) leaves its controls enabled in this sense, where the
    // chain that includes the form says no.
    form->set_enabled(false);
    EXPECT_TRUE(inner->is_enabled_with_ancestors());
    EXPECT_FALSE(inner->is_enabled_in_chain());
    form->set_enabled(true);
}

TEST_F(ControlFixture, SizeLimitsOfAChildReapplyItsFormsBounds)
{
    auto* child = new RecordingChild(form.get());
    const ControlRect form_bounds = form->get_bounds();
    child->set_size_limits(100, 0, 0, 0);
    EXPECT_EQ(form->get_bounds(), form_bounds);
    double a, b, c, d;
    child->get_size_limits(a, b, c, d);
    EXPECT_EQ(a, 100);

    // The window takes the new limits at once (the child's own limit is smaller). They are the
    // client's: the window manager's decoration does not come off them.
    form->show(SHOW_NORMAL);
    form->set_size_limits(250, 150, 0, 0);
    QWidget* window = window_of(*form)->get_native_window();
    EXPECT_EQ(window->minimumWidth(), 250);
    EXPECT_EQ(window->minimumHeight(), 150);
}

TEST(FontInfoTest, NativeSizesConvertTo96DpiUnitsRoundedHalvesToEven)
{
    const Zelk::NativeFont thirteen(u"Geneva", 1, 13);
    const Zelk::NativeFont ten_half(u"Geneva", 0, 10.5);
    EXPECT_EQ(FontInfo::from_font(&thirteen).size, 17);
    EXPECT_EQ(FontInfo::from_font(&thirteen).style, 1);
    EXPECT_EQ(FontInfo::from_font(&ten_half).size, 14);
    const FontInfo none = FontInfo::from_font(nullptr);
    EXPECT_EQ(none.face, L"Geneva");
    EXPECT_EQ(none.size, 14);
    EXPECT_EQ(none.style, 0);
    std::unique_ptr<Zelk::NativeFont> made(none.create_font());
    EXPECT_DOUBLE_EQ(made->get_size(), 10.5);
}

TEST_F(ControlFixture, AControlThatDoesNotOwnItsHandleGetsNoCallback)
{
    auto* window = new Zelk::NSWindow_Wrapper(0, {0, 0, 50, 50}, Zelk::NWS_TITLED);
    auto* view = Zelk::NSView_Wrapper::create_custom_view({0, 0, 10, 10}, false, false);
    {
        Window external(nullptr, NativeHandle::of_window(window), false);
        EXPECT_TRUE(external.has_valid_handle());
        EXPECT_FALSE(window->has_callback());
        EXPECT_EQ(external.get_tracking_area(), nullptr);
        EXPECT_EQ(message_of([&] { external.attach_handle(NativeHandle::of_view(view)); }),
                  L"Invalid child state for control " + Zelk::describe_object(&external) + L".");
        external.release();
    }
    // Destroying the control leaves no registration behind.
    EXPECT_FALSE(Control::is_in_control_map(NativeHandle::of_view(view)));
    view->dispose();
    window->dispose();
}

namespace
{

// A view wrapper that refuses to be taken down while refuse is set (its dispose fails before it sends anything).
class StubbornViewWrapper : public Zelk::NSView_Wrapper
{
public:
    using Zelk::NSView_Wrapper::NSView_Wrapper;
    bool refuse = true;

protected:
    void dispose_internal(bool* done) override
    {
        if (refuse)
            throw Zelk::StateError(L"The view cannot be taken down.");
        Zelk::NSView_Wrapper::dispose_internal(done);
    }
};

class ChildOnView : public ChildControl
{
public:
    ChildOnView(Control* parent, Zelk::NSView_Wrapper* view) : ChildControl(parent)
    {
        construct_or_release([&] { attach_handle(NativeHandle::of_view(view)); });
    }
    ~ChildOnView() override { prepare_destruction(); }
};

} // namespace

// When the native view cannot be disposed, the control still detaches from it as it goes: the handle leaves the
// registries before the parent forgets the child, so the view leaves its superview and its wrapper no longer
// calls the destroyed control.
TEST_F(ControlFixture, AChildWhoseViewRefusesDisposalStillDetachesFromIt)
{
    auto* parent = new RecordingChild(form.get());
    auto* wrapper = new StubbornViewWrapper(new QWidget());
    auto* child = new ChildOnView(parent, wrapper);
    ASSERT_EQ(wrapper->get_native_view()->parentWidget(), view_of(*parent)->get_native_view());
    EXPECT_EQ(message_of([&] { child->release(); }), L"The view cannot be taken down.");
    delete child;
    EXPECT_EQ(wrapper->get_callback(), nullptr);
    EXPECT_EQ(wrapper->get_native_view()->parentWidget(), nullptr);
    EXPECT_FALSE(Control::is_in_control_map(NativeHandle::of_view(wrapper)));
    EXPECT_TRUE(parent->get_children().empty());
    wrapper->refuse = false;
    wrapper->dispose();
    parent->release();
    delete parent;
}

TEST_F(ControlFixture, ReleaseChildrenStopsAtItsIterationLimitWhenAChildStays)
{
    struct StickyChild : RecordingChild
    {
        using RecordingChild::RecordingChild;
        void release() override { Zelk::Object::release(); }
    };
    auto* sticky = new StickyChild(form.get());
    const std::wstring message = message_of([&] { form->release_children(false); });
    EXPECT_NE(message.find(L"has exceeded its iteraton limit of 1."), std::wstring::npos) << message;
    EXPECT_EQ(message.rfind(L"Related container <", 0), 0u);
    sticky->RecordingChild::release();
    delete sticky;
}

TEST_F(ControlFixture, ReleasingAndDeletingChildrenLeavesNoDeletedChildInTheSet)
{
    // A child whose release leaves it in the set is deleted all the same: the set must not keep
    // its pointer, nor stop at the limit over it.
    struct StickyChild : RecordingChild
    {
        using RecordingChild::RecordingChild;
        void release() override { Zelk::Object::release(); }
    };
    new StickyChild(form.get());
    EXPECT_EQ(message_of([&] { form->release_children(true); }), L"<no error>");
    EXPECT_TRUE(form->get_children().empty());
}
