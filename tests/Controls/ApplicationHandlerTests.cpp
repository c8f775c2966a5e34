#include "Controls/ControlTestSupport.h"

#include "Controls/ApplicationHandler.h"
#include "Controls/ApplicationServices.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NSApplication_Wrapper.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

using namespace Controls;
using namespace ControlsTests;

namespace
{

// Records what the handler asks of the application; accepts URLs of the "parvane" scheme, refuses "refused:"
// ones with the forwarder's error and fails on "broken:" ones with another error.
class RecordingServices : public ApplicationServices
{
public:
    RecordingServices() : m_previous(install_application_services(this)) {}
    ~RecordingServices() override { install_application_services(m_previous); }

    void open_documents(Zelk::OS::Environment&, const std::vector<std::wstring>& paths) override
    {
        calls.insert(calls.end(), paths.begin(), paths.end());
    }
    bool open_url(Zelk::OS::Environment&, const std::wstring& url) override
    {
        calls.push_back(L"url " + url);
        if (url.starts_with(L"refused:"))
            throw Zelk::RuntimeError(Zelk::Strings::format(L"Unexpected URL '%ls'.", url.c_str()));
        if (url.starts_with(L"broken:"))
            throw Zelk::RuntimeError(L"The request channel is closed.");
        return url.starts_with(L"parvane:");
    }
    void show_message(const std::wstring& message, const std::wstring& caption) override
    {
        calls.push_back(caption + L"|" + message);
    }

    std::vector<std::wstring> calls;

private:
    ApplicationServices* m_previous;
};

Zelk::NativeEvent url_event(const std::u16string& url)
{
    Zelk::NativeEvent event(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_OPEN_URL);
    event.set_string(Zelk::EC_PARAM_URL, url);
    return event;
}

} // namespace

TEST(ApplicationHandlerTest, DocumentsAndUrlsNeedAForm)
{
    ZelkQtTests::application();
    ASSERT_EQ(Form::get_first_environment(), nullptr);
    Zelk::NativeEvent url = url_event(u"parvane://open-1");
    testing::internal::CaptureStderr();
    try
    {
        ApplicationHandler(&url, nullptr);
        ADD_FAILURE() << "opened a URL without a form";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"Failed to open URL due to empty environment list.");
    }
    Zelk::NativeEvent documents(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_OPEN_DOCUMENTS);
    EXPECT_THROW(ApplicationHandler(&documents, nullptr), Zelk::RuntimeError);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        log.find(
            "[Controls::ApplicationHandler] Exception occured while processing event (EC_EVENT_CLASS_APPLICATION, 13)."),
        std::string::npos)
        << log;
}

TEST_F(ControlFixture, DocumentsAndUrlsGoToTheApplicationsServices)
{
    Zelk::NativeEvent unexpected = url_event(u"http://example.org/");
    testing::internal::CaptureStderr();
    EXPECT_THROW(ApplicationHandler(&unexpected, form.get()), Zelk::RuntimeError); // nothing installed yet
    testing::internal::GetCapturedStderr();

    RecordingServices services;
    Zelk::NativeEvent documents(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_OPEN_DOCUMENTS);
    documents.set_array(Zelk::EC_PARAM_FILES, std::make_shared<const Zelk::NativeStringArray>(
                                                  Zelk::NativeStringArray{u"/tmp/a.pvf", u"/tmp/b.pvf"}));
    Zelk::NativeEvent known = url_event(u"parvane://open-1");
    EXPECT_TRUE(ApplicationHandler(&documents, form.get()));
    EXPECT_TRUE(ApplicationHandler(&known, form.get()));
    EXPECT_TRUE(ApplicationHandler(&unexpected, form.get()));
    EXPECT_EQ(services.calls, (std::vector<std::wstring>{
                                  L"/tmp/a.pvf", L"/tmp/b.pvf", L"url parvane://open-1", L"url http://example.org/",
                                  L"Parvane|Could not open 'http://example.org/'. Unexpected URL."}));

    // The forwarder's unexpected-URL error is a refusal; any other error is the caller's, with no message shown.
    services.calls.clear();
    Zelk::NativeEvent refused = url_event(u"refused:1");
    Zelk::NativeEvent broken = url_event(u"broken:1");
    EXPECT_TRUE(ApplicationHandler(&refused, form.get()));
    testing::internal::CaptureStderr();
    try
    {
        ApplicationHandler(&broken, form.get());
        ADD_FAILURE() << "a failing forwarder was taken for a refusal";
    }
    catch (const Zelk::RuntimeError& error)
    {
        EXPECT_EQ(error.get_message(), L"The request channel is closed.");
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(services.calls,
              (std::vector<std::wstring>{L"url refused:1", L"Parvane|Could not open 'refused:1'. Unexpected URL.",
                                         L"url broken:1"}));

    // Activation changes are answered without work.
    Zelk::NativeEvent active(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_ACTIVATED);
    EXPECT_TRUE(ApplicationHandler(&active, form.get()));
}

namespace
{

struct MenuClicks
{
    std::vector<MenuItem*> clicked;
    std::vector<Menu*> opened;
    void on_click(const ControlNotificationEventArgs& arguments)
    {
        clicked.push_back(dynamic_cast<MenuItem*>(arguments.sender));
    }
    void on_popup(MenuPopupEventArgs& arguments) { opened.push_back(arguments.sender); }
};

Zelk::NativeEvent menu_command(std::uint32_t command)
{
    Zelk::NativeEvent event(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_MENU_ACTION);
    event.set_unsigned(Zelk::EC_PARAM_ITEM_ID, command);
    return event;
}

} // namespace

// A window that no control holds (a file dialog, a message box of the toolkit) may become active without a
// complaint; a window held by a control that is no form is refused.
TEST_F(ControlFixture, AnActiveWindowWithoutAControlIsLeftAloneAndOneThatIsNoFormIsRefused)
{
    QWidget foreign;
    foreign.resize(50, 50);
    Zelk::NativeEvent activated(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED);
    activated.set_pointer(Zelk::EC_PARAM_WINDOW, &foreign);
    EXPECT_TRUE(ApplicationHandler(&activated, form.get()));

    auto* wrapper = new Zelk::NSWindow_Wrapper(0, {0, 0, 50, 50}, Zelk::NWS_TITLED);
    {
        Window plain(nullptr, NativeHandle::of_window(wrapper), false);
        Zelk::NativeEvent again(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED);
        again.set_pointer(Zelk::EC_PARAM_WINDOW, wrapper->get_native_window());
        EXPECT_THROW(ApplicationHandler(&again, form.get()), Zelk::RuntimeError);
        plain.release();
    }
    wrapper->dispose();
}

TEST_F(ControlFixture, AShownFormsMenuBarFollowsTheFormAndTakesItsCommands)
{
    MenuClicks clicks;
    MenuItem* file = form->get_main_menu().add_item(L"File", 1);
    MenuItem* save = file->add_item(L"Save", L"Ctrl+S", 2);
    save->click_event.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &MenuClicks::on_click));
    file->popup_event.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &MenuClicks::on_popup));
    form->show(SHOW_NORMAL);
    EXPECT_TRUE(form->get_main_menu().is_current());

    // Opening the menu asks the form's menu to update the submenu's items.
    Q_EMIT file->get_handle()->get_native_menu()->aboutToShow();
    ASSERT_EQ(clicks.opened.size(), 1u);
    EXPECT_EQ(clicks.opened[0], file);

    form->set_enabled(false);
    EXPECT_FALSE(file->is_enabled());
    form->set_enabled(true);
    EXPECT_TRUE(file->is_enabled());

    // Commands reach the form of a running modal run whose menu is the menu bar.
    Zelk::NativeEvent ignored = menu_command(0x0002);
    Zelk::NativeEvent chosen = menu_command(0x10002);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ApplicationHandler(&ignored, form.get()));
    EXPECT_THROW(ApplicationHandler(&chosen, form.get()), Zelk::RuntimeError); // no modal run
    testing::internal::GetCapturedStderr();
    form->show(SHOW_HIDE);
    QTimer::singleShot(0, [&] {
        file->get_handle()->find_item(2).get_native_item()->trigger();
        form->set_modal_result(1);
    });
    EXPECT_EQ(form->show_modal(SHOW_NORMAL), 1);
    ASSERT_EQ(clicks.clicked.size(), 1u);
    EXPECT_EQ(clicks.clicked[0], save);
}

TEST_F(ControlFixture, AModalChildWithoutMenuDisablesTheParentsMenuUntilItCloses)
{
    MenuItem* file = form->get_main_menu().add_item(L"File", 1);
    file->add_item(L"Open", 2);
    form->show(SHOW_NORMAL);
    bool disabled_while_up = false;
    {
        Form child(&environment, FORM_CLOSABLE, form.get());
        Zelk::ReleaseGuard guard(child);
        QTimer::singleShot(0, [&] {
            disabled_while_up = !file->is_enabled();
            child.set_modal_result(1);
        });
        EXPECT_EQ(child.show_modal(SHOW_NORMAL), 1);
    }
    EXPECT_TRUE(disabled_while_up);
    EXPECT_TRUE(file->is_enabled());
    EXPECT_FALSE(form->is_menu_replaced());
}

// A modal child with a menu of its own leaves the parent's items as they are (each window shows its own menu bar).
TEST_F(ControlFixture, AModalChildWithItsOwnMenuLeavesTheParentsMenuAlone)
{
    MenuItem* file = form->get_main_menu().add_item(L"File", 1);
    file->add_item(L"Open", 2);
    form->show(SHOW_NORMAL);
    bool enabled_while_up = false;
    bool replaced_while_up = false;
    {
        Form child(&environment, FORM_CLOSABLE, form.get());
        Zelk::ReleaseGuard guard(child);
        child.get_main_menu().add_item(L"Edit", 3)->add_item(L"Copy", 4);
        QTimer::singleShot(0, [&] {
            enabled_while_up = file->is_enabled();
            replaced_while_up = form->is_menu_replaced();
            child.set_modal_result(1);
        });
        EXPECT_EQ(child.show_modal(SHOW_NORMAL), 1);
    }
    EXPECT_TRUE(enabled_while_up);
    EXPECT_TRUE(replaced_while_up);
    EXPECT_TRUE(file->is_enabled());
    EXPECT_FALSE(form->is_menu_replaced());
}

TEST_F(ControlFixture, EachFormsMenuKeysComeToItsOwnWindowAndShowsAreReported)
{
    MenuClicks clicks;
    struct Keys
    {
        std::vector<Control*> senders;
        void on_key_down(const KeyboardEventArgs& arguments)
        {
            if (arguments.event.key == 'O')
                senders.push_back(arguments.sender);
        }
    } keys;
    MenuItem* open = form->get_main_menu().add_item(L"File", 1)->add_item(L"Open", L"Ctrl+O", 2);
    Form other(&environment);
    Zelk::ReleaseGuard guard(other);
    other.set_bounds({340, 20, 640, 220});
    MenuItem* options = other.get_main_menu().add_item(L"Tools", 3)->add_item(L"Options", L"Ctrl+O", 4);
    for (MenuItem* item : {open, options})
        item->click_event.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &MenuClicks::on_click));
    for (Form* window : {form.get(), &other})
        window->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(&keys, &Keys::on_key_down));
    struct Shows
    {
        std::vector<bool> shown;
        void on_show(const ShowEventArgs& arguments) { shown.push_back(arguments.shown); }
    } shows;
    Shows after;
    other.m_show_event.set_handler(Zelk::Events::make_invoke_adapter(&shows, &Shows::on_show));
    other.m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(&after, &Shows::on_show));
    form->show(SHOW_NORMAL);
    QCoreApplication::processEvents();
    other.show(SHOW_NORMAL);
    EXPECT_EQ(shows.shown, std::vector<bool>{true});
    QCoreApplication::processEvents(); // the window reports that it is on screen
    EXPECT_EQ(after.shown, std::vector<bool>{true});

    // Both windows show their own menu; the same key equivalent reaches the active window as its key, not
    // as a click of the item: the second window's while it is up (modal over the first), then the first one's.
    EXPECT_TRUE(form->get_main_menu().is_current());
    EXPECT_TRUE(other.get_main_menu().is_current());
    const auto press_in = [](Zelk::NSWindow_Wrapper* wrapper) {
        QWidget* window = wrapper->get_native_window();
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    };
    press_in(window_of(other));
    Zelk::NativeEvent activated(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_ACTIVE_WINDOW_CHANGED);
    activated.set_pointer(Zelk::EC_PARAM_WINDOW, window_of(*form)->get_native_window());
    EXPECT_TRUE(ApplicationHandler(&activated, form.get()));
    EXPECT_TRUE(other.get_main_menu().is_current());
    other.show(SHOW_HIDE);
    EXPECT_EQ(shows.shown, (std::vector<bool>{true, false}));
    // The first window is no longer blocked once the second one has gone.
    press_in(window_of(*form));
    EXPECT_EQ(keys.senders, (std::vector<Control*>{&other, form.get()}));
    EXPECT_TRUE(clicks.clicked.empty());
}

namespace
{

// A form whose dispatch fails on mouse events.
class FailingForm : public Form
{
public:
    using Form::Form;
    void dispatch_event(MessageEvent& event) override
    {
        if (event.event_class == Zelk::EC_EVENT_CLASS_MOUSE)
            throw Zelk::RuntimeError(L"dispatch failed");
        Form::dispatch_event(event);
    }
};

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(ControlFixture, TheFormCallbackPassesEventsOnAndLogsAFailureOnce)
{
    // The form built last is the application object's context.
    Zelk::NSApplication_Wrapper& application = Zelk::NSApplication_Wrapper::instance();
    EXPECT_EQ(application.get_callback(), &Form::on_native_event);
    EXPECT_EQ(application.get_user_data(), form.get());
    FailingForm failing(&environment);
    Zelk::ReleaseGuard guard(failing);
    EXPECT_EQ(application.get_user_data(), &failing);

    // A failing dispatch is logged with the event, a full stop and a line break, and passed on.
    Zelk::NativeEvent mouse(Zelk::EC_EVENT_CLASS_MOUSE, 5);
    testing::internal::CaptureStderr();
    EXPECT_THROW(Form::on_native_event(&mouse, &failing), Zelk::RuntimeError);
    // An application event goes to the application handler, its failure logged once too.
    Zelk::NativeEvent documents(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_OPEN_DOCUMENTS);
    documents.set_array(Zelk::EC_PARAM_FILES,
                        std::make_shared<const Zelk::NativeStringArray>(Zelk::NativeStringArray{u"/tmp/a.pvf"}));
    EXPECT_THROW(Form::on_native_event(&documents, &failing), Zelk::RuntimeError); // no services installed
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(log, "[Controls::ApplicationHandler] Exception occured while processing event "
                            "(EC_EVENT_CLASS_MOUSE, 5).\n"),
              1u)
        << log;
    EXPECT_EQ(count_of(log, "Exception occured while processing event (EC_EVENT_CLASS_APPLICATION, 12)."), 1u) << log;

    // A dispatch that handles nothing still answers true.
    RecordingServices services;
    EXPECT_TRUE(Form::on_native_event(&documents, form.get()));
    EXPECT_EQ(services.calls, std::vector<std::wstring>{L"/tmp/a.pvf"});
    Zelk::NativeEvent menu = menu_command(0x0002); // the application handler answers false
    EXPECT_TRUE(Form::on_native_event(&menu, form.get()));
    Zelk::NativeEvent activated(Zelk::EC_EVENT_CLASS_WINDOW, Zelk::EC_EVENT_WINDOW_ACTIVATED);
    EXPECT_TRUE(Form::on_native_event(&activated, form.get()));
}
