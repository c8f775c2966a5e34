#include "PVNLib/Search/FilterSearch.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PVNLib::FilterSearch;

namespace
{

using BrowserStart = SearchingStartEvent<SearchTargetType::Browser>;
using StoredStart = SearchingStartEvent<SearchTargetType::StoredSearches>;
using BrowserComplete = SearchCompleteEvent<SearchTargetType::Browser>;
using StoredComplete = SearchCompleteEvent<SearchTargetType::StoredSearches>;

// Handlers pick events by class identifier: each target is a class of its own.
TEST(FilterSearchEvents, EveryClassAndTargetHasItsOwnIdentifier)
{
    const Zelk::OS::EventIdentifier identifiers[] = {IndexingStartEvent::get_class_identifier_static(),
                                                     IndexingAbortEvent::get_class_identifier_static(),
                                                     IndexingExceptionEvent::get_class_identifier_static(),
                                                     BrowserStart::get_class_identifier_static(),
                                                     StoredStart::get_class_identifier_static(),
                                                     BrowserComplete::get_class_identifier_static(),
                                                     StoredComplete::get_class_identifier_static()};
    for (size_t i = 0; i < std::size(identifiers); ++i)
        for (size_t j = i + 1; j < std::size(identifiers); ++j)
            EXPECT_NE(identifiers[i], identifiers[j]) << i << " " << j;
}

TEST(FilterSearchEvents, ClonesCarryTheRequestAndTheAnswer)
{
    Zelk::OS::Environment reply;
    const BrowserStart start({L"tile", L"  "}, &reply, 7);
    std::unique_ptr<BrowserStart> start_copy(start.clone());
    EXPECT_EQ(start_copy->get_class_identifier(), BrowserStart::get_class_identifier_static());
    EXPECT_EQ(start_copy->get_queries(), (std::vector<std::wstring>{L"tile", L"  "}));
    EXPECT_EQ(start_copy->get_reply_environment(), &reply);
    EXPECT_EQ(start_copy->get_flag(), 7);

    const StoredComplete complete(L"seamless tile", {L"12", L"Filter_3"}, 1);
    std::unique_ptr<StoredComplete> complete_copy(complete.clone());
    EXPECT_EQ(complete_copy->get_class_identifier(), StoredComplete::get_class_identifier_static());
    EXPECT_EQ(complete_copy->get_query(), L"seamless tile");
    EXPECT_EQ(complete_copy->get_results(), (std::vector<std::wstring>{L"12", L"Filter_3"}));
    EXPECT_EQ(complete_copy->get_flag(), 1);
}

// The key sets are shared by a request and its copies, and freed with the last of them.
TEST(FilterSearchEvents, IndexingRequestsShareTheirKeySets)
{
    std::weak_ptr<const KeySet> watch;
    {
        auto keys = std::make_shared<const KeySet>(KeySet{L"1", L"2"});
        watch = keys;
        std::unique_ptr<IndexingStartEvent> copy;
        {
            const IndexingStartEvent request(nullptr, keys, keys, nullptr);
            keys.reset();
            copy.reset(request.clone());
        }
        EXPECT_FALSE(copy->is_full_synchronization());
        EXPECT_EQ(copy->get_add_keys().get(), copy->get_remove_keys().get());
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(IndexingStartEvent(nullptr, nullptr, nullptr, nullptr).is_full_synchronization());
}

} // namespace
