// The library client's events: class ids, copies, the pre-submit result forms, the status texts and the
// comparison of queue items.
#include "PVNLib/Online/DownloadStorage.h"

#include <gtest/gtest.h>

using namespace PVNLib;

namespace
{

TEST(DownloadEvents, EveryClassHasItsOwnStableIdAndCopiesKeepTheirData)
{
    FilterXmlReadyEvent xml(DownloadResult(), {});
    FilterPreviewReadyEvent preview(DownloadResult(), {});
    FilterSmallPreviewReadyEvent small(DownloadResult(), {});
    // The id is compared across two separately built objects, so it has to come from the class and
    // not from the instance.
    EXPECT_EQ(xml.get_class_identifier(), FilterXmlReadyEvent(DownloadResult(), {}).get_class_identifier());
    EXPECT_NE(xml.get_class_identifier(), preview.get_class_identifier());
    EXPECT_NE(preview.get_class_identifier(), small.get_class_identifier());
    // Inequality is not transitive: xml differing from preview and preview from small would still
    // let xml equal small, so the third pair is checked too.
    EXPECT_NE(xml.get_class_identifier(), small.get_class_identifier());

    Zelk::LocalizedString notice(L"Maintenance");
    const HandshakeEvent handshake(1, DownloadResult(3, L"offline"), true, false, notice, Version(2, 1));
    // The unique_ptr takes ownership of the raw pointer that clone() returns.
    std::unique_ptr<Zelk::OS::Event> copy(handshake.clone());
    // Casting to a reference makes a clone of the wrong class throw std::bad_cast here, before any
    // field is read.
    auto& cloned = dynamic_cast<HandshakeEvent&>(*copy);
    EXPECT_EQ(cloned.m_offline_messages, notice);
    // Equal text at a different address shows that the clone has its own string and does not refer
    // to the original's.
    EXPECT_NE(&cloned.m_offline_messages, &handshake.m_offline_messages);
    EXPECT_EQ(cloned.m_service_version, Version(2, 1));
    EXPECT_EQ(cloned.m_result, handshake.m_result);
    EXPECT_TRUE(cloned.m_offline);
}

TEST(DownloadEvents, PreSubmitResultsStatusTextsAndQueueItems)
{
    const PreSubmitDataReadyEvent known(true);
    const PreSubmitDataReadyEvent unknown(false);
    EXPECT_EQ(known.m_result, DownloadResult(1, L""));
    EXPECT_TRUE(known.m_user_known);
    EXPECT_EQ(unknown.m_result, DownloadResult(3, L""));
    // An unknown user and a closed submission both give status 3, so callers must read
    // m_submission_closed to tell them apart.
    EXPECT_FALSE(unknown.m_submission_closed);
    const PreSubmitDataReadyEvent closed(L"Closed", L"Back soon");
    EXPECT_EQ(closed.m_result, DownloadResult(3, L""));
    EXPECT_TRUE(closed.m_submission_closed);
    // The closed message comes from the second constructor argument, not the first.
    EXPECT_EQ(closed.m_closed_message, L"Back soon");

    // Statuses 1 to 4 have a text; 0 and 5 test the values just outside that range.
    const std::vector<std::pair<int, std::wstring>> texts = {{1, L"OK"},        {2, L"canceled"}, {3, L"error"},
                                                             {4, L"TCP error"}, {0, L""},         {5, L""}};
    for (const auto& [status, text] : texts)
        EXPECT_EQ(DownloadResult::get_status_text(status), text);

    // Comparing with an empty queue item is refused.
    EXPECT_THROW((void)(DownloadQueueItem() == DownloadQueueItem()), Zelk::StateError);
}

} // namespace
