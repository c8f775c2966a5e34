#include "PVNLib/Search/FilterSearchIndex.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using namespace PVNLib::FilterSearch;

namespace
{

// The text engine leaks a few small records when it fails to read a damaged index; they are not
// reported as this program's leaks.
struct EngineLeaksIgnored
{
    EngineLeaksIgnored()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~EngineLeaksIgnored()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};

IndexDocument library_document(int id, const std::wstring& name, const std::wstring& description = L"",
                               std::uint64_t stamp = 1)
{
    IndexDocument document;
    document.id = std::to_wstring(id);
    document.offline_id = L"Library_" + std::to_wstring(id) + L"-1";
    document.name = name;
    document.author = L"Someone";
    document.description = description;
    document.last_modified = stamp;
    return document;
}

IndexDocument user_document(const std::wstring& offline_id, const std::wstring& name)
{
    IndexDocument document;
    document.offline_id = offline_id;
    document.name = name;
    return document;
}

void add(TextIndex& index, const std::vector<IndexDocument>& documents)
{
    TextIndex::Writer writer(index);
    for (const IndexDocument& document : documents)
        writer.add(document);
    writer.close();
}

std::map<std::wstring, std::uint64_t> stamps(TextIndex& index)
{
    std::map<std::wstring, std::uint64_t> result;
    index.for_each_document({}, [&](const std::wstring& key, std::uint64_t stamp) { result[key] = stamp; });
    return result;
}

TEST(FilterSearchIndex, SearchesStemmedWordsAndAnswersWithKeys)
{
    TextIndex index;
    add(index, {library_document(12, L"Seamless Tiles", L"Bricks for walls."), user_document(L"My_Glow", L"Soft glow"),
                library_document(30, L"Stone", L"A seamless tile.")});
    EXPECT_EQ(index.get_document_count(), 3u);
    // Words are stemmed: a tile matches tiles; a user filter is known by its offline id.
    const auto tiles = index.search(L"  tile ");
    EXPECT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles.front(), L"12"); // the name weighs twice the description
    EXPECT_EQ(index.search(L"glowing"), std::vector<std::wstring>{L"My_Glow"});
    EXPECT_EQ(index.search(L"30"), std::vector<std::wstring>{L"30"});
    EXPECT_TRUE(index.search(L" \t ").empty());
    EXPECT_TRUE(index.search(L"nothing").empty());
}

TEST(FilterSearchIndex, QueriesAreCutAndBadSyntaxAnswersEmpty)
{
    TextIndex index;
    add(index, {library_document(1, L"Plasma")});
    // Only the first 128 characters after trimming are searched: a word beyond them is not.
    EXPECT_TRUE(index.search(L"  " + std::wstring(127, L'a') + L" plasma").empty());
    EXPECT_EQ(index.search(L"  " + std::wstring(120, L'a') + L" plasma").size(), 1u);
    // Syntax errors are logged and answer with no keys.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(index.search(L"plasma AND (").empty());
    EXPECT_TRUE(index.search(L"\"").empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FilterSearchIndexer::search: "), std::string::npos);
}

TEST(FilterSearchIndex, LongAndForeignWordsAreIndexedSafely)
{
    TextIndex index;
    const std::wstring long_word(300, L'\u0416'); // far beyond the stemmer's buffer in UTF-8
    const std::wstring sixty(60, L'\u00e9');
    add(index, {library_document(1, long_word + L" " + sixty + L" ok")});
    EXPECT_EQ(index.search(L"ok").size(), 1u);
    EXPECT_TRUE(index.search(long_word.substr(0, 100)).empty());
}

TEST(FilterSearchIndex, BoostedDocumentRanksFirst)
{
    TextIndex index;
    IndexDocument pick = library_document(2, L"Marble");
    pick.boost = 2.0f;
    add(index, {library_document(1, L"Marble"), pick, library_document(3, L"Marble")});
    EXPECT_EQ(index.search(L"marble").front(), L"2");
}

TEST(FilterSearchIndex, RemovesByKeyAndKeepsStamps)
{
    TextIndex index;
    add(index, {library_document(1, L"A", L"", 5), user_document(L"U", L"B"),
                library_document(3, L"C", L"", 18446744073709551615ull)});
    index.remove_documents({L"1", L"U", L"missing"}, {});
    EXPECT_EQ(stamps(index), (std::map<std::wstring, std::uint64_t>{{L"3", 18446744073709551615ull}}));
    // A stopped loop visits nothing.
    int visited = 0;
    index.for_each_document([] { return false; }, [&](const std::wstring&, std::uint64_t) { ++visited; });
    EXPECT_EQ(visited, 0);
}

TEST(FilterSearchIndex, StoresAndLoadsItsFolderAndSurvivesDamage)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "FilterSearchIndex";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        TextIndex index(folder.wstring());
        EXPECT_EQ(index.get_document_count(), 0u);
        add(index, {library_document(7, L"Clouds"), user_document(L"Mine", L"Rain")});
        index.store(folder.wstring());
    }
    // A lock left by a crash is removed; the stored documents come back.
    const auto is_lock = [](const std::filesystem::path& path) {
        return path.filename().string().find("lock") != std::string::npos;
    };
    {
        TextIndex index(folder.wstring());
        EXPECT_EQ(index.search(L"clouds"), std::vector<std::wstring>{L"7"});
        EXPECT_EQ(index.get_document_count(), 2u);
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(is_lock(entry.path())) << entry.path();
    // Damaged files give an empty index.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::resize_file(entry.path(), 3);
    std::optional<TextIndex> opened;
    {
        const EngineLeaksIgnored ignored;
        opened.emplace(folder.wstring());
    }
    TextIndex& damaged = *opened;
    EXPECT_EQ(damaged.get_document_count(), 0u);
    add(damaged, {library_document(8, L"Fog")});
    EXPECT_EQ(damaged.search(L"fog").size(), 1u);
    std::filesystem::remove_all(folder);
}

// A disk that takes no more bytes (here a file size limit of 512 bytes) ends the storing with a logged error, both
// when a block of the copy fails (a large index) and when only the last write at closing does (a small one); the
// program goes on, and the next start finds the index cut short and begins from an empty one.
TEST(FilterSearchIndex, AStoreCutShortEndsWithoutEndingTheProgram)
{
    const auto folder = std::filesystem::path(testing::TempDir()) / "FilterSearchIndexCutShort";
    for (const int count : {10, 200})
    {
        SCOPED_TRACE(count);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        {
            TextIndex index;
            std::vector<IndexDocument> documents;
            for (int id = 1; id <= count; ++id)
                documents.push_back(library_document(id, L"Stone " + std::to_wstring(id), L"Grey bricks and moss."));
            add(index, documents);
            rlimit limit{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
            const rlimit kept = limit;
            limit.rlim_cur = 512;
            const auto signal_kept = std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
            {
                // The output whose write failed is given up, not destroyed (its destructor would end the process).
                const EngineLeaksIgnored ignored;
                index.store(folder.wstring());
            }
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &kept), 0);
            std::signal(SIGXFSZ, signal_kept);
            EXPECT_EQ(index.search(L"moss").size(), std::min<std::size_t>(count, TextIndex::max_results));
        }
        std::optional<TextIndex> opened;
        {
            const EngineLeaksIgnored ignored;
            opened.emplace(folder.wstring());
        }
        EXPECT_EQ(opened->get_document_count(), 0u);
    }
    std::filesystem::remove_all(folder);
}

TEST(FilterSearchIndex, SelectsTheDocumentKey)
{
    using PVNLib::FilterSearch::FilterSearchIndexer;
    EXPECT_EQ(FilterSearchIndexer::select_document_key(L"12", L"Library_12-1"), L"12");
    EXPECT_EQ(FilterSearchIndexer::select_document_key(L"", L"Mine"), L"Mine");
    EXPECT_EQ(FilterSearchIndexer::select_document_key(nullptr, L"Mine"), L"Mine");
    EXPECT_EQ(FilterSearchIndexer::select_document_key(nullptr, nullptr), L"");
}

} // namespace
