// The application's environment store: import into the user folder, identifiers, descriptors, the default
// environment, and decoding with every size and byte of the file checked.
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace PVNLib;

namespace
{

// Runs the action and returns the message of the E it throws. Another Zelk exception comes back
// with a prefix and no exception as a fixed text, so a failed comparison shows what happened
// instead. Exceptions outside the Zelk family pass through to the test framework.
template <class E>
std::wstring message_of(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const E& error)
    {
        return error.get_message();
    }
    catch (const Zelk::Exception& error)
    {
        return L"<other exception> " + error.get_message();
    }
    return L"<no exception>";
}

// A map of two bands of 8 x 4 pixels: the first band 0.5, the second 2.
Zelk::Graphics::BitmapRGB_F32 make_map()
{
    // Eight rows go with the two exponents {1, 8} that the tests pass, so each level gets 8 / 2 =
    // 4 rows.
    Zelk::Graphics::BitmapRGB_F32 map(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (float& c : map.get_row(y)[x].channels)
                c = y < 4 ? 0.5f : 2.0f;
    return map;
}

class EnvironmentMapStorageTest : public ::testing::Test
{
protected:
    // Gives each test its own folder, named after the run's seed and the test, and clears what an
    // earlier run may have left there. The user folder is deliberately not created: the first test
    // expects the store to do that.
    EnvironmentMapStorageTest()
    {
        root = std::filesystem::temp_directory_path() /
               ("parvane_envstore_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        factory = root / "Environments";
        user = root / "My Environments";
        std::filesystem::create_directories(factory);
    }
    ~EnvironmentMapStorageTest() override { std::filesystem::remove_all(root); }

    // Opens a store on the fixture's two folders. Calling it again after the previous store is
    // gone shows what was really written to disk. The deleter calls release() before delete, so a
    // store that leaves scope goes through both steps in that order.
    std::unique_ptr<MainEnvironmentStorage, void (*)(MainEnvironmentStorage*)> open()
    {
        return {new MainEnvironmentStorage(factory.wstring(), user.wstring()), [](MainEnvironmentStorage* storage) {
                    storage->release();
                    delete storage;
                }};
    }

    // Imports a fresh two-level map with a 4 x 2 preview and returns the identifier the store
    // chose, which can differ from the name.
    std::wstring import(MainEnvironmentStorage& storage, const std::wstring& name, bool factory_folder = false)
    {
        Zelk::Graphics::BitmapRGB_F32 map = make_map();
        return storage.add_environment(factory_folder, Zelk::LocalizedString(name), map, {1, 8}, 4, 2, nullptr);
    }

    // Both other folders lie below root, so removing root cleans up everything a test wrote.
    std::filesystem::path root;
    std::filesystem::path factory;
    std::filesystem::path user;
};

} // namespace

TEST_F(EnvironmentMapStorageTest, ImportChoosesIdentifiersAndReloads)
{
    {
        auto storage = open();
        EXPECT_TRUE(std::filesystem::is_directory(user));
        // A taken identifier gets a number, and characters such as '/' and ':' become '_'. Only
        // the identifier changes: the reloaded descriptor below still has the name "a/b:c".
        EXPECT_EQ(import(*storage, L"Sky"), L"Sky");
        EXPECT_EQ(import(*storage, L"Sky"), L"Sky (1)");
        EXPECT_EQ(import(*storage, L"a/b:c"), L"a_b_c");
        EXPECT_TRUE(std::filesystem::exists(user / "Sky (1).pvenv"));
        // "Sky" sorts before "Sky (1)" as its prefix, and before "a_b_c" because 'S' (0x53) is
        // less than 'a' (0x61).
        EXPECT_EQ(storage->get_default_environment_id(), L"Sky"); // no factory "Church": the smallest identifier
    }
    // The first store ended with its scope, so everything from here on comes from the files.
    auto storage = open();
    EXPECT_TRUE(storage->has_environment(L"Sky (1)"));
    EXPECT_EQ(storage->get_environment(L"a_b_c").m_name.get_value(), L"a/b:c");
    auto map = storage->get_bitmap(L"Sky", nullptr);
    EXPECT_EQ(map->get_exponents(), (std::vector<uint32_t>{1, 8}));
    EXPECT_EQ(map->get_level_height(), 4);
    auto preview = storage->get_preview_bitmap(L"Sky");
    // The map and its preview are counted apart, under the identifier plus "#M" or "#P". The
    // handles must stay in scope until the counts are read, since dropping one would lower its
    // count.
    EXPECT_EQ(storage->get_reference_count(L"Sky#M"), 1u);
    EXPECT_EQ(storage->get_reference_count(L"Sky#P"), 1u);
    auto again = storage->get_bitmap(L"Sky", nullptr);
    EXPECT_EQ(storage->get_reference_count(L"Sky#M"), 2u);
}

TEST_F(EnvironmentMapStorageTest, FactoryChurchIsTheDefault)
{
    {
        auto storage = open();
        import(*storage, L"Church", true);
        import(*storage, L"Alps", true);
    }
    auto storage = open();
    // "Alps" would win as the smallest identifier, so this result can only come from the
    // preference for a factory "Church".
    EXPECT_EQ(storage->get_default_environment_id(), L"Church");
}

TEST_F(EnvironmentMapStorageTest, RefusedImports)
{
    auto storage = open();
    Zelk::Graphics::BitmapRGB_F32 map = make_map();
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  // The preview height of 100 is ample; the width of 1 alone causes the refusal.
                  storage->add_environment(false, Zelk::LocalizedString(L"Sky"), map, {1, 8}, 1, 100, nullptr);
              }),
              L"Environment preview 1x100 is too small (environment name 'Sky').");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  storage->add_environment(false, Zelk::LocalizedString(), map, {1, 8}, 4, 4, nullptr);
              }),
              L"Empty environment name.");
    EXPECT_THROW(storage->add_environment(false, Zelk::LocalizedString(L"Sky"), map, {}, 4, 4, nullptr),
                 Zelk::Helpers::CheckFailed);
    // An aborted import stops while its data are scrambled: no record and no file.
    Zelk::Threading::ExecutionContext aborted;
    // The context is aborted before the call, so the import stops the first time it asks.
    aborted.abort();
    EXPECT_THROW(storage->add_environment(false, Zelk::LocalizedString(L"Sky"), map, {1, 8}, 4, 2, &aborted),
                 Zelk::Threading::ExecutionContext::Aborted);
    EXPECT_FALSE(std::filesystem::exists(user / "Sky.pvenv"));
    EXPECT_FALSE(storage->has_environment(L"Sky"));
}

// An import whose file cannot be written whole leaves no file behind: a part-written environment file would
// stop every later construction of the store.
TEST_F(EnvironmentMapStorageTest, AFailedWriteLeavesNoFileBehind)
{
    auto storage = open();
    // Files of this process cannot grow past 64 bytes for the import, so its writing fails part-way.
    rlimit saved{};
    // The old limit is read first because it must be put back: it holds for the whole process,
    // later tests included.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 64;
    // By default SIGXFSZ ends the process. Once it is ignored, the write that crosses the limit
    // returns an error, which the store can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept in a flag and checked only after the limit is restored, since a test log
    // written to a file would be subject to the same 64 bytes.
    bool failed = false;
    try
    {
        import(*storage, L"Sky");
    }
    catch (const Zelk::Exception&)
    {
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(std::filesystem::exists(user / "Sky.pvenv"));
    EXPECT_FALSE(storage->has_environment(L"Sky"));
    storage.reset();
    auto reopened = open();
    // Getting "Sky" and not "Sky (1)" shows that the failed import did not use up the identifier.
    EXPECT_EQ(import(*reopened, L"Sky"), L"Sky");
}

TEST_F(EnvironmentMapStorageTest, DuplicateIdentifiersStopTheConstruction)
{
    {
        auto storage = open();
        import(*storage, L"Sky", true);
    }
    // The copy has another file name but the same content. The clash arises because the identifier
    // is read from inside the file.
    std::filesystem::copy_file(factory / "Sky.pvenv", factory / "Copy.pvenv");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { open(); }).find(L"Environment 'Sky' already present"), 0u);
}

TEST_F(EnvironmentMapStorageTest, CorruptFilesFailToDecodeWithoutReachingTheDecoder)
{
    {
        auto storage = open();
        import(*storage, L"Sky");
    }
    const std::filesystem::path path = user / "Sky.pvenv";
    std::string original;
    {
        std::ifstream file(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The file starts with the map block's size, least significant byte first, followed by that
    // block, the preview's size and the preview block. The casts to uint8_t keep bytes from 0x80
    // up from being sign-extended where char is signed.
    const uint32_t map_size = static_cast<uint8_t>(original[0]) | (static_cast<uint8_t>(original[1]) << 8) |
                              (static_cast<uint8_t>(original[2]) << 16) | (static_cast<uint8_t>(original[3]) << 24);
    // Replaces the whole file. The stream closes when the lambda returns, so the bytes are on hand
    // for the next read.
    auto write = [&](const std::string& bytes) {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    // Stores a word least significant byte first: 0xFFFFFFF0 becomes F0 FF FF FF.
    auto set_word = [](std::string& bytes, std::size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };

    // One kind of damage: make builds the bytes from the intact original, and preview tells which
    // of the two bitmaps must fail to decode.
    struct Case
    {
        const char* what;
        std::function<std::string()> make;
        bool preview;
    };
    const Case cases[] = {
        {"altered map byte",
         [&] {
             std::string bytes = original;
             // Skips the map size (4), the exponent count (4), two exponents (8) and the data
             // header (12), and so alters byte 5 of the scrambled pixels, at offset 33.
             bytes[4 + 4 + 8 + 12 + 5] ^= 0x40;
             return bytes;
         },
         false},
        {"altered preview byte",
         [&] {
             std::string bytes = original;
             // The preview block has no exponents: after its size word come the 12 header bytes
             // and then the data.
             bytes[4 + map_size + 4 + 12 + 3] ^= 0x01;
             return bytes;
         },
         true},
        {"exponent count beyond the block",
         [&] {
             std::string bytes = original;
             // Four bytes per exponent make 0x40000000 * 4 = 2^32, which wraps to 0 in 32 bits, so
             // a size check in 32-bit arithmetic would miss it.
             set_word(bytes, 4, 0x40000000u);
             return bytes;
         },
         false},
        {"map size beyond the file",
         [&] {
             std::string bytes = original;
             set_word(bytes, 0, 0xFFFFFFF0u);
             return bytes;
         },
         false},
        {"preview size beyond the file",
         [&] {
             std::string bytes = original;
             set_word(bytes, 4 + map_size, 0xFFFFFFF0u);
             return bytes;
         },
         true},
    };
    for (const Case& test : cases)
    {
        auto storage = open(); // descriptors load: the damage is found on first use
        write(test.make());
        const std::wstring id = test.preview ? L"Sky#P" : L"Sky#M";
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                      if (test.preview)
                          storage->get_preview_bitmap(L"Sky");
                      else
                          storage->get_bitmap(L"Sky", nullptr);
                  }),
                  L"Failed to decode environment 'Sky' (bitmap id '" + id + L"').")
            << test.what;
        // The next round opens a new store, which needs an intact file to load its descriptor.
        write(original);
    }
    // A file cut inside its blocks no longer loads its descriptor.
    write(original.substr(0, 20));
    // The 20 bytes kept end inside the map block: 4 for its size, 4 for the count, 8 for the
    // exponents and 4 of the data header.
    EXPECT_THROW(open(), Zelk::RuntimeError);
}
