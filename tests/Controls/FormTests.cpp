#include "Controls/ControlTestSupport.h"

#include "Zelk_UI_Qt/NSButton_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

using namespace Controls;
using namespace ControlsTests;

namespace {

struct CloseVeto
{
    int vetoes_left = 0;
    int queries = 0;
    void on_close_query(CloseQueryEventArgs& arguments)
    {
        ++queries;
        if (vetoes_left > 0) {
            --vetoes_left;
            arguments.can_close = false;
        }
    }
};

}  // namespace

TEST_F(ControlFixture, AModalRunEndsWithANonZeroResultOrTheCloseBoxUnlessVetoed)
{
    Form dialog(&environment, FORM_CLOSABLE);
    QTimer::singleShot(0, [&] {
        dialog.set_modal_result(0);  // stored, the run goes on
        QTimer::singleShot(0, [&] { dialog.set_modal_result(5); });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 5);
    EXPECT_FALSE(dialog.is_modal());
    EXPECT_FALSE(dialog.is_visible());
    EXPECT_FALSE(environment.has_named_task(L"form_processing_task"));

    // The close box: refused once by the close query, then accepted with result 0.
    CloseVeto veto{1};
    dialog.m_close_query_event.set_handler(Zelk::Events::make_invoke_adapter(&veto, &CloseVeto::on_close_query));
    Zelk::NSWindow_Wrapper& window = *window_of(dialog);
    QTimer::singleShot(0, [&] {
        window.send_close_query();
        EXPECT_TRUE(dialog.is_modal());
        QTimer::singleShot(0, [&] { window.send_close_query(); });
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 0);
    EXPECT_EQ(veto.queries, 2);

    // Command-W in a modal form cancels it with result 2.
    QTimer::singleShot(0, [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, "w");
        QCoreApplication::sendEvent(window.get_native_window(), &key);
    });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 2);
    EXPECT_THROW(dialog.show_modal(SHOW_HIDE), Zelk::ArgumentError);
    dialog.release();
}

TEST_F(ControlFixture, FormsCountTheirEnvironmentInTheRegistry)
{
    Zelk::OS::Environment other;
    EXPECT_EQ(Form::get_environment_count(&other), 0);
    auto* first = new Form(&other);
    auto* second = new Form(&other);
    EXPECT_EQ(Form::get_environment_count(&other), 2);
    first->release();
    delete first;
    EXPECT_EQ(Form::get_environment_count(&other), 1);
    second->release();
    delete second;
    EXPECT_EQ(Form::get_environment_count(&other), 0);
}

TEST_F(ControlFixture, AQuitRequestCancelsTheModalFormOfEveryEnvironment)
{
    Form dialog(&environment, FORM_CLOSABLE);
    QTimer::singleShot(0, [] { Form::request_quit_all(); });
    EXPECT_EQ(dialog.show_modal(SHOW_NORMAL), 2);
    dialog.release();
}

namespace {

// A child control over a native push button.
class PushChild : public ChildControl
{
public:
    explicit PushChild(Control* parent) : ChildControl(parent)
    {
        construct_or_release([&] {
            attach_handle(NativeHandle::of_view(Zelk::NSButton_Wrapper::create_push_button({10, 10, 90, 32})));
            set_visible(true);
        });
    }
    ~PushChild() override { prepare_destruction(); }
};

}  // namespace

TEST_F(ControlFixture, ReturnThatNoControlTakesPressesTheDefaultButton)
{
    form->show(SHOW_NORMAL);
    auto* button = new PushChild(form.get());
    auto* native = qobject_cast<QPushButton*>(button->get_handle().get_view()->get_native_view());
    ASSERT_NE(native, nullptr);
    int presses = 0;
    QObject::connect(native, &QPushButton::clicked, [&] { ++presses; });
    Zelk::NSWindow_Wrapper& window = *window_of(*form);

    Zelk::NativeEvent unused = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(unused);
    EXPECT_EQ(presses, 0);

    form->set_default_button(button);
    EXPECT_TRUE(native->isDefault());
    Zelk::NativeEvent enter = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    EXPECT_TRUE(window.send_event(enter));
    EXPECT_EQ(presses, 1);
    button->set_enabled(false);
    Zelk::NativeEvent disabled = key_record(Zelk::EC_EVENT_KEYBOARD_KEY_DOWN, 13);
    window.send_event(disabled);
    EXPECT_EQ(presses, 1);

    Form other(&environment);
    Zelk::ReleaseGuard guard(other);
    EXPECT_THROW(other.set_default_button(button), Zelk::ArgumentError);
    form->set_default_button(nullptr);
    EXPECT_FALSE(native->isDefault());
    form->set_default_button(button);
    button->release();
    delete button;
    EXPECT_EQ(form->get_default_button(), nullptr);
}
