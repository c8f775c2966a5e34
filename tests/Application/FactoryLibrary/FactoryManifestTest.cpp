#include "resources/tools/FactoryManifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Two family folders with one filter each, and the manifest text that ships them.
class FactoryManifestCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "parvane-manifest-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* file : {"noises/Cells.pvxml", "blurs/Blur.pvxml"})
        {
            fs::create_directories((root / "examples" / file).parent_path());
            std::ofstream(root / "examples" / file) << "<Filter/>";
        }
    }
    void TearDown() override { fs::remove_all(root); }

    // The check's message for the manifest text, or "no error".
    std::wstring check(const std::string& text)
    {
        std::ofstream(root / "Manifest.txt") << text;
        try
        {
            FactoryManifest::Manifest manifest = FactoryManifest::read_manifest(root / "Manifest.txt");
            FactoryManifest::check_manifest(manifest, root / "examples");
        }
        catch (const Zelk::Exception& error)
        {
            return error.get_message();
        }
        return L"no error";
    }

    const std::string groups = "group 1 texture 1 Textures\ngroup 2 effect 2 Effects\n";
    const std::string categories = "category 1 1 noises Noises\ncategory 11 2 blurs Blurs\n";
    const std::string cells = "filter 101 noises/Cells.pvxml\nname Cells\nkeywords cells\ndescription Soft cells.\n";
    const std::string blur = "filter 1101 blurs/Blur.pvxml\nname Blur\nkeywords blur\ndescription Softens.\n";
    fs::path root;
};

TEST_F(FactoryManifestCheck, AGoodManifestReadsWithCategoriesFromTheFolders)
{
    std::ofstream(root / "Manifest.txt") << "# comment\n\n" << groups << categories << cells << "  \n" << blur;
    FactoryManifest::Manifest manifest = FactoryManifest::read_manifest(root / "Manifest.txt");
    FactoryManifest::check_manifest(manifest, root / "examples");
    ASSERT_EQ(manifest.entries.size(), 2u);
    EXPECT_EQ(manifest.entries[1].category, 11);
    EXPECT_EQ(manifest.entries[1].description, L"Softens.");
    EXPECT_EQ(manifest.groups[1].type, PVNLib::FilterType::EFFECT);
    EXPECT_EQ(manifest.categories[0].name, L"Noises");
}

TEST_F(FactoryManifestCheck, BrokenManifestsStopTheBuildWithTheirReason)
{
    const std::vector<std::pair<std::string, std::wstring>> cases = {
        // A family folder without a filter, and a category without one.
        {groups + categories + cells, L"Manifest: the family folder \"blurs\" has no category with a filter."},
        {groups + "category 1 1 noises Noises\n" + cells,
         L"Manifest: the family folder \"blurs\" has no category with a filter."},
        {groups + categories + "category 12 1 shapes Shapes\n" + cells + blur, L"Manifest: category 12 has no filter."},
        {groups + categories + cells + blur + "filter 101 noises/Other.pvxml\n",
         L"Manifest line 13: the library id 101 is used twice."},
        {groups + categories + cells + "filter 1101 blurs/Blur.pvxml\nname Blur\nkeywords blur\n",
         L"Manifest line 9: \"blurs/Blur.pvxml\" needs a name, keywords and a description."},
        {groups + categories + cells + "filter 1101 ../outside.pvxml\n",
         L"Manifest line 9: a filter is \"filter <id> <file below the examples>\"."},
        {groups + categories + cells + "filter 1101 blurs/Missing.pvxml\nname B\nkeywords b\ndescription B.\n",
         L"Manifest line 9: no file \"blurs/Missing.pvxml\" among the examples."},
        {groups + "category 1 3 noises Noises\n", L"Manifest: category 1 names the unknown group 3."},
        {"group 1 colour 1 Textures\n", L"Manifest line 1: a group is \"group <id> <texture|effect> <order> <name>\"."},
        {"name Orphan\n", L"Manifest line 1: \"name\" before the first filter."},
        {"filter x1 noises/Cells.pvxml\n", L"Manifest line 1: \"x1\" is no positive number."},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(check(text), message) << text;
}

} // namespace
