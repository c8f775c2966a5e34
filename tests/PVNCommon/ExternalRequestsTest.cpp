// Requests from outside the running instance: links, command documents, filter and project files, the
// pending lists of the manager.
#include "PVNCommon/ExternalRequests.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using PVNCommon::ExternalCommandEvent;
using PVNCommon::ExternalFilterLoadEvent;
using PVNCommon::ExternalProjectLoadEvent;
using PVNCommon::ExternalRequestsManager;
using Zelk::OS::Environment;
using Zelk::OS::MethodEventHandler;

// What reached the environment, in order: ids, a filter (path and size) or a project path.
struct Received
{
    std::vector<std::string> log;
    std::vector<int32_t> last_ids;
    std::vector<uint8_t> last_data;
    bool stop_on_event = false;

    bool on_command(Environment& environment, const ExternalCommandEvent& event)
    {
        std::string entry = "ids";
        for (int32_t id : event.family_ids)
            entry += " " + std::to_string(id);
        log.push_back(entry);
        last_ids = event.family_ids;
        if (stop_on_event)
            environment.stop();
        return true;
    }
    bool on_filter(Environment&, const ExternalFilterLoadEvent& event)
    {
        log.push_back("filter " + fs::path(event.path).filename().string());
        last_data = event.data;
        return true;
    }
    bool on_project(Environment&, const ExternalProjectLoadEvent& event)
    {
        log.push_back("project " + fs::path(event.path).filename().string());
        return true;
    }
    void listen(Environment& environment)
    {
        environment.add_handler(MethodEventHandler<ExternalCommandEvent, Received>(&Received::on_command, this));
        environment.add_handler(MethodEventHandler<ExternalFilterLoadEvent, Received>(&Received::on_filter, this));
        environment.add_handler(MethodEventHandler<ExternalProjectLoadEvent, Received>(&Received::on_project, this));
    }
};

class ExternalRequestsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pvn-requests-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_received.listen(m_environment);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::wstring write(const std::string& name, const std::string& content)
    {
        std::ofstream(m_folder / name, std::ios::binary) << content;
        return (m_folder / name).wstring();
    }
    std::wstring message_of_url(const std::wstring& url)
    {
        try
        {
            ExternalRequestsManager::dispatch_url(m_environment, url, true);
        }
        catch (const Zelk::RuntimeError& error)
        {
            return error.get_message();
        }
        return L"<accepted>";
    }

    fs::path m_folder;
    Environment m_environment;
    Received m_received;
};

TEST_F(ExternalRequestsTest, LinksCarryOneIdInCNotation)
{
    const std::pair<std::wstring, int32_t> accepted[] = {
        {L"42", 42},
        {L"0x1F", 31},
        {L"010", 8},
        {L" 42", 42},
        {L"42abc", 42},
        {L"\t-7", -7},
        {L"+5", 5},
        {L"0", 0},
        {L"0x", 0},
        {L"2147483647", 2147483647},
        {L"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, id] : accepted)
    {
        EXPECT_TRUE(ExternalRequestsManager::dispatch_url(m_environment, L"parvane://open-" + text, true));
        EXPECT_EQ(m_received.last_ids, std::vector<int32_t>{id}) << Zelk::Strings::to_utf8(text);
    }
    // Other links, no number, and numbers beyond 32 bits are refused with the link in the message.
    for (const std::wstring url : {L"parvane://Open-42", L"parvane://open42", L"parvane://open-", L"parvane://open-abc",
                                   L"parvane://open-2147483648", L"parvane://open-4294967338", L"http://open-42"})
        EXPECT_EQ(message_of_url(url), L"Unexpected URL '" + url + L"'.");
    // However long the text after the number, it is ignored; a refused link stands whole in the message.
    EXPECT_TRUE(
        ExternalRequestsManager::dispatch_url(m_environment, L"parvane://open-42" + std::wstring(5000, L'x'), true));
    EXPECT_EQ(m_received.last_ids, std::vector<int32_t>{42});
    const std::wstring long_url = L"parvane://open-1" + std::wstring(5000, L'0');
    EXPECT_EQ(message_of_url(long_url), L"Unexpected URL '" + long_url + L"'.");
    EXPECT_EQ(m_received.log.size(), std::size(accepted) + 1);
}

TEST_F(ExternalRequestsTest, ArgumentsDispatchTheLinkThenDocumentsFiltersAndProjects)
{
    const std::wstring project = write("c.pvproj", "project");
    const std::wstring filter = write("b.pvxml", "<Filter/>");
    const std::wstring command =
        write("a.pvcmd", "<ParvaneCommands><OpenFilters><Filter family_id=\"5\"/><Filter family_id=\"-3\"/>"
                         "</OpenFilters></ParvaneCommands>");
    const std::wstring empty = write("e.pvxml", "");
    fs::create_directories(m_folder / "folder.pvxml");
    const std::vector<std::wstring> arguments = {L"parvane://open-1", L"x", L"parvane://open-2"};
    EXPECT_TRUE(
        ExternalRequestsManager::dispatch_arguments(m_environment, arguments, {project, filter, command, empty}));
    EXPECT_EQ(m_received.log,
              (std::vector<std::string>{"ids 2", "ids 5 -3", "filter b.pvxml", "filter e.pvxml", "project c.pvproj"}));
    EXPECT_TRUE(m_received.last_data.empty());

    // The extension is compared exactly: one in capital letters, a folder and a missing path are not handled.
    m_received.log.clear();
    const std::wstring capital = write("d.PVXML", "<Filter/>");
    const std::wstring mixed = write("f.PvProj", "project");
    EXPECT_FALSE(ExternalRequestsManager::dispatch_arguments(
        m_environment, {},
        {capital, mixed, (m_folder / "folder.pvxml").wstring(), (m_folder / "gone.pvxml").wstring()}));
    EXPECT_TRUE(m_received.log.empty());

    // A bad link stops everything before any file.
    EXPECT_THROW(ExternalRequestsManager::dispatch_arguments(m_environment, {L"parvane://close-1"}, {filter}),
                 Zelk::RuntimeError);
    EXPECT_TRUE(m_received.log.empty());

    // A filter file whose size does not fit in 32 bits is refused before it is read.
    const fs::path huge = m_folder / "huge.pvxml";
    std::ofstream(huge).close();
    fs::resize_file(huge, ExternalRequestsManager::FILTER_FILE_SIZE_LIMIT);
    try
    {
        ExternalRequestsManager::dispatch_arguments(m_environment, {}, {huge.wstring()});
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(), L"File is too long.");
    }
    // A file that cannot be read ends the dispatch where it is met: the groups and files after it are not handled,
    // what was sent before it stays delivered.
    const std::wstring command_first =
        write("first.pvcmd", "<ParvaneCommands><OpenFilters><Filter family_id=\"9\"/></OpenFilters></ParvaneCommands>");
    m_received.log.clear();
    EXPECT_THROW(ExternalRequestsManager::dispatch_arguments(m_environment, {},
                                                             {command_first, huge.wstring(), filter, project}),
                 Zelk::StateError);
    EXPECT_EQ(m_received.log, std::vector<std::string>{"ids 9"});

    // Below that size a filter file is read whole, also beyond the bound of the request channel.
    const fs::path large = m_folder / "large.pvxml";
    std::ofstream(large).close();
    fs::resize_file(large, ExternalRequestsManager::MAX_FILE_SIZE + 1);
    m_received.log.clear();
    EXPECT_TRUE(ExternalRequestsManager::dispatch_arguments(m_environment, {}, {large.wstring()}));
    EXPECT_EQ(m_received.log, std::vector<std::string>{"filter large.pvxml"});
    EXPECT_EQ(m_received.last_data.size(), ExternalRequestsManager::MAX_FILE_SIZE + 1);
    m_received.last_data = {};
}

// A command document that its reader refuses raises the reader's error to the caller and ends the dispatch there;
// the documents before it stay delivered, nothing after it is handled.
TEST_F(ExternalRequestsTest, ACommandDocumentThatCannotBeReadEndsTheDispatch)
{
    const std::wstring good =
        write("good.pvcmd", "<ParvaneCommands><OpenFilters><Filter family_id=\"7\"/></OpenFilters></ParvaneCommands>");
    const std::wstring filter = write("b.pvxml", "<Filter/>");
    // Random bytes after the root, a zero byte among them.
    const char after_root[] = "<ParvaneCommands><OpenFilters/></ParvaneCommands>\x01\xff<\x80\0z";
    const std::wstring refused[] = {
        write("schema.pvcmd", "<ParvaneCommands><Bogus/></ParvaneCommands>"),
        write("trailing.pvcmd", std::string(after_root, sizeof after_root - 1)),
        write("empty.pvcmd", ""),
    };
    for (const std::wstring& document : refused)
    {
        SCOPED_TRACE(fs::path(document).filename().string());
        m_received.log.clear();
        EXPECT_THROW(ExternalRequestsManager::dispatch_arguments(m_environment, {}, {good, document, filter}),
                     Zelk::Exception);
        EXPECT_EQ(m_received.log, std::vector<std::string>{"ids 7"});
    }
}

// A start document asks for family ids of the whole range that its reader takes: every signed 32-bit value down
// to -(2^31 - 1), zero and the largest among them; a value beyond it makes the document fail.
TEST_F(ExternalRequestsTest, StartDocumentsCarryIdsOfTheWholeRange)
{
    struct Case
    {
        const char* value;
        const char* received; // nothing when the document fails
    };
    const Case cases[] = {
        {"0", "ids 0"},   {"2147483647", "ids 2147483647"}, {"-2147483647", "ids -2147483647"},
        {"-1", "ids -1"}, {"2147483648", nullptr},          {"-2147483648", nullptr},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.value);
        m_received.log.clear();
        const std::wstring document =
            write("start.pvcmd", std::string("<ParvaneCommands><OpenFilters><Filter family_id=\"") + row.value +
                                     "\"/></OpenFilters></ParvaneCommands>");
        if (row.received != nullptr)
        {
            EXPECT_TRUE(ExternalRequestsManager::dispatch_arguments(m_environment, {}, {document}));
            EXPECT_EQ(m_received.log, std::vector<std::string>{row.received});
        }
        else
        {
            EXPECT_THROW(ExternalRequestsManager::dispatch_arguments(m_environment, {}, {document}), Zelk::Exception);
            EXPECT_TRUE(m_received.log.empty());
        }
    }
}

TEST_F(ExternalRequestsTest, CommandDocuments)
{
    const auto dispatch = [&](const std::string& text, bool send) {
        Zelk::IO::MemoryStream stream;
        Zelk::IO::StreamCloser closer(stream);
        stream.write(text.size(), text.data());
        stream.seek(0, 0);
        ExternalRequestsManager::dispatch_command_document(m_environment, stream, send);
        closer.close();
    };
    dispatch("<ParvaneCommands><OpenFilters/></ParvaneCommands>", true);
    EXPECT_EQ(m_received.log, std::vector<std::string>{"ids"});

    // Undeclared elements and broken XML raise the reader's error; no list raises the not-found error.
    EXPECT_THROW(dispatch("<ParvaneCommands><OpenFilters><Other/></OpenFilters></ParvaneCommands>", true),
                 Zelk::Exception);
    EXPECT_THROW(dispatch("<ParvaneCommands><OpenFilters>", true), Zelk::Exception);
    EXPECT_THROW(dispatch("", true), Zelk::Exception);
    try
    {
        dispatch("<ParvaneCommands/>", true);
        ADD_FAILURE();
    }
    catch (const Zelk::Exception& error)
    {
        EXPECT_EQ(error.get_message(), L"Item 'OpenFilters' not found in item 'ParvaneCommands'.");
    }
    EXPECT_THROW(dispatch("<ParvaneCommands><OpenFilters><Filter/></OpenFilters></ParvaneCommands>", true),
                 Zelk::Exception);

    // Every id of the list arrives, in document order.
    std::string many = "<ParvaneCommands><OpenFilters>";
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 2000; ++i)
    {
        many += "<Filter family_id=\"" + std::to_string(i) + "\"/>";
        expected.push_back(i);
    }
    dispatch(many + "</OpenFilters></ParvaneCommands>", true);
    EXPECT_EQ(m_received.last_ids, expected);

    // Posted requests arrive when the environment runs.
    m_received.log.clear();
    m_received.stop_on_event = true;
    dispatch("<ParvaneCommands><OpenFilters><Filter family_id=\"9\"/></OpenFilters></ParvaneCommands>", false);
    EXPECT_TRUE(m_received.log.empty());
    m_environment.run();
    EXPECT_EQ(m_received.log, std::vector<std::string>{"ids 9"});
}

TEST_F(ExternalRequestsTest, PendingListsKeepTheFirstOfEachRequest)
{
    ExternalRequestsManager manager(m_environment);
    Zelk::ReleaseGuard guard(manager);
    manager.add_family_ids({12, 7, 12});
    EXPECT_EQ(std::vector<std::int32_t>(manager.family_ids_begin(), manager.family_ids_end()),
              (std::vector<int32_t>{12, 7}));
    manager.add_family_ids({7, 30});
    EXPECT_EQ(std::vector<std::int32_t>(manager.family_ids_begin(), manager.family_ids_end()),
              (std::vector<int32_t>{12, 7, 30}));
    manager.add_filter_load(ExternalFilterLoadEvent(L"/a/f.pvxml", {1}));
    manager.add_filter_load(ExternalFilterLoadEvent(L"/a/f.pvxml", {2, 2}));
    manager.add_filter_load(ExternalFilterLoadEvent(L"/a/F.pvxml", {3}));
    ASSERT_EQ(static_cast<std::size_t>(manager.filter_loads_end() - manager.filter_loads_begin()), 2u);
    EXPECT_EQ(manager.filter_loads_begin()[0]->data, std::vector<uint8_t>{1});
    manager.add_project(ExternalProjectLoadEvent(L"/p.pvproj"));
    manager.add_project(ExternalProjectLoadEvent(L"/p.pvproj"));
    EXPECT_EQ(static_cast<std::size_t>(manager.projects_end() - manager.projects_begin()), 1u);
    manager.clear_filter_loads();
    EXPECT_TRUE(manager.filter_loads_begin() == manager.filter_loads_end());
    EXPECT_EQ(static_cast<std::size_t>(manager.family_ids_end() - manager.family_ids_begin()), 3u);
    EXPECT_EQ(static_cast<std::size_t>(manager.projects_end() - manager.projects_begin()), 1u);
    manager.release();
}

} // namespace
