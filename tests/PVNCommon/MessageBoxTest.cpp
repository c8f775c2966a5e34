// The message box model: button sets, results, icons and the default button, through a scripted presenter.
#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace PVNCommon;

// Installs a scripted presenter for the life of the object.
class Script
{
public:
    explicit Script(std::vector<std::wstring> answers)
    {
        auto presenter = std::make_unique<ScriptedMessageBoxPresenter>(std::move(answers));
        m_presenter = presenter.get();
        m_previous = set_message_box_presenter(std::move(presenter));
    }
    ~Script() { set_message_box_presenter(std::move(m_previous)); }
    const ScriptedMessageBoxPresenter& presenter() const { return *m_presenter; }

private:
    ScriptedMessageBoxPresenter* m_presenter;
    std::unique_ptr<MessageBoxPresenter> m_previous;
};

TEST(MessageBox, ButtonSetsAnswerTheirResultNumbers)
{
    struct Case
    {
        uint32_t set;
        int32_t default_number;
        const wchar_t* answer;
        uint32_t result;
    };
    const Case cases[] = {
        {0, 0, L"\r", 1},  {1, 2, L"\r", 2}, {2, 3, L"\r", 5},     {3, 1, L"No", 7},  {4, 2, L"\r", 7},
        {4, 2, L"Yes", 6}, {5, 1, L"\r", 4}, {6, 0, L"Cancel", 2}, {6, 2, L"\r", 10}, {6, 3, L"\r", 11},
    };
    for (const Case& c : cases)
    {
        Script script({c.answer});
        EXPECT_EQ(message_box(nullptr, L"Message", L"Parvane", c.set, 0, 0, c.default_number), c.result)
            << c.set << " " << c.default_number;
    }

    Script script({});
    EXPECT_EQ(message_box(nullptr, L"Text", L"Headline", 0, 0, 0, 0), 1u);
    const MessageBoxRequest& request = script.presenter().get_requests().back();
    EXPECT_EQ(request.headline, L"Headline");
    EXPECT_EQ(request.message, L"Text");
    ASSERT_EQ(request.buttons.size(), 1u);
    EXPECT_EQ(request.buttons[0].title, L"Ok");
    EXPECT_EQ(request.icon, MessageBoxIcon::none);
}

TEST(MessageBox, IconsDefaultsAndUnknownSets)
{
    const std::pair<int32_t, MessageBoxIcon> icons[] = {
        {0, MessageBoxIcon::none},        {1, MessageBoxIcon::caution}, {2, MessageBoxIcon::information},
        {3, MessageBoxIcon::information}, {4, MessageBoxIcon::caution}, {5, MessageBoxIcon::none},
        {-1, MessageBoxIcon::none}};
    for (const auto& [kind, icon] : icons)
        EXPECT_EQ(MessageBoxRequest::icon_of_kind(kind), icon) << kind;
    EXPECT_EQ(MessageBoxRequest::default_of_number(0, 3), 0);
    EXPECT_EQ(MessageBoxRequest::default_of_number(1, 3), 0);
    EXPECT_EQ(MessageBoxRequest::default_of_number(3, 3), 2);
    // A number beyond the list, or a button the set lacks, leaves Return on no button.
    EXPECT_EQ(MessageBoxRequest::default_of_number(5, 3), -1);
    EXPECT_EQ(MessageBoxRequest::default_of_number(2, 1), -1);
    EXPECT_EQ(MessageBoxRequest::default_of_number(-1, 3), -1);

    // Without a default the headless answer is the safest button.
    Script script({});
    EXPECT_EQ(message_box(nullptr, L"", L"", 4, 0, 0, 5), MESSAGE_RESULT_NO);
    EXPECT_EQ(message_box(nullptr, L"", L"", 3, 0, 0, 5), MESSAGE_RESULT_CANCEL);
    EXPECT_EQ(message_box(nullptr, L"", L"", 2, 0, 0, 5), MESSAGE_RESULT_ABORT);
    const std::size_t shown = script.presenter().get_requests().size();
    try
    {
        message_box(nullptr, L"", L"", 7, 0, 0, 0);
        ADD_FAILURE();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "map::at:  key not found");
    }
    EXPECT_EQ(script.presenter().get_requests().size(), shown);
}

// Without a log file the process log writes to standard error itself: the answered alert is one line there.
TEST(MessageBox, AHeadlessAnswerIsWrittenOnce)
{
    ASSERT_TRUE(Zelk::Kernel::get_log_file_path().empty());
    MessageBoxRequest request;
    request.headline = L"New Image";
    request.message = L"The image dimensions must not exceed 65536x65536 pixels.";
    request.buttons = {{L"Ok", MESSAGE_RESULT_OK}};
    HeadlessMessageBoxPresenter presenter;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(presenter.present(request), 0u);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "New Image: The image dimensions must not exceed 65536x65536 pixels. [Ok]\n");
}

} // namespace
