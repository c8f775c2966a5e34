// The file-processing events as the environment queues them: every clone carries every field, and an error
// event's clone owns an exception of its own that outlives the event it was cloned from.
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(FileProcessingEventsTest, AnErrorEventsCloneOwnsItsOwnException)
{
    const int source = 0;
    auto original = std::make_unique<PVNLib::FileProcessingErrorEvent>(&source, 7, 9, Zelk::StateError(L"disk full"),
                                                                       L"id", L"/a/b.png");
    std::unique_ptr<Zelk::OS::Event> queued(original->clone());
    auto* copy = dynamic_cast<PVNLib::FileProcessingErrorEvent*>(queued.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->m_exception, nullptr);
    EXPECT_NE(copy->m_exception.get(), original->m_exception.get());
    original.reset();
    EXPECT_EQ(copy->m_exception->get_message(), L"disk full");
    EXPECT_NE(dynamic_cast<const Zelk::StateError*>(copy->m_exception.get()), nullptr);
    EXPECT_EQ(copy->m_source, &source);
    EXPECT_EQ(copy->m_tag, 7);
    EXPECT_EQ(copy->m_context, 9u);
    EXPECT_EQ(copy->m_id, L"id");
    EXPECT_EQ(copy->m_path, L"/a/b.png");
}

TEST(FileProcessingEventsTest, AProgressEventsCloneCarriesEveryField)
{
    const int source = 0;
    const PVNLib::FileProcessingProcessEvent original(&source, 3, 4, 4000000000u, 4000000001u, L"id", L"/p.tif", 2, 3);
    std::unique_ptr<Zelk::OS::Event> queued(original.clone());
    const auto* copy = dynamic_cast<const PVNLib::FileProcessingProcessEvent*>(queued.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_source, &source);
    EXPECT_EQ(copy->m_tag, 3);
    EXPECT_EQ(copy->m_context, 4u);
    // Step counts beyond the signed range stay whole.
    EXPECT_EQ(copy->m_step, 4000000000u);
    EXPECT_EQ(copy->m_step_count, 4000000001u);
    EXPECT_EQ(copy->m_id, L"id");
    EXPECT_EQ(copy->m_path, L"/p.tif");
    EXPECT_EQ(copy->m_stage, 2u);
    EXPECT_EQ(copy->m_stage_count, 3u);
}

} // namespace
