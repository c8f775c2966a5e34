#include "ComponentTestClasses.h"

#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace PVNLib;
using namespace PVNLib::Serialization;
using namespace ParvaneTests;

namespace
{

class ComponentDefaultsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensure_test_point_type();
        folder = Zelk::Strings::format(L"/tmp/parvane_defaults_%d", static_cast<int>(::getpid()));
        if (Zelk::IO::directory_exists(folder))
            Zelk::IO::delete_directory(folder);
        Zelk::IO::make_directory(folder);
        path = folder + L"/ComponentDefaults.xml";
        ComponentDefaults::remove_instance();
    }
    void TearDown() override
    {
        ComponentDefaults::remove_instance();
        Zelk::IO::delete_directory(folder);
    }

    std::string read_text(const std::wstring& file) const
    {
        std::ifstream stream(Zelk::Strings::narrow(file), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    void write_text(const std::string& text) const
    {
        std::ofstream(Zelk::Strings::narrow(path), std::ios::binary) << text;
    }

    std::wstring folder;
    std::wstring path;
};

TEST_F(ComponentDefaultsFileTest, MissingFileIsWrittenAtExit)
{
    ComponentDefaults::create_instance(path);
    EXPECT_THROW(ComponentDefaults::create_instance(path), Zelk::RuntimeError);
    EXPECT_FALSE(Zelk::IO::file_exists(path));
    ComponentDefaults::remove_instance(); // destroys the instance as the process exit does
    EXPECT_EQ(read_text(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Defaults/>\r\n");
}

TEST_F(ComponentDefaultsFileTest, DefaultsSurviveARunAndAreWrittenAtEveryExit)
{
    ComponentDefaults& first = ComponentDefaults::create_instance(path);
    DataItem item(L"TestMap");
    item.add_unique_item(L"Amount").add_parameter(TYPE_REAL, L"value").set_real(0.5);
    first.set_defaults(L"TestMap", item);
    ComponentDefaults::remove_instance();
    const std::string written = read_text(path);
    EXPECT_NE(written.find("<TestMap>"), std::string::npos);

    ComponentDefaults& second = ComponentDefaults::create_instance(path);
    ASSERT_TRUE(second.has_defaults(L"TestMap"));
    EXPECT_DOUBLE_EQ(second.get_defaults(L"TestMap")->get_item(L"Amount").get_parameter(L"value").get_real(), 0.5);
    // Nothing changed: the file is still written again at exit (a marker in it is gone).
    write_text(written + "<!-- marker -->");
    ComponentDefaults::remove_instance();
    EXPECT_EQ(read_text(path), written);

    ComponentDefaults::create_instance(path).remove_defaults(L"TestMap");
    ComponentDefaults::remove_instance();
    EXPECT_EQ(read_text(path).find("TestMap"), std::string::npos);
}

// A file is read with the items of the classes it names only; a class it does not name whose defaults are set
// later is still written.
TEST_F(ComponentDefaultsFileTest, AClassTheFileDidNotNameIsWrittenWhenSetLater)
{
    write_text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Defaults/>\r\n");
    ComponentDefaults& first = ComponentDefaults::create_instance(path);
    EXPECT_FALSE(first.has_defaults(L"TestMap"));
    DataItem item(L"TestMap");
    item.add_unique_item(L"Amount").add_parameter(TYPE_REAL, L"value").set_real(0.25);
    first.set_defaults(L"TestMap", item);
    ComponentDefaults::remove_instance();
    EXPECT_NE(read_text(path).find("<TestMap>"), std::string::npos);

    ComponentDefaults& second = ComponentDefaults::create_instance(path);
    ASSERT_TRUE(second.has_defaults(L"TestMap"));
    EXPECT_DOUBLE_EQ(second.get_defaults(L"TestMap")->get_item(L"Amount").get_parameter(L"value").get_real(), 0.25);
}

TEST_F(ComponentDefaultsFileTest, UnreadableFileIsKeptAside)
{
    const std::string broken =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Defaults>\r\n\t<NoSuchClass/>\r\n</Defaults>\r\n";
    write_text(broken);
    ComponentDefaults& defaults = ComponentDefaults::create_instance(path);
    EXPECT_FALSE(defaults.has_defaults(L"NoSuchClass"));
    EXPECT_EQ(read_text(path + L".unreadable"), broken);
    ComponentDefaults::remove_instance();
    EXPECT_EQ(read_text(path + L".unreadable"), broken);
    EXPECT_EQ(read_text(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Defaults/>\r\n");
}

} // namespace
