// The application's notification strip as the notices of the document views: texts, colours and close
// buttons reach the strip's messages, a notice closed by its collapse is never handed out again, and the
// links chosen in a notice reach the views' link event.
#include "Application/Documents/Views/NotifyManagerNotices.h"

#include "Application/ApplicationTestSupport.h"
#include "Application/Notify/NotifyEvents.h"
#include "Application/Notify/NotifyLayout.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Notify/NotifyMessageControl.h"

#include "Controls/Form.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
using PVN::NotifyMessageControl;

class LinkRecorder
{
public:
    void link(const Controls::MessageEventArgs& arguments) { links.push_back(arguments.message); }
    std::vector<std::wstring> links;
};

class NotifyManagerNoticesTest : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        form = std::make_unique<Controls::Form>(&application->get_environment());
        form->set_client_rect({0, 0, 600, 500});
        form->show(Controls::SHOW_NORMAL);
        notices = std::make_unique<PVN::NotifyManagerNotices>(application->get_environment(), form.get(), 12, 40);
    }
    void TearDown() override
    {
        notices->release();
        notices.reset();
        form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        ApplicationFixture::TearDown();
    }
    void dispatch() { dispatch_posted_events(application->get_environment()); }
    NotifyMessageControl* shown(std::size_t index) const
    {
        const auto& list = notices->get_strip().get_shown();
        return index < list.size() ? *std::next(list.begin(), static_cast<std::ptrdiff_t>(index)) : nullptr;
    }
    // The collapse of the message to its end: eight steps and the final tick.
    void collapse(NotifyMessageControl* message)
    {
        for (int tick = 0; tick <= PVN::NotifyLayout::ANIMATION_STEPS; ++tick)
        {
            message->animate();
            dispatch();
        }
    }

    std::unique_ptr<Controls::Form> form;
    std::unique_ptr<PVN::NotifyManagerNotices> notices;
};

TEST_F(NotifyManagerNoticesTest, SettingsReachTheStripsMessages)
{
    PVN::INotifyMessage* notice =
        notices->add_message(L"Loading preset images...", L"PresetImagesLoadingMessageID", -1);
    ASSERT_NE(notice, nullptr);
    NotifyMessageControl* control = shown(0);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->get_message_id(), L"PresetImagesLoadingMessageID");
    EXPECT_EQ(control->get_position().x, 12);
    EXPECT_EQ(control->get_position().y, 40);
    EXPECT_TRUE(notices->has_message(L"PresetImagesLoadingMessageID"));
    EXPECT_EQ(notices->find_message(L"PresetImagesLoadingMessageID"), notice);

    notice->set_closable(false);
    EXPECT_FALSE(control->is_close_visible());
    notice->set_closable(true);
    EXPECT_TRUE(control->is_close_visible());
    const Zelk::Graphics::Rect bounds = notice->get_text_bounds();
    EXPECT_EQ(bounds.left.get_value(), 0);
    EXPECT_EQ(bounds.right.get_value(), control->get_text_area().width());
    EXPECT_GT(bounds.right.get_value(), 100);
    notice->set_text(L"Loading preset images...\n 50 % - wood.png");
    notice->set_background_brush(1);

    // The last added of an id is found; removing the id removes them all.
    PVN::INotifyMessage* second = notices->add_message(L"Again", L"PresetImagesLoadingMessageID", -1);
    EXPECT_NE(second, notice);
    EXPECT_EQ(notices->find_message(L"PresetImagesLoadingMessageID"), second);
    EXPECT_EQ(notices->find_message(L"TimingMessageID"), nullptr);
    notices->remove_message(L"PresetImagesLoadingMessageID");
    EXPECT_EQ(notices->find_message(L"PresetImagesLoadingMessageID"), nullptr);
    EXPECT_FALSE(notices->has_message(L"PresetImagesLoadingMessageID"));
}

TEST_F(NotifyManagerNoticesTest, ANoticeClosedByItsCollapseIsNotHandedOutAgain)
{
    notices->add_message(L"Rendering complete.", L"TimingMessageID", -1);
    NotifyMessageControl* control = shown(0);
    ASSERT_NE(control, nullptr);
    // A click's close: while collapsing the notice is not found, after it the strip has freed it.
    control->close();
    EXPECT_EQ(notices->find_message(L"TimingMessageID"), nullptr);
    collapse(control);
    EXPECT_EQ(shown(0), nullptr);
    EXPECT_EQ(notices->find_message(L"TimingMessageID"), nullptr);

    // A new one with the same id is a new notice.
    PVN::INotifyMessage* again = notices->add_message(L"Rendering complete.", L"TimingMessageID", -1);
    EXPECT_EQ(notices->find_message(L"TimingMessageID"), again);
    again->set_text(L"Rendering complete.\nElapsed time: 0.50 seconds.");

    // Closing all collapses the shown ones.
    notices->close_all_messages();
    EXPECT_EQ(notices->find_message(L"TimingMessageID"), nullptr);
    collapse(shown(0));
    EXPECT_EQ(shown(0), nullptr);
}

TEST_F(NotifyManagerNoticesTest, LinksReachTheLinkEvent)
{
    LinkRecorder recorder;
    notices->on_link.subscribe(Zelk::Events::make_invoke_adapter(&recorder, &LinkRecorder::link));
    notices->add_message(L"A newer version is needed. <a href=\"download\">Download</a>", L"NewerVersionMessageID", -1);
    NotifyMessageControl* control = shown(0);
    ASSERT_NE(control, nullptr);
    notices->get_strip().get_environment().post_event(PVN::NotifyMessageActionEvent(control, L"download"));
    dispatch();
    EXPECT_EQ(recorder.links, std::vector<std::wstring>{L"download"});
}

} // namespace
