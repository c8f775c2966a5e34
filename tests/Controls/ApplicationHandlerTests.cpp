#include "Controls/ControlTestSupport.h"

#include "Controls/ApplicationHandler.h"
#include "PVNCommon/MessageBox.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

using namespace Controls;
using namespace ControlsTests;

namespace {

class RecordingPresenter : public PVNCommon::MessageBoxPresenter
{
public:
    explicit RecordingPresenter(std::vector<std::wstring>* messages) : m_messages(messages) {}
    std::size_t present(const PVNCommon::MessageBoxRequest& request) override
    {
        m_messages->push_back(request.headline + L"|" + request.message);
        return 0;
    }

private:
    std::vector<std::wstring>* m_messages;
};

Zelk::NativeEvent url_event(const std::u16string& url)
{
    Zelk::NativeEvent event(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_OPEN_URL);
    event.set_string(Zelk::EC_PARAM_URL, url);
    return event;
}

}  // namespace

TEST(ApplicationHandlerTest, DocumentsAndUrlsNeedAForm)
{
    ZelkQtTests::application();
    ASSERT_EQ(Form::get_first_environment(), nullptr);
    Zelk::NativeEvent url = url_event(u"parvane://open-1");
    testing::internal::CaptureStderr();
    try {
        ApplicationHandler(&url, nullptr);
        ADD_FAILURE() << "opened a URL without a form";
    } catch (const Zelk::RuntimeError& error) {
        EXPECT_EQ(error.get_message(), L"Failed to open URL due to empty environment list.");
    }
    Zelk::NativeEvent documents(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_OPEN_DOCUMENTS);
    EXPECT_THROW(ApplicationHandler(&documents, nullptr), Zelk::RuntimeError);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[Controls::ApplicationHandler] Exception occured while processing event (EC_EVENT_CLASS_APPLICATION, 13)."),
              std::string::npos)
        << log;
}

TEST_F(ControlFixture, AnUnexpectedUrlIsReportedInAMessageBox)
{
    std::vector<std::wstring> messages;
    auto previous = PVNCommon::set_message_box_presenter(std::make_unique<RecordingPresenter>(&messages));
    Zelk::NativeEvent url = url_event(u"http://example.org/");
    EXPECT_TRUE(ApplicationHandler(&url, form.get()));
    PVNCommon::set_message_box_presenter(std::move(previous));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"Parvane|Could not open 'http://example.org/'. Unexpected URL.");

    // Activation changes are answered without work.
    Zelk::NativeEvent active(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_ACTIVATED);
    EXPECT_TRUE(ApplicationHandler(&active, form.get()));
}

namespace {

struct MenuClicks
{
    std::vector<MenuItem*> clicked;
    std::vector<Menu*> opened;
    void on_click(const ControlNotificationEventArgs& arguments)
    {
        clicked.push_back(static_cast<const MenuClickEventArgs&>(arguments).item);
    }
    void on_popup(MenuPopupEventArgs& arguments) { opened.push_back(arguments.sender); }
};

Zelk::NativeEvent menu_command(std::uint32_t command)
{
    Zelk::NativeEvent event(Zelk::EC_EVENT_CLASS_APPLICATION, Zelk::EC_EVENT_APPLICATION_MENU_ACTION);
    event.set_unsigned(Zelk::EC_PARAM_ITEM_ID, command);
    return event;
}

}  // namespace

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
    emit file->get_handle()->get_native_menu()->aboutToShow();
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
    EXPECT_THROW(ApplicationHandler(&chosen, form.get()), Zelk::RuntimeError);  // no modal run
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
