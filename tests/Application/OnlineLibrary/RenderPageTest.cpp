// The submission wizard's render page on its own: a filter whose script fails to render ends the wizard after
// a single message, with nothing left to ask.
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/RenderPage.h"

#include "Application/OnlineLibraryFixture.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace ParvaneApplicationTest;

class RenderPageTest : public OnlineLibraryFixture
{
};

TEST_F(RenderPageTest, AScriptErrorEndsTheWizardAfterOneMessage)
{
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(filter.load(Zelk::Strings::from_utf8(PARVANE_TEST_DATA_DIR) + L"/documents/ScriptError.pvxml", version),
              PVNLib::FILTER_READ_OK);
    ScriptedAlerts alerts;
    const std::vector<std::int32_t> problems;
    PVN::FilterSubmitForm wizard(nullptr, filter, 1, &problems);
    Zelk::ReleaseGuard guard(wizard);
    later({[&wizard] { wizard.go_to_page(wizard.m_render_page); }});
    close_running_window_after(60000);
    // The wizard closes itself, as finished, without the cancel question.
    EXPECT_TRUE(wizard.execute());
    watchdog.reset();
    EXPECT_LE(wizard.m_render_page->get_current_image(), 8);
    guard.release();
    const std::vector<std::wstring> messages = alerts.messages();
    EXPECT_EQ(messages, (std::vector<std::wstring>{
                            L"The rendering has been terminated due to an error. The submission process cannot be "
                            L"continued. Please fix the error and resubmit the filter."}));
}

} // namespace
