// The project description read without the window toolkit: what it keeps of a good file and how it refuses a
// damaged one, before any artboard or image is made.
#include "Application/Documents/Model/ProjectDescription.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using PVN::ProjectDescription;

// An image id of 0 leaves out the ImageID element, which makes this a colour artboard. The height
// is fixed at 20, so tests vary only the id, source, width and zoom.
std::string artboard(unsigned id, unsigned image, unsigned width, int zoom)
{
    const std::string source = (image != 0 ? "<ImageID value=\"" + std::to_string(image) + "\"/>" : "") +
                               "<Width value=\"" + std::to_string(width) + "\"/><Height value=\"20\"/>";
    return "<Artboard><ID value=\"" + std::to_string(id) + "\"/><Name value=\"A" + std::to_string(id) + "\"/><Source>" +
           source + "</Source><ArtboardUISettings><PreviewZoomFactor value=\"" + std::to_string(zoom) +
           "\"/></ArtboardUISettings><ArtboardSettings><UseOutputDithering value=\"false\"/>"
           "<EnforceConsistentGamma value=\"true\"/><Gamma value=\"1.8\"/></ArtboardSettings></Artboard>";
}

std::string image(unsigned id, const std::string& extension)
{
    return "<Image><ImageID value=\"" + std::to_string(id) + "\"/><DisplayName value=\"Holiday\"/><FileExt value=\"" +
           extension + "\"/><Width value=\"640\"/><Height value=\"480\"/><FileSize value=\"20\"/></Image>";
}

// The settings text stands between the version and the artboards and may be empty, in which case
// the file has no ProjectSettings element at all.
std::string project(const std::string& settings, const std::string& artboards, const std::string& images)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Project><Version><Major value=\"10\"/><Minor value=\"8\"/>"
           "</Version>" +
           settings + "<Artboards>" + artboards + "</Artboards><Images>" + images + "</Images></Project>";
}

// The text the reading refused with; empty when it read.
std::string read(ProjectDescription& description, std::string text)
{
    // The stream works directly on the string's buffer. The text is taken by value, so that buffer
    // belongs to this call and lives until it returns.
    Zelk::IO::MemoryStream stream(text.data(), static_cast<std::int64_t>(text.size()));
    std::string failure;
    try
    {
        // The 3 is the filter settings tab index, passed in from outside the XML and expected back
        // unchanged.
        description.read(stream, 3);
    }
    catch (const Zelk::Exception& error)
    {
        // Only Zelk exceptions count as a refusal; another type would leave the function and fail
        // the test.
        failure = Zelk::Strings::to_utf8(error.get_message());
    }
    stream.release();
    return failure;
}

TEST(ProjectDescriptionTest, AGoodFileKeepsItsRecordsAndTheOrderNamesEachArtboardOnce)
{
    ProjectDescription description;
    // The order lists 8, 2, 8 and 77. The second 8 is a repeat and 77 names no artboard, so {8, 2}
    // remains. The selected 9 is not in it, and the last ordered id, 2, takes its place.
    const std::string settings =
        "<ProjectSettings><SelectedArtboardID value=\"9\"/><ArtboardsUIOrder><ID value=\"8\"/>"
        "<ID value=\"2\"/><ID value=\"8\"/><ID value=\"77\"/></ArtboardsUIOrder></ProjectSettings>";
    ASSERT_EQ(read(description, project(settings, artboard(2, 0, 30, 2) + artboard(8, 5, 640, -4), image(5, "png"))),
              "");
    ASSERT_EQ(description.get_artboards().size(), 2u);
    // Records keep the order of the file, not the UI order, so index 1 is artboard 8.
    const ProjectDescription::ArtboardRecord& photo = description.get_artboards()[1];
    EXPECT_EQ(photo.source, ProjectDescription::SOURCE_IMAGE);
    EXPECT_EQ(photo.image_id, 5u);
    EXPECT_EQ(photo.width, 640);
    EXPECT_EQ(photo.zoom, -4);
    EXPECT_EQ(description.get_artboards()[0].source, ProjectDescription::SOURCE_COLOR);
    EXPECT_FALSE(description.get_artboards()[0].settings.UseOutputDithering);
    EXPECT_EQ(description.get_artboards_ui_order(), (std::vector<std::uint32_t>{8, 2}));
    // A selected artboard that is not ordered becomes the last ordered one; the tab index stays as given.
    EXPECT_EQ(description.get_selected_artboard_id(), 2u);
    EXPECT_EQ(description.get_filter_settings_tab_index(), 3u);
    ASSERT_EQ(description.get_images().size(), 1u);
    EXPECT_EQ(description.get_images()[0].file_ext, L"png");
}

TEST(ProjectDescriptionTest, ADamagedFileIsRefusedWholeWithItsReason)
{
    struct Case
    {
        std::string text;
        const char* failure;
    };
    // Each text has a single fault, so the message shows which check refused it. An id of 0 is not
    // a fault, and neither is a zoom of 1, 2 or -4 in these tests.
    const Case cases[] = {
        {project("", artboard(5, 0, 10, 1) + artboard(5, 0, 10, 1), ""), "Duplicate artboard id 5."},
        {project("", "", image(1, "png") + image(1, "jpg")), "Duplicate image id 1."},
        {project("", artboard(0, 0, 10, 3), ""), "Invalid preview zoom factor 3."},
        {project("", artboard(0, 0, 0, 1), ""), "Invalid artboard Width 0."},
        {project("", "", image(1, "../x")), "Invalid image file extension '../x'."},
        {project("", "", image(1, "abcdefghi")), "Invalid image file extension 'abcdefghi'."},
    };
    for (const Case& test : cases)
    {
        // A fresh description is first filled with one good artboard. If a failed reading cleared
        // it or kept part of the damaged file, the count of 1 below could change.
        ProjectDescription description;
        // What an earlier reading kept stays when a later one fails.
        ASSERT_EQ(read(description, project("", artboard(1, 0, 10, 1), "")), "");
        EXPECT_EQ(read(description, test.text), test.failure) << test.text;
        EXPECT_EQ(description.get_artboards().size(), 1u) << test.failure;
    }
    ProjectDescription description;
    // This root element has no content at all. Just the refusal is checked here, not its wording.
    EXPECT_NE(read(description, "<Project/>"), "");
    std::string many;
    // The loop includes the maximum itself, so ids 0 to 1000 make 1001 artboards. The ids differ,
    // which keeps the duplicate check from being the reason for the refusal.
    for (unsigned id = 0; id <= ProjectDescription::MAX_ARTBOARDS; ++id)
        many += artboard(id, 0, 10, 1);
    EXPECT_EQ(read(description, project("", many, "")), "The project holds 1001 artboards, more than 1000.");
}

} // namespace
