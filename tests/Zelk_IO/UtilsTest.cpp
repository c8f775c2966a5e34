/*
 * Tests the path, file and folder functions of Zelk::IO against a real file system. A test usually
 * takes a TempFolder, prepares nodes in it with the standard library or plain system calls, runs
 * the function under test and checks the outcome by another route. The folder hands out its paths
 * in two forms, native() as bytes for the system and path() as wide text for the tested functions.
 * Changes to the current folder and the environment sit in guard objects, while user ids and size
 * limits are changed in child processes, so that later tests start from the same state.
 */
#include "IOTestSupport.h"

#include "Zelk_IO/Utils.h"

#include "support/OrdinaryUser.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

using namespace Zelk::IO;
using IOTest::message_of;
using IOTest::TempFolder;

namespace
{

// The set makes a comparison independent of the order in which a folder is listed. It also merges
// equal names, so a test that must notice a duplicate has to check the size of the list itself.
std::set<std::wstring> names_of(const NodeInfoList& list)
{
    std::set<std::wstring> names;
    for (const NodeInfo& node : list)
        names.insert(node.name);
    return names;
}

// Switches the current folder for one test.
class CurrentFolder
{
public:
    // The old folder is read in the initializer list, before the body moves away from it; read
    // later, it would already be the new one.
    explicit CurrentFolder(const std::string& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// Sets an environment variable for one test.
class ScopedVariable
{
public:
    // The tests use this in an inner block, so the old value is back before the next block sets
    // the same variable.
    ScopedVariable(const char* name, const std::string& value) : m_name(name)
    {
        // The pointer from getenv leads into the environment and may go stale with the next
        // setenv, so the text is copied into m_old before the variable is changed.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that was unset is removed again; setting it to an empty text instead would
        // leave it present, which is a different state for getenv.
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    // Tells an unset variable from one set to an empty text, since m_old is empty in both cases.
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(PathText, CombineSplitAndExtension)
{
    // An empty part yields the other one, a name that is absolute replaces the folder, and a
    // separator is added just where the folder lacks one: "/x" and "/x/" with "a" both give
    // "/x/a".
    const struct
    {
        std::wstring folder, name, expected;
    } combines[] = {
        {L"", L"a", L"a"}, {L"/x", L"", L"/x"}, {L"/x", L"/y", L"/y"}, {L"/x/", L"a", L"/x/a"}, {L"/x", L"a", L"/x/a"},
    };
    for (const auto& c : combines)
        EXPECT_EQ(combine_path(c.folder, c.name), c.expected);

    // The path is normalized before it is split: in "/a/./c/../b" the "." goes and "c/.." cancels
    // out, leaving "/a/b", split into "/a/" and "b". The folder part keeps its trailing separator,
    // separators at the end of the path are dropped, and the root has an empty name.
    const struct
    {
        std::wstring path, folder, name;
    } splits[] = {
        {L"/a/b/", L"/a/", L"b"},       {L"b", L"", L"b"},       {L"a/b", L"a/", L"b"}, {L"/", L"/", L""},
        {L"/a/./c/../b", L"/a/", L"b"}, {L"a/b//", L"a/", L"b"},
    };
    for (const auto& s : splits)
    {
        std::wstring folder, name;
        split_path(s.path, folder, name);
        EXPECT_EQ(folder, s.folder) << IOTest::narrow(s.path);
        EXPECT_EQ(name, s.name) << IOTest::narrow(s.path);
    }

    // The split is at the last dot of the whole text, with the dot in neither part. Separators are
    // not looked at, so "dir.d/file" gives the extension "d/file"; a caller with a path has to
    // take the file name first.
    const struct
    {
        std::wstring name, base, extension;
    } extensions[] = {
        {L"a.tar.gz", L"a.tar", L"gz"},
        {L"plain", L"plain", L""},
        {L".hidden", L"", L"hidden"},
        {L"dir.d/file", L"dir", L"d/file"},
    };
    for (const auto& e : extensions)
    {
        std::wstring base, extension;
        split_extension(e.name, base, extension);
        EXPECT_EQ(base, e.base);
        EXPECT_EQ(extension, e.extension);
    }

    // A backslash separates names here as a slash does, so "b" is not part of the result.
    EXPECT_EQ(get_file_name(L"/a/b\\c.txt"), L"c.txt");
    EXPECT_EQ(get_file_name(L"name"), L"name");
    EXPECT_EQ(to_forward_slashes(L"a\\b\\c"), L"a/b/c");
    std::wstring folder = L"/x";
    ensure_trailing_separator(folder);
    // The second call must change nothing: a separator is added when there is none at the end, not
    // on each call.
    ensure_trailing_separator(folder);
    EXPECT_EQ(folder, L"/x/");
    EXPECT_TRUE(is_absolute_path(L"/x"));
    EXPECT_FALSE(is_absolute_path(L"x"));
    EXPECT_FALSE(is_absolute_path(L""));
    EXPECT_EQ(get_path_separator(), L"/");
}

TEST(PathText, AbsolutePath)
{
    TempFolder folder;
    // The system reports the current folder with links resolved. The expected values are built
    // from the canonical name, or the comparison would fail where the temporary folder is reached
    // through a link.
    const std::string real = std::filesystem::canonical(folder.native()).string();
    // Declared after the TempFolder and so destroyed before it: the process has left the folder by
    // the time the folder object goes.
    CurrentFolder current(real);
    const std::wstring w = Zelk::Strings::from_utf8(real);
    // No "a" was made in this folder, so "a/.." has to be folded as text and not looked up on
    // disk.
    EXPECT_EQ(get_absolute_path(L"a/../b"), w + L"/b");
    EXPECT_EQ(get_absolute_path(L""), w);
    // The root is its own parent, so a ".." too many stays at the root.
    EXPECT_EQ(get_absolute_path(L"/.."), L"/");
    EXPECT_EQ(get_absolute_path(L"/a/./b//c"), L"/a/b/c");
    {
        // The checks hold for whichever home folder is used: the result is absolute, ends in "x"
        // and has no tilde left.
        ScopedVariable home("HOME", "/nonexistent-home-for-test");
        const std::wstring expanded = get_absolute_path(L"~/x");
        EXPECT_TRUE(is_absolute_path(expanded));
        EXPECT_EQ(get_file_name(expanded), L"x");
        EXPECT_EQ(expanded.find(L'~'), std::wstring::npos);
    }
    // Non-ASCII names pass through the UTF-8 form unchanged.
    EXPECT_EQ(get_absolute_path(L"/t\u00e9st/\u0444"), L"/t\u00e9st/\u0444");
}

TEST(FileSystem, NodeQueriesAndDeletion)
{
    TempFolder folder;
    IOTest::write_text(folder.native("f.txt"), "x");
    NodeInfo info;
    ASSERT_TRUE(get_node_info(folder.path(L"f.txt"), info));
    EXPECT_EQ(info.name, L"f.txt");
    EXPECT_EQ(info.type, NodeInfo::type_file);
    EXPECT_GT(info.time, 116444736000000000ull);
    EXPECT_TRUE(file_exists(folder.path(L"f.txt")));
    EXPECT_FALSE(directory_exists(folder.path(L"f.txt")));
    EXPECT_TRUE(directory_exists(folder.path()));
    // A file used as a folder counts as a node that does not exist, so the query answers false and
    // does not throw.
    EXPECT_FALSE(get_node_info(folder.path(L"f.txt/below"), info)); // ENOTDIR: nothing there
    // A name of 5000 characters is beyond what common file systems accept. That system error, too,
    // is answered with false.
    EXPECT_FALSE(get_node_info(folder.path(std::wstring(5000, L'n')), info));
    // The info was filled before the two failed queries above, so this comparison also relies on a
    // failed query leaving the time in it as it was.
    EXPECT_EQ(get_file_time(folder.path(L"f.txt")), info.time);
    // The time queries insist on the kind of node: an existing folder is no file for
    // get_file_time, and an existing file is no folder for get_directory_time.
    EXPECT_EQ(message_of<FileNotFound>([&] { get_file_time(folder.path()); }),
              L"File not found (file '" + folder.path() + L"').");
    EXPECT_EQ(message_of<DirectoryNotFound>([&] { get_directory_time(folder.path(L"f.txt")); }),
              L"Directory not found (directory '" + folder.path(L"f.txt") + L"').");
    EXPECT_GT(get_directory_time(folder.path()), 0u);

    EXPECT_TRUE(delete_file(folder.path(L"f.txt"), false));
    // The second argument decides what a missing file means: with true the call returns false, and
    // without the argument, as in the next check, it throws.
    EXPECT_FALSE(delete_file(folder.path(L"f.txt"), true));
    // Searching backwards from position 0 can match only at the start, so this compares a prefix.
    // The rest of the message may then vary; error code 2 is ENOENT.
    EXPECT_EQ(message_of<Zelk::SystemCallError>([&] {
                  delete_file(folder.path(L"f.txt"));
              }).rfind(L"::unlink(path '" + folder.path(L"f.txt") + L"') failed with error code 2", 0),
              0u);

    EXPECT_GT(get_free_space(folder.path()), 0u);
    EXPECT_THROW(get_free_space(folder.path(L"missing")), Zelk::SystemCallError);

    make_directory(folder.path(L"d"));
    // Unlike create_directories, make_directory takes an existing folder as an error.
    EXPECT_THROW(make_directory(folder.path(L"d")), Zelk::SystemCallError);
    rename(folder.path(L"d"), folder.path(L"e"));
    EXPECT_TRUE(directory_exists(folder.path(L"e")));
    // The source was renamed away above, so the call fails, and the message has to name both
    // paths.
    EXPECT_EQ(message_of<Zelk::SystemCallError>([&] {
                  rename(folder.path(L"d"), folder.path(L"f"));
              }).rfind(L"::rename(source '" + folder.path(L"d") + L"', target '" + folder.path(L"f") + L"') failed", 0),
              0u);
    remove_directory(folder.path(L"e"));
    EXPECT_THROW(remove_directory(folder.path(L"e")), Zelk::SystemCallError);
}

// Several writers creating one folder chain at once all succeed; a file in the way still fails.
TEST(FileSystem, CreateDirectoriesRacesWithOtherCreators)
{
    TempFolder folder;
    for (int round = 0; round < 40; ++round)
    {
        // A new name for each round means that all four folders of the chain are missing when the
        // threads start, so they compete at each level.
        const std::wstring path = folder.path(L"r" + std::to_wstring(round) + L"/a/b/c");
        // Eight threads may count at the same moment, which a plain int would not allow.
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                // An exception that leaves a thread's function ends the whole process, so it is
                // caught here and counted for the main thread to check.
                try
                {
                    create_directories(path);
                }
                catch (const Zelk::SystemCallError&)
                {
                    ++failures;
                }
            });
        // The threads use path and failures by reference, so they must have ended before the count
        // is read and before the round's variables go.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0) << round;
        EXPECT_TRUE(directory_exists(path));
    }
    IOTest::write_text(folder.native("file"), "1");
    // An existing node is accepted only if it is a folder: "file" is a regular file, so nothing
    // can be created below it.
    EXPECT_THROW(create_directories(folder.path(L"file/sub")), Zelk::SystemCallError);
}

TEST(FileSystem, NodeListMasksFiltersAndErrors)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.native("sub"));
    IOTest::write_text(folder.native("a.txt"), "1");
    IOTest::write_text(folder.native("b.png"), "2");
    IOTest::write_text(folder.native(".hidden"), "3");

    // One list serves all the calls below. Each call has to replace what the previous one left, or
    // the exact comparisons would find old names.
    NodeInfoList list;
    get_node_list(folder.path(), L"*", filter_all, list);
    // The mask "*" passes over names that begin with a dot, as in a shell; the mask ".*" further
    // down finds them.
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"a.txt", L"b.png", L"sub"}));
    get_node_list(folder.path(), L"*", filter_directories, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].type, NodeInfo::type_directory);
    get_node_list(folder.path(), L"*.txt", filter_files, list);
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"a.txt"}));
    get_node_list(folder.path(), L".*", filter_files, list);
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L".hidden"}));
    get_node_list(folder.path(), L"*", 0, list);
    EXPECT_TRUE(list.empty());
    // A missing folder gives an empty list here, whereas list_directory_entries throws for one.
    get_node_list(folder.path(L"missing"), L"*", filter_all, list);
    EXPECT_TRUE(list.empty());

    // Invalid arguments are reported by an ArgumentError and are not treated like a folder with
    // nothing in it.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { get_node_list(folder.path(), L"*", 4, list); }),
              L"Invalid node list filter types 4 (path '" + folder.path() + L"', mask '*').");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { get_node_list(L"", L"*", 3, list); }), L"Empty node list path.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { get_node_list(folder.path(), L"", 3, list); }),
              L"Empty node list mask (path '" + folder.path() + L"').");
}

// Glob characters in the folder's own name match only themselves.
TEST(FileSystem, NodeListOfFolderWithWildcardCharacters)
{
    TempFolder folder;
    for (const char* name : {"[x]", "a*b", "q?"})
    {
        const std::string sub = folder.native(name);
        std::filesystem::create_directories(sub);
        IOTest::write_text(sub + "/inside.txt", "1");
    }
    std::filesystem::create_directories(folder.native("x")); // what "[x]" would match unescaped
    std::filesystem::create_directories(folder.native("aXb"));
    for (const wchar_t* name : {L"[x]", L"a*b", L"q?"})
    {
        NodeInfoList list;
        // Taken as a pattern, "[x]" is a set with the one letter x, so the listing would go to the
        // empty folder "x" and miss inside.txt. The mask, in contrast, must keep its wildcard
        // meaning.
        get_node_list(folder.path(name), L"*", filter_all, list);
        EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"inside.txt"})) << IOTest::narrow(name);
    }
}

TEST(FileSystem, ListingsSkipLinksToNothingAndOtherTypes)
{
    TempFolder folder;
    IOTest::write_text(folder.native("file"), "1");
    std::filesystem::create_directories(folder.native("dir"));
    // The target "nothing" is never created, so this link leads nowhere.
    std::filesystem::create_symlink(folder.native("nothing"), folder.native("dangling"));
    std::filesystem::create_symlink(folder.native("dir"), folder.native("dirlink"));
    IOTest::write_text(folder.native(".dot"), "1");

    NodeInfoList list;
    get_node_list(folder.path(), L"*", filter_all, list);
    // Neither listing follows links: a link to a folder or a file leads out of the folder.
    std::filesystem::create_symlink(folder.native("file"), folder.native("filelink"));
    get_node_list(folder.path(), L"*", filter_all, list);
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"file", L"dir"}));
    // The mask fits "dirlink" and "filelink" by name; they are missing from the result because
    // they are links.
    get_node_list(folder.path(), L"*link", filter_all, list);
    EXPECT_TRUE(list.empty());

    // This listing takes no mask and includes names with a leading dot. It leaves the time at 0,
    // so a caller that needs the time has to get it by another call.
    list_directory_entries(folder.path(), filter_all, list);
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"file", L"dir", L".dot"}));
    for (const NodeInfo& node : list)
        EXPECT_EQ(node.time, 0u);
    list_directory_entries(folder.path(), filter_files, list);
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"file", L".dot"}));
    const std::wstring missing = folder.path(L"missing");
    EXPECT_EQ(message_of<Zelk::OSCallError>([&] {
                  list_directory_entries(missing, filter_all, list);
              }).rfind(L"::opendir:Cannot open specified directory " + missing + L". failed with error code 2", 0),
              0u);
}

// File names are bytes: names that are not UTF-8 list, open, rename and delete like any other, and a '/'
// after an invalid byte stays a separator.
TEST(FileSystem, NamesThatAreNotUtf8ListOpenRenameAndDelete)
{
    TempFolder folder;
    // The names break UTF-8 in different ways: a lead byte followed by a plain letter, a sequence
    // cut off by the end of the name, bytes that UTF-8 does not use, and the encoded form of a
    // surrogate.
    const std::vector<std::string> names = {"\xE9t\xE9.pvxml", "a\xC3", "\xFF\xFE", "\xED\xA0\x80x"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(::testing::PrintToString(name));
        IOTest::write_text(folder.native(name), "content");
        NodeInfoList listed;
        list_directory_entries(folder.path(), filter_files, listed);
        // Stops the test if the name was not listed, since the next lines read the first element.
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(to_native_path(listed[0].name), name);
        const std::wstring path = combine_path(folder.path(), listed[0].name);
        EXPECT_TRUE(file_exists(path));
        NodeInfoList matched;
        get_node_list(folder.path(), L"*", filter_files, matched);
        ASSERT_EQ(matched.size(), 1u);
        EXPECT_EQ(matched[0].name, listed[0].name);
        // The wide form can be cut and joined like other text: the path and the suffix are
        // converted separately, and the joined text must still turn back into the bytes of both,
        // as the read below confirms.
        const std::wstring renamed = path + L"-" + from_native_path("\xE9");
        rename(path, renamed);
        EXPECT_EQ(IOTest::read_text(folder.native(name + "-\xE9")), "content");
        EXPECT_TRUE(delete_file(renamed));
        // The folder has to be empty again, because the next round expects to find exactly one
        // file.
        EXPECT_TRUE(is_directory_empty(folder.path()));
    }
    // A folder whose name is not UTF-8 keeps its separator.
    ::mkdir(folder.native("\xC3").c_str(), 0700);
    IOTest::write_text(folder.native("\xC3/inner"), "x");
    // The byte C3 opens a two-byte sequence. A decoder that took the following byte without
    // checking it would swallow the '/' and turn folder and file into one name.
    EXPECT_TRUE(file_exists(folder.path() + L"/" + from_native_path("\xC3") + L"/inner"));
    EXPECT_EQ(to_native_path(from_native_path(folder.native("\xC3/inner"))), folder.native("\xC3/inner"));
}

TEST(FileSystem, TreeOperations)
{
    TempFolder folder;
    const std::string source = folder.native("src");
    std::filesystem::create_directories(source + "/inner/deep");
    IOTest::write_text(source + "/one.txt", "one");
    IOTest::write_text(source + "/inner/two.txt", "two");
    IOTest::write_text(source + "/inner/deep/three.bin", std::string(10000, 'z'));
    IOTest::write_text(source + "/.skip", "hidden");

    int calls = 0;
    // The lambda captures nothing, so it can be passed as a plain callback; the counter reaches it
    // through the untyped argument, which must therefore point to an int.
    auto count = [](void* argument) { ++*static_cast<int*>(argument); };
    copy_directory(folder.path(L"src"), folder.path(L"copy/of/src"), count, &calls);
    // The files are one.txt, two.txt and three.bin, the folders src, inner and deep. The hidden
    // .skip is neither copied nor counted.
    EXPECT_EQ(calls, 3 + 3); // one per file, one per folder
    EXPECT_EQ(IOTest::read_text(folder.native("copy/of/src/inner/deep/three.bin")), std::string(10000, 'z'));
    EXPECT_FALSE(std::filesystem::exists(folder.native("copy/of/src/.skip")));

    // The six are the three visible files and the three folders, with src itself among them.
    EXPECT_EQ(count_nodes(folder.path(L"src"), false), 6u);
    EXPECT_EQ(count_nodes(folder.path(L"src"), true), 3u);
    EXPECT_EQ(count_nodes(folder.path(L"missing"), false), 0u);
    // The count goes into subfolders: one.txt lies in src, two.txt in inner.
    EXPECT_EQ(count_files(folder.path(L"src"), L"*.txt"), 2u);
    EXPECT_EQ(count_files(folder.path(L"missing"), L"*"), 0u);

    EXPECT_TRUE(directories_equal(folder.path(L"src"), folder.path(L"copy/of/src")));
    IOTest::write_text(folder.native("copy/of/src/extra"), "only in the copy");
    // What exists only in the second folder makes no difference, so the order of the arguments
    // matters.
    EXPECT_TRUE(directories_equal(folder.path(L"src"), folder.path(L"copy/of/src")));
    // The new text is as long as the old one, so only a comparison of the contents can tell the
    // files apart.
    IOTest::write_text(folder.native("copy/of/src/inner/two.txt"), "TWO");
    EXPECT_FALSE(directories_equal(folder.path(L"src"), folder.path(L"copy/of/src")));
    EXPECT_FALSE(directories_equal(folder.path(L"src"), folder.path(L"missing")));

    EXPECT_TRUE(files_equal(folder.path(L"src/one.txt"), folder.path(L"copy/of/src/one.txt")));
    EXPECT_FALSE(files_equal(folder.path(L"src/one.txt"), folder.path(L"src/inner/two.txt")));
    EXPECT_FALSE(files_equal(folder.path(L"src/one.txt"), folder.path(L"missing")));
    // Even the same path on both sides is not equal when it names a folder: the function compares
    // files.
    EXPECT_FALSE(files_equal(folder.path(L"src"), folder.path(L"src")));

    // The folder itself stays and loses its contents, here the chain "of/src" with all that is in
    // it.
    clear_directory(folder.path(L"copy"));
    EXPECT_TRUE(directory_exists(folder.path(L"copy")));
    EXPECT_TRUE(is_directory_empty(folder.path(L"copy")));

    int deletions = 0;
    delete_directory(folder.path(L"src"), count, &deletions);
    EXPECT_FALSE(std::filesystem::exists(source));
    // Deletion makes seven calls where the copy made six, because the hidden file has to go before
    // its folder can.
    EXPECT_EQ(deletions, 4 + 3);           // hidden file included
    delete_directory(folder.path(L"src")); // nothing there: nothing happens
}

TEST(FileSystem, HiddenFilesInDeletion)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.native("d"));
    IOTest::write_text(folder.native("d/.only"), "x");
    // Empty means without visible entries, and a missing folder counts as empty too. A true result
    // therefore does not promise that the folder could be removed by a plain rmdir.
    EXPECT_TRUE(is_directory_empty(folder.path(L"d")));
    EXPECT_TRUE(is_directory_empty(folder.path(L"missing")));
    delete_directory(folder.path(L"d"));
    EXPECT_FALSE(std::filesystem::exists(folder.native("d")));
}

// Links and other nodes in a deleted tree are not entered and stay, whatever they lead to, so the folder that
// holds one cannot be removed: the deletion stops there naming that folder. A link named as the folder is
// removed itself, not entered.
TEST(FileSystem, DeletionLeavesLinksAndWhatTheyLeadTo)
{
    TempFolder folder;
    namespace fs = std::filesystem;
    fs::create_directories(folder.native("keep/inner"));
    IOTest::write_text(folder.native("keep/precious"), "x");
    IOTest::write_text(folder.native("keep/inner/deep"), "y");
    fs::create_directories(folder.native("e/sub"));
    fs::create_directories(folder.native("e/plain/deeper"));
    IOTest::write_text(folder.native("e/plain/deeper/own.txt"), "own");
    fs::create_directory_symlink(folder.native("keep"), folder.native("e/sub/folder link"));
    fs::create_symlink(folder.native("keep/precious"), folder.native("e/sub/file link"));
    fs::create_symlink(folder.native("gone"), folder.native("e/sub/dangling"));
    // This link leads back to the folder being deleted; following it would go round through
    // e/sub/up/sub/up without an end.
    fs::create_directory_symlink(folder.native("e"), folder.native("e/sub/up"));
    ASSERT_EQ(::mkfifo(folder.native("e/sub/pipe").c_str(), 0600), 0);
    const std::wstring message = message_of<Zelk::SystemCallError>([&] { delete_directory(folder.path(L"e")); });
    // Folders are removed after their contents, so the first rmdir to fail is the one for e/sub,
    // which still holds the links and the pipe. The message names that folder and not the "e" that
    // was asked for.
    EXPECT_NE(message.find(L"::rmdir(path '" + folder.path(L"e/sub") + L"')"), std::wstring::npos)
        << Zelk::Strings::to_utf8(message);
    // The status of the link itself is asked for, because a plain exists() follows links and would
    // report the dangling one as missing.
    for (const char* node : {"e/sub/folder link", "e/sub/file link", "e/sub/dangling", "e/sub/up", "e/sub/pipe"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder.native(node)))) << node;
    EXPECT_EQ(IOTest::read_text(folder.native("keep/precious")), "x");
    EXPECT_EQ(IOTest::read_text(folder.native("keep/inner/deep")), "y");

    fs::create_directories(folder.native("c/sub"));
    fs::create_directory_symlink(folder.native("keep"), folder.native("c/sub/link"));
    // Clearing keeps to the same rule as deleting: the link in c/sub stays, so c/sub cannot be
    // removed and the call throws.
    EXPECT_THROW(clear_directory(folder.path(L"c")), Zelk::SystemCallError);
    EXPECT_TRUE(fs::is_directory(folder.native("c")));
    EXPECT_TRUE(fs::is_symlink(folder.native("c/sub/link")));
    EXPECT_EQ(IOTest::read_text(folder.native("keep/inner/deep")), "y");

    fs::create_directory_symlink(folder.native("keep"), folder.native("alias"));
    int removed = 0;
    delete_directory(
        folder.path(L"alias"), [](void* count) { ++*static_cast<int*>(count); }, &removed);
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.native("alias"))));
    // The one call is for the link. Entering it would have counted the files and folders of "keep"
    // as well.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(IOTest::read_text(folder.native("keep/precious")), "x");
    EXPECT_EQ(IOTest::read_text(folder.native("keep/inner/deep")), "y");
}

// A deletion stops at the first node this user cannot remove, names it, and leaves that node and what the
// deletion had not reached yet. Run as an ordinary user: when the test runs as root, the deletion runs in a
// child process as the user "nobody".
TEST(FileSystem, ADeletionThatCannotRemoveAnEntryStopsThereNamingIt)
{
    namespace fs = std::filesystem;
    // The folder in "locked" loses its write permission, "named" is the path the message must
    // contain, and "stays" is the node that must survive; "what" describes the case when a check
    // fails.
    struct Case
    {
        const char* what;
        const char* locked;
        const char* named;
        const char* stays;
    };
    // Removing an entry takes write permission on the folder that holds it, not on the entry. With
    // "locked" read-only its c.txt cannot go; with "p" read-only the contents of p/d can go, but
    // p/d itself cannot.
    const Case cases[] = {
        {"a folder inside that cannot be emptied", "p/d/sub/locked", "p/d/sub/locked/c.txt", "p/d/sub/locked/c.txt"},
        {"the folder itself cannot leave its folder", "p", "p/d", "p/d"},
    };
    for (const Case& test : cases)
    {
        TempFolder folder;
        const std::vector<std::string> files = {"p/d/a.txt", "p/d/b.txt", "p/d/sub/b.txt", "p/d/sub/locked/c.txt",
                                                "p/d/z/y.txt"};
        fs::create_directories(folder.native("p/d/sub/locked"));
        fs::create_directories(folder.native("p/d/z"));
        for (const std::string& file : files)
            IOTest::write_text(folder.native(file), file);
        // Permission bits do not hold root back, so the tree is given to an ordinary user, for
        // whom they count. This comes after the files are written, so that the hand-over covers
        // them.
        ParvaneTest::hand_to_ordinary_user(folder.native());
        fs::permissions(folder.native(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(folder.native(test.locked), fs::perms::owner_read | fs::perms::owner_exec);

        // The message comes back from the helper as bytes, hence the conversion to UTF-8 inside
        // and back to wide text outside.
        const std::wstring message = Zelk::Strings::from_utf8(ParvaneTest::run_as_ordinary_user([&] {
            return Zelk::Strings::to_utf8(
                message_of<Zelk::SystemCallError>([&] { delete_directory(folder.path(L"p/d")); }));
        }));
        // The closing quote belongs to the searched text: without it "p/d" would also be found at
        // the start of a longer path such as "p/d/sub/b.txt".
        EXPECT_NE(message.find(Zelk::Strings::from_utf8(folder.native(test.named) + "'")), std::wstring::npos)
            << test.what << ": " << Zelk::Strings::to_utf8(message);
        EXPECT_TRUE(fs::exists(folder.native(test.stays))) << test.what;
        EXPECT_TRUE(fs::is_directory(folder.native("p/d"))) << test.what;
        // An ordinary user could not remove the entries of the locked folder, so its write
        // permission is given back before the TempFolder goes out of scope.
        fs::permissions(folder.native(test.locked), fs::perms::owner_all);
    }
}

TEST(FileSystem, InsideAFolderWithoutLinks)
{
    TempFolder folder;
    TempFolder outside;
    std::filesystem::create_directories(folder.native("root/inner"));
    IOTest::write_text(folder.native("root/inner/file"), "x");
    IOTest::write_text(outside.native("file"), "x");
    std::filesystem::create_directory_symlink(outside.native(), folder.native("root/away"));
    // This link stays within the root, yet a path through it is refused below: what counts is that
    // a link is passed, not where it ends.
    std::filesystem::create_directory_symlink(folder.native("root"), folder.native("root/inner/up"));
    std::filesystem::create_symlink(outside.native("file"), folder.native("root/link"));
    // A root that is itself a link is where it leads.
    std::filesystem::create_directory_symlink(folder.native("root"), folder.native("alias"));
    const std::wstring root = folder.path(L"root");
    struct Case
    {
        std::wstring path;
        std::wstring root;
        bool inside;
    };
    // A last part that does not exist is accepted, and ".." is resolved before the decision, so
    // "root/../root/inner/file" is inside and "root/../outside" is not. Links below the root are
    // refused both in the middle and at the end of a path. An empty root contains nothing.
    const Case cases[] = {
        {root + L"/inner/file", root, true},
        {root + L"/inner", root, true},
        {root, root, true},
        {root + L"/inner/missing", root, true},
        {root + L"/away/file", root, false},
        {root + L"/inner/up/inner/file", root, false},
        {root + L"/link", root, false},
        {root + L"/../root/inner/file", root, true},
        {root + L"/../outside", root, false},
        {outside.path(L"file"), root, false},
        {folder.path(L"alias/inner/file"), folder.path(L"alias"), true},
        {folder.path(L"alias/away/file"), folder.path(L"alias"), false},
        {root + L"/inner/file", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_inside_without_links(c.path, c.root), c.inside) << IOTest::narrow(c.path);
}

TEST(FileSystem, CreateDirectories)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.native("a"));
    create_directories(folder.path(L"a/b/c"));
    EXPECT_TRUE(directory_exists(folder.path(L"a/b/c")));
    // A chain that is already complete is no error, so callers need not check for it first.
    create_directories(folder.path(L"a/b/c"));
    IOTest::write_text(folder.native("file"), "x");
    EXPECT_THROW(create_directories(folder.path(L"file/sub")), Zelk::SystemCallError);
}

TEST(FileSystem, CopyFileReplacesTargetWithPrivateCopy)
{
    TempFolder folder;
    IOTest::write_text(folder.native("src"), std::string(9000, 'q'));
    ::chmod(folder.native("src").c_str(), 0644);
    // The old target is longer than the source, 20000 bytes against 9000, so a copy that wrote
    // over it without replacing it would leave a tail of the old text.
    IOTest::write_text(folder.native("dst"), std::string(20000, 'w'));
    copy_file(folder.path(L"src"), folder.path(L"dst"));
    EXPECT_EQ(IOTest::read_text(folder.native("dst")), std::string(9000, 'q'));
    EXPECT_THROW(copy_file(folder.path(L"missing"), folder.path(L"dst2")), FileNotFound);
    // A missing source must be noticed before anything appears under the target's name.
    EXPECT_FALSE(std::filesystem::exists(folder.native("dst2")));
    copy_file(folder.path(L"src"), folder.path(L"dst3"));
    struct stat status;
    ASSERT_EQ(::stat(folder.native("dst3").c_str(), &status), 0);
    // The source was set to 0644, but the copy is readable and writable by its owner alone: the
    // mode is not taken over from the source.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// A copy that fails part-way (here the file-size limit stops its writes) leaves the target as it was, not cut
// short: the copy is written beside it and put in its place only when whole.
TEST(FileSystem, ACopyThatFailsPartWayLeavesTheTargetAsItWas)
{
    TempFolder folder;
    IOTest::write_text(folder.native("src"), std::string(20000, 'n'));
    IOTest::write_text(folder.native("dst"), "old content");
    // The limit is set in a child process because an ordinary process cannot raise a lowered hard
    // limit again, and the later tests would inherit it.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // The source has 20000 bytes, so writing stops at 8192 with part of the copy done. The
        // signal for exceeding the limit is ignored above; by default it would end the child
        // before the failed write could be reported.
        const struct rlimit limit = {8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A failed check in the child would not reach the parent's test result, so the outcome
        // travels in the exit status: 0 when the copy failed as expected.
        bool failed = false;
        try
        {
            copy_file(folder.path(L"src"), folder.path(L"dst"));
        }
        catch (const Zelk::Exception&)
        {
            failed = true;
        }
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy did not fail";
    EXPECT_EQ(IOTest::read_text(folder.native("dst")), "old content");
    NodeInfoList left;
    list_directory_entries(folder.path(), filter_all, left);
    // The two entries are src and dst.
    EXPECT_EQ(left.size(), 2u) << "the partial copy stayed beside its target";
}

TEST(FileSystem, UniqueNames)
{
    TempFolder folder;
    const std::wstring stem = folder.path(L"name");
    // A name that is free is returned without a number, and nothing is created under it.
    EXPECT_EQ(make_unique_path(stem, L".pvxml"), stem + L".pvxml");
    IOTest::write_text(folder.native("name.pvxml"), "x");
    // The number goes between stem and extension, so the file keeps its type.
    EXPECT_EQ(make_unique_path(stem, L".pvxml"), stem + L" (1).pvxml");
    std::filesystem::create_directories(folder.native("name (1).pvxml")); // any node type counts
    EXPECT_EQ(make_unique_path(stem, L".pvxml"), stem + L" (2).pvxml");

    const std::wstring x = folder.path(L"X");
    EXPECT_EQ(make_unique_copy_directory(x), x);
    std::filesystem::create_directories(folder.native("X"));
    EXPECT_EQ(make_unique_copy_directory(x), x + L" - Copy");
    std::filesystem::create_directories(folder.native("X - Copy"));
    // The first copy has no number and the next one is 2; there is no " - Copy (1)".
    EXPECT_EQ(make_unique_copy_directory(x), x + L" - Copy (2)");
    std::filesystem::create_directories(folder.native("X - Copy (2)"));
    EXPECT_EQ(make_unique_copy_directory(x), x + L" - Copy (3)");
}

TEST(SystemFolders, FromTheEnvironment)
{
    TempFolder folder;
    {
        ScopedVariable tmp("TMPDIR", folder.native("tmp"));
        EXPECT_EQ(get_temp_directory(), folder.path(L"tmp"));
        // The folder did not exist before, so asking for it has created it.
        EXPECT_TRUE(directory_exists(folder.path(L"tmp")));
    }
    {
        // A relative value would depend on the current folder; it is passed over in favour of
        // /tmp.
        ScopedVariable tmp("TMPDIR", "relative/not/used");
        EXPECT_EQ(get_temp_directory(), L"/tmp");
    }
    {
        ScopedVariable data("XDG_DATA_HOME", folder.native("xdg/data"));
        EXPECT_EQ(get_application_support_directory(), folder.path(L"xdg/data"));
        EXPECT_TRUE(directory_exists(folder.path(L"xdg/data")));
    }
    {
        // An empty value is treated like an unset one, and the folder below the user's home is
        // used.
        ScopedVariable data("XDG_DATA_HOME", "");
        const std::wstring support = get_application_support_directory();
        EXPECT_TRUE(is_absolute_path(support));
        EXPECT_NE(support.find(L"/.local/share"), std::wstring::npos);
    }
    // An unknown type is answered with an empty path, not with an exception.
    EXPECT_EQ(find_folder(domain_user, 0x666f6f20), L""); // unknown type
}

// A user without a home folder (no password entry, no HOME) whose XDG_DATA_HOME cannot be made gets an error, not
// a data folder named "~" in the current folder or at the root that others share.
TEST(SystemFolders, WithoutAHomeThereIsNoApplicationSupportFolder)
{
    // Only root can switch to a user id of its choice.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a user without a password entry";
    TempFolder folder;
    // The unlisted user must be able to create entries here. Otherwise a wrongly made "~" would
    // fail for lack of permission and the check for it below would prove nothing.
    std::filesystem::permissions(folder.native(""), std::filesystem::perms::all);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::close(channel[0]);
        // A guard against a hang of the child only.
        ::alarm(120);
        // A user id that has no entry in the password database.
        constexpr uid_t UNLISTED = 61234;
        std::string text;
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(UNLISTED) != 0 || ::setuid(UNLISTED) != 0 ||
            ::chdir(folder.native("").c_str()) != 0)
            text = "cannot become the unlisted user";
        else
        {
            ::unsetenv("HOME");
            ::setenv("XDG_DATA_HOME", "/sys/no/data", 1);
            try
            {
                // The other outcomes get a prefix or a text of their own, so only the message of a
                // StateError can equal the expected one, and a mismatch shows the parent what
                // happened.
                text = "made " + Zelk::Strings::to_utf8(get_application_support_directory());
            }
            catch (const Zelk::StateError& error)
            {
                text = Zelk::Strings::to_utf8(error.get_message());
            }
            catch (const Zelk::Exception& error)
            {
                text = "another error: " + Zelk::Strings::to_utf8(error.get_message());
            }
            catch (...)
            {
                text = "another exception";
            }
        }
        const ssize_t written = ::write(channel[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[256];
    // Reading ends when no write end of the pipe is open: the parent has closed its own above, and
    // the child's closes when it exits. Waiting for the child comes after the reading, so the
    // child cannot be stuck on a full pipe.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(report, "Could not find the user's home folder for the application's data.");
    // The child had made this its current folder, so a "~" taken literally as a relative path
    // would have appeared here.
    EXPECT_FALSE(std::filesystem::exists(folder.native("~")));
    EXPECT_FALSE(std::filesystem::exists("/~"));
}

namespace
{

// A file that cannot be opened gives an empty text, the same as an empty file, so a test for
// emptiness has to check separately that the file exists.
std::string text_of(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

} // namespace

TEST(FileSystem, ReplacingFileContentsIsOneStep)
{
    TempFolder folder;
    const std::string first = "first content";
    const std::string second = "second";
    replace_file_contents(folder.path(L"settings.xml"), first.data(), first.size());
    EXPECT_EQ(text_of(folder.native("settings.xml")), first);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.native("settings.xml").c_str(), &info), 0);
    // A new file gets access for its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A reader that opened the old file keeps reading the old content.
    FILE* reader = std::fopen(folder.native("settings.xml").c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    replace_file_contents(folder.path(L"settings.xml"), second.data(), second.size());
    char buffer[32] = {};
    // The buffer has room for more than either text, so the count tells which file was read: 13
    // bytes for the old content, 6 for the new.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, reader), first.size());
    std::fclose(reader);
    EXPECT_EQ(text_of(folder.native("settings.xml")), second);
    // A null pointer is accepted together with size 0 and makes an empty file. The listing below
    // confirms that it exists, which the text alone cannot.
    replace_file_contents(folder.path(L"empty"), nullptr, 0);
    EXPECT_EQ(text_of(folder.native("empty")), "");
    NodeInfoList list;
    list_directory_entries(folder.path(), filter_all, list);
    // The exact set also shows that no temporary file stayed behind after the three successful
    // replacements.
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"settings.xml", L"empty"}));

    // A failure leaves nothing behind and names the file.
    const std::wstring missing = folder.path(L"missing/settings.xml");
    EXPECT_NE(
        message_of<Zelk::Exception>([&] { replace_file_contents(missing, first.data(), first.size()); }).find(missing),
        std::wstring::npos);
    // A folder in the way: the rename fails and the new file is removed again.
    ASSERT_EQ(::mkdir(folder.native("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(folder.native("folder/inner").c_str(), 0700), 0);
    EXPECT_THROW(replace_file_contents(folder.path(L"folder"), first.data(), first.size()), Zelk::Exception);
    list.clear();
    list_directory_entries(folder.path(), filter_all, list);
    // Only the folder made for this step has been added; neither failed call left a file of its
    // own.
    EXPECT_EQ(names_of(list), (std::set<std::wstring>{L"settings.xml", L"empty", L"folder"}));
}

TEST(FileSystem, UnreadableFilesAreKeptUnderAFreeName)
{
    TempFolder folder;
    const std::string text = "broken";
    // In the second round "a.xml.bad" is taken, so the number goes before the added suffix and
    // after the whole old name, giving "a.xml (1).bad".
    for (const wchar_t* kept : {L"a.xml.bad", L"a.xml (1).bad"})
    {
        replace_file_contents(folder.path(L"a.xml"), text.data(), text.size());
        // The file is moved, not copied, and the new path is returned; the next round therefore
        // writes a.xml afresh.
        EXPECT_EQ(keep_unreadable_file(folder.path(L"a.xml"), L".bad"), folder.path(kept));
    }
    EXPECT_EQ(text_of(folder.native("a.xml.bad")), text);
    EXPECT_EQ(text_of(folder.native("a.xml (1).bad")), text);
    EXPECT_FALSE(file_exists(folder.path(L"a.xml")));
}
