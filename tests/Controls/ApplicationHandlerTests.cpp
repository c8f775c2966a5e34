#include "Controls/ControlTestSupport.h"

#include "Controls/ApplicationHandler.h"
#include "PVNCommon/MessageBox.h"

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
