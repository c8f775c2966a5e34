/*
 * Saves and opens real project archives in a temporary folder, then checks the files on disk, the
 * reopened project and the messages shown to the user. A save writes project.xml and thumbnails
 * into the project's work folder, packs that folder into a temporary archive beside it and puts
 * the result at the destination; a load unpacks into the work folder and reads the description
 * from there. Most damaged input starts as the project.xml of a good save, edited as text and
 * packed again by TestArchive. Messages pile up in the fixture's services until a test clears
 * them. Other tests use ProjectArchive, WorkFolder and SafeFileReplace directly.
 */
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/ProjectArchive.h"
#include "Application/Documents/Model/SafeFileReplace.h"
#include "Application/Documents/Model/WorkFolder.h"
#include "Application/Documents/Model/XProject.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"
#include "TestArchive.h"

#include "Application/RendererReference.h"

#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"

#include "support/ScratchMount.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ParvaneTest::TestArchive;
using PVN::Artboard;
using PVN::XProject;

using ParvaneTest::read_text;
using ParvaneTest::write_text;

// Returns what the shell command writes to its standard output. A command that cannot be started
// gives an empty string, just like one that prints nothing, so callers look for expected text in
// the result.
std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        while (std::size_t count = std::fread(buffer, 1, sizeof(buffer), pipe))
            output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

// Every file under a folder, as paths relative to it.
std::set<std::string> files_under(const fs::path& folder)
{
    // A set makes comparisons independent of the order in which the file system lists entries.
    // Folders are left out, so an empty folder does not show up, while a FIFO does. The iterator
    // does not descend into linked folders.
    std::set<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

class ProjectFileTest : public ::testing::Test
{
protected:
    // The root is read from the services, so services has to stay declared before it: members are
    // initialized in the order of their declaration.
    ProjectFileTest() : root(services.temp_folder()) {}
    // Releases the projects while the services still exist. A test that releases a project early
    // must also take it out of the list, or it would be released a second time here.
    ~ProjectFileTest() override
    {
        for (auto& project : projects)
            project->release();
    }

    // Making a project creates its work folder under the root and empties one already there, so
    // two live projects need different names. The returned reference stays valid when more
    // projects are added, because the list holds pointers and growing it does not move the
    // projects themselves.
    XProject& make_project(const std::string& work = "Project")
    {
        projects.push_back(std::make_unique<XProject>(PVN::DocumentServices::get(), (root / work).wstring()));
        return *projects.back();
    }
    // Needs at least one recorded message. In the assertions that stream it, it is evaluated only
    // after a failure, when a message is expected to be there.
    const std::wstring& last_message() const { return services.messages.back().text; }

    // A saved project's description, to build damaged ones from: one artboard, or one of each id given.
    std::string saved_project_xml(const std::vector<std::uint32_t>& artboard_ids = {})
    {
        XProject& project = make_project("Template");
        for (const std::uint32_t id : artboard_ids)
        {
            // The next id is set before each artboard is added, so the list decides the ids. The
            // artboard added after the loop takes the id that follows: {3} gives artboards 3 and
            // 4, and an empty list gives a single artboard 0.
            project.set_next_artboard_id(id);
            project.add_artboard(std::make_unique<Artboard>(&project));
        }
        auto* artboard = project.add_artboard(std::make_unique<Artboard>(&project));
        artboard->set_size(64, 32);
        // Callers search the XML for these very values, such as the width 5, the extension png and
        // the artboard height 32. Changing them here breaks the replacements made in other tests.
        project.add_image(77, L"one.png", 5, 6, 7);
        project.save_as((root / "template.pvproj").wstring());
        // Read from the work folder, where a save leaves the description behind, so the archive
        // need not be unpacked.
        return read_text(root / "Template" / "project.xml");
    }

    ParvaneTest::DocumentTestServices services;
    fs::path root;
    std::vector<std::unique_ptr<XProject>> projects;
};

TEST_F(ProjectFileTest, ASavedProjectReopensAsTheSameProject)
{
    XProject& project = make_project();
    // A colour artboard with a filter binding the library does not know and a stored filter state.
    auto* sky = project.add_artboard(std::make_unique<Artboard>(&project, L"Sky"));
    const double colour[4] = {0.25, 0.5, 0.75, 1.0};
    sky->set_color(colour);
    sky->set_size(300, 200);
    sky->set_settings({false, true, 1.8});
    sky->set_ui_settings(2);
    // An id that the library cannot resolve has to survive saving and loading, together with the
    // filter state stored under it below.
    sky->replace_filter_id(L"lib:7");
    PVNLib::Preset preset;
    preset.get_settings().m_variation = 3;
    sky->get_filters_data().emplace(L"lib:7", PVN::ArtboardFilterState(preset, 5));
    // An image artboard with its image file.
    write_text(root / "Project" / "Images" / "4242.png", "not really a picture");
    // The size of 20 is the length in bytes of the text written as the image file. Width and
    // height are what the caller declares, since that text is no picture.
    project.add_image(4242, L"holiday photo.png", 640, 480, 20);
    project.get_images().back()->set_display_name(L"Holiday");
    auto* photo = project.add_artboard(std::make_unique<Artboard>(&project, L"Photo"));
    photo->set_image(4242);
    photo->set_size(640, 480);
    // The reverse of the order of creation, so a reader that fell back to the order of the
    // artboards would be noticed.
    project.set_artboards_ui_order({photo->get_id(), sky->get_id()});
    project.set_selected_artboard_id(sky->get_id());
    project.set_filter_settings_tab_index(2);

    const fs::path file = root / "saved" / "My Project.pvproj";
    fs::create_directories(file.parent_path());
    project.save_as(file.wstring());
    ASSERT_TRUE(services.messages.empty()) << Zelk::Strings::narrow(last_message());
    EXPECT_FALSE(project.is_modified());
    // The saved folder holds the project file alone, no temporary file.
    EXPECT_EQ(files_under(file.parent_path()), std::set<std::string>{"My Project.pvproj"});

    // An outside tool lists the archive, which checks its format apart from the project's own
    // reader. The quotes are needed because the file name contains a space.
    const std::string listing = run("unzip -l '" + file.string() + "'");
    for (const char* entry :
         {"version", "project.xml", "Images/4242.png", "Thumbnails/Artboards/0.png", "Thumbnails/Artboards/1.png"})
        EXPECT_NE(listing.find(entry), std::string::npos) << entry << "\n" << listing;

    // A work folder of its own makes sure that what is read comes from the archive and not from
    // files the first project left in its folder.
    XProject& reopened = make_project("Reopened");
    ASSERT_TRUE(reopened.load(file.wstring())) << Zelk::Strings::narrow(last_message());
    EXPECT_FALSE(reopened.is_modified());
    EXPECT_EQ(reopened.get_file_path(), file.wstring());
    EXPECT_EQ(reopened.get_selected_artboard_id(), sky->get_id());
    EXPECT_EQ(reopened.get_artboards_ui_order(), project.get_artboards_ui_order());
    EXPECT_EQ(reopened.get_filter_settings_tab_index(), 2u);
    ASSERT_EQ(reopened.get_artboards().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const Artboard& a = *project.get_artboards()[i];
        const Artboard& b = *reopened.get_artboards()[i];
        EXPECT_EQ(b.get_id(), a.get_id());
        EXPECT_EQ(b.get_name(), a.get_name());
        EXPECT_EQ(b.get_source(), a.get_source());
        EXPECT_EQ(b.get_width(), a.get_width());
        EXPECT_EQ(b.get_height(), a.get_height());
        EXPECT_EQ(b.get_settings(), a.get_settings());
        EXPECT_EQ(b.get_ui_settings(), a.get_ui_settings());
        EXPECT_EQ(b.get_filter_id(), a.get_filter_id());
        EXPECT_EQ(b.get_filters_data(), a.get_filters_data());
        // An artboard has either an image or a colour as its source, so just the value that
        // belongs to the source is compared.
        if (a.get_source() == Artboard::SOURCE_IMAGE)
            EXPECT_EQ(b.get_image_id(), a.get_image_id());
        else
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(b.get_color()[c], a.get_color()[c]);
        // The thumbnail came back from its file.
        EXPECT_EQ(b.get_thumbnail().get_bitmap().get_width(), a.get_thumbnail().get_bitmap().get_width());
    }
    // Unknown to the library: unbound, but the id stays.
    EXPECT_EQ(reopened.get_artboards()[0]->get_filter(), nullptr);
    // The stored state comes back although its filter could not be bound, so opening and saving a
    // project does not lose settings of filters that this library lacks.
    EXPECT_EQ(reopened.get_artboards()[0]->get_filters_data().at(L"lib:7").get_settings().m_variation, 3u);
    ASSERT_EQ(reopened.get_image_count(), 1u);
    const PVN::ProjectImage& image = reopened.get_image_at(0);
    EXPECT_EQ(image.get_image_id(), 4242u);
    EXPECT_EQ(image.get_display_name(), L"Holiday");
    EXPECT_EQ(image.get_file_ext(), L"png");
    EXPECT_EQ(image.get_width(), 640u);
    EXPECT_EQ(image.get_height(), 480u);
    EXPECT_EQ(image.get_file_size(), 20u);
    EXPECT_EQ(read_text(image.get_file_path()), "not really a picture");
    // The path is rebuilt inside the new work folder from the image id and extension. Neither the
    // original file name nor the display name enters into it.
    EXPECT_EQ(fs::path(image.get_file_path()), root / "Reopened" / "Images" / "4242.png");
}

// Artboards larger than the reduced preview, one over a picture of the project and one a blank canvas: saved and
// opened again, each renders at its size with the renderer's pixels of its filter over its picture.
TEST_F(ProjectFileTest, AReopenedProjectsArtboardsRenderTheirPicturesAsTheRendererDoes)
{
    using namespace ParvaneApplicationTest;
    const fs::path picture = root / "photo.png";
    write_gradient_png(picture, 1200, 800);
    XProject& project = make_project();
    // The picture is stored under its image id, the name by which the project later finds it. The
    // extension has to agree with that of the file name passed to add_image.
    fs::copy_file(picture, fs::path(project.get_images_folder()) / "4243.png");
    project.add_image(4243, L"photo.png", 1200, 800, fs::file_size(picture));
    auto* photo = project.add_artboard(std::make_unique<Artboard>(&project, L"Photo"));
    photo->set_image(4243);
    photo->set_size(1200, 800);
    auto* canvas = project.add_artboard(std::make_unique<Artboard>(&project, L"Canvas"));
    canvas->set_size(1600, 1000);
    const fs::path file = root / "large.pvproj";
    ASSERT_TRUE(project.save_as(file.wstring()));

    XProject& reopened = make_project("Reopened");
    ASSERT_TRUE(reopened.load(file.wstring())) << Zelk::Strings::narrow(last_message());
    ASSERT_EQ(reopened.get_artboards().size(), 2u);
    struct Case
    {
        const wchar_t* filter;
        int width, height;
    };
    // Keyed by artboard name, so the loop does not depend on the order of the reopened artboards;
    // a name not listed here makes at() throw.
    const std::map<std::wstring, Case> cases = {{L"Photo", {L"color/BrightnessContrast.pvxml", 1200, 800}},
                                                {L"Canvas", {L"patterns/CheckerDefault.pvxml", 1600, 1000}}};
    for (const auto& artboard : reopened.get_artboards())
    {
        SCOPED_TRACE(Zelk::Strings::narrow(artboard->get_name()));
        const Case& test = cases.at(artboard->get_name());
        auto document = std::make_unique<PVN::Document>(*artboard);
        // The constructor gives the document the artboard's size and settings. An image artboard
        // gets its picture through this exchange, read from the reopened project's own file, while
        // the canvas keeps the exchange that the constructor made.
        if (artboard->get_source() == Artboard::SOURCE_IMAGE)
            document->set_data_exchange(ParvaneTest::make_picture_exchange(
                services.get_cache_storage(), reopened.get_image_by_hash(artboard->get_image_id()).get_file_path()));
        // The render takes ownership of the document, so the local pointer is empty from here on.
        ParvaneTest::DocumentRender render(services, ParvaneTest::example_filter(test.filter), std::move(document), 0);
        ASSERT_TRUE(render.run());
        const Zelk::Graphics::BitmapRGBA_U8 shown = render.picture();
        EXPECT_EQ(std::make_pair(shown.get_width(), shown.get_height()), std::make_pair(test.width, test.height));
        const fs::path filter = ParvaneTest::example_filter(test.filter);
        const fs::path reference = root / (Zelk::Strings::narrow(artboard->get_name()) + " reference.png");
        // The reference comes from the separate renderer, run with the same filter over the
        // original picture or over a blank of the same size. A difference of one step in an 8-bit
        // channel is accepted as rounding.
        EXPECT_LE(
            largest_difference(shown, artboard->get_source() == Artboard::SOURCE_IMAGE
                                          ? render_with_renderer(filter, picture, reference)
                                          : render_blank_with_renderer(filter, test.width, test.height, reference)),
            1);
    }
}

TEST_F(ProjectFileTest, AStoredLightingSelectionIsAcceptedAndIgnored)
{
    XProject& project = make_project("Selection");
    auto* artboard = project.add_artboard(std::make_unique<Artboard>(&project));
    artboard->get_filters_data().emplace(L"lib:1", PVN::ArtboardFilterState(PVNLib::Preset(), 5));
    project.save_as((root / "saved.pvproj").wstring());
    std::string xml = read_text(root / "Selection" / "project.xml");
    const std::size_t end = xml.find("</SessionInfo>");
    // Stops the test here, since inserting at npos would throw.
    ASSERT_NE(end, std::string::npos) << xml;
    // The stored values 4 and 0 differ from the 3 and -1 expected after loading, so a reader that
    // took them over would be caught. The channel mask beside them must still arrive as 5.
    xml.insert(end, "<SelectionInfo><HittestCode value=\"4\"/><SelectedLightIndex value=\"0\"/></SelectionInfo>");
    const fs::path file = root / "selection.pvproj";
    TestArchive::write(file.wstring(), {{"version", TestArchive::version(10, 8)}, {"project.xml", xml}});

    XProject& reopened = make_project("Reopened");
    ASSERT_TRUE(reopened.load(file.wstring())) << Zelk::Strings::narrow(last_message());
    const PVN::ArtboardFilterState& state = reopened.get_artboards().at(0)->get_filters_data().at(L"lib:1");
    EXPECT_EQ(state.get_channels_mask(), 5u);
    EXPECT_EQ(state.get_selected_lighting_item(), 3);
    EXPECT_EQ(state.get_selected_light_index(), -1);
}

TEST_F(ProjectFileTest, ProjectsOfNewerVersionsAreRefusedWithTheDownloadQuestion)
{
    const std::string xml = saved_project_xml();
    struct Case
    {
        std::string version;
        bool opens;
    };
    // The major number is compared before the minor one: 9.20 opens although 20 is above 8, while
    // 10.9 and 11.0 are refused. An entry of the wrong content or length, three zero bytes or 10.8
    // with one byte more, is treated like a newer version.
    const Case cases[] = {{TestArchive::version(10, 8), true},       {TestArchive::version(10, 7), true},
                          {TestArchive::version(9, 20), true},       {TestArchive::version(10, 9), false},
                          {TestArchive::version(11, 0), false},      {std::string(3, '\0'), false},
                          {TestArchive::version(10, 8) + "x", false}};
    int index = 0;
    for (const Case& c : cases)
    {
        const fs::path file = root / ("v" + std::to_string(index++) + ".pvproj");
        TestArchive::write(file.wstring(), {{"version", c.version}, {"project.xml", xml}});
        services.messages.clear();
        // The prepared reply to the question. With it the download page is opened for each refused
        // file, which the count at the end relies on.
        services.answers = {6};
        XProject& project = make_project("V" + std::to_string(index));
        EXPECT_EQ(project.load(file.wstring()), c.opens) << index;
        if (c.opens)
        {
            EXPECT_TRUE(services.messages.empty());
            continue;
        }
        ASSERT_EQ(services.messages.size(), 1u);
        EXPECT_EQ(last_message(), L"The project '" + file.filename().wstring() +
                                      L"' cannot be opened - you need a newer version of Parvane. Go to the "
                                      L"download page?");
        EXPECT_EQ(services.messages.back().button_set, PVNCommon::MESSAGE_BUTTONS_YES_NO);
        // The question's icon kind is 3, shown with the information icon.
        EXPECT_EQ(services.messages.back().icon_kind, PVNCommon::MESSAGE_ICON_QUESTION);
        EXPECT_EQ(PVNCommon::MessageBoxRequest::icon_of_kind(services.messages.back().icon_kind),
                  PVNCommon::MessageBoxIcon::information);
    }
    // One for each refused case: 10.9, 11.0, the zero bytes and the overlong entry.
    EXPECT_EQ(services.download_pages_opened, 4);

    const fs::path without = root / "without.pvproj";
    // A version entry that is absent is another matter than one that is too new: the load ends
    // with an unpacking error and no question is asked.
    TestArchive::write(without.wstring(), {{"project.xml", xml}});
    XProject& project = make_project("Without");
    EXPECT_FALSE(project.load(without.wstring()));
    EXPECT_EQ(last_message(), L"Error: Could not unpack project files to " + project.get_work_folder() +
                                  L" - The project archive has no entry 'version'.");
}

TEST_F(ProjectFileTest, ProjectSettingsDecideTheSelection)
{
    // The order names artboards of the project.
    const std::string xml = saved_project_xml({5, 2, 7});
    // The two positions enclose the whole element with its tags, so with_settings can swap it for
    // another or, given an empty text, drop it.
    const std::size_t begin = xml.find("<ProjectSettings");
    const std::size_t end = xml.find("</ProjectSettings>") + std::string("</ProjectSettings>").size();
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const auto with_settings = [&](const std::string& settings) {
        return xml.substr(0, begin) + settings + xml.substr(end);
    };
    const auto order = [](std::initializer_list<int> ids) {
        std::string text = "<ArtboardsUIOrder>";
        for (int id : ids)
            text += "<ID value=\"" + std::to_string(id) + "\"/>";
        return text + "</ArtboardsUIOrder>";
    };
    struct Case
    {
        std::string settings;
        bool opens;
        std::uint32_t selected;
        std::vector<std::uint32_t> order;
    };
    // Without settings there is no selection and no order. An order without a selected id is
    // refused. The unknown id 9 falls back to the last ordered artboard, 7, while 2 is in the
    // order and stays. In the last case 2 exists as an artboard but nothing is ordered, so there
    // is nothing to fall back on and no artboard is selected.
    const Case cases[] = {
        {"", true, XProject::NO_ARTBOARD, {}},
        {"<ProjectSettings>" + order({5, 2, 7}) + "</ProjectSettings>", false, 0, {}},
        {"<ProjectSettings><SelectedArtboardID value=\"9\"/>" + order({5, 2, 7}) + "</ProjectSettings>",
         true,
         7,
         {5, 2, 7}},
        {"<ProjectSettings><SelectedArtboardID value=\"2\"/>" + order({5, 2, 7}) + "</ProjectSettings>",
         true,
         2,
         {5, 2, 7}},
        {"<ProjectSettings><SelectedArtboardID value=\"2\"/></ProjectSettings>", true, XProject::NO_ARTBOARD, {}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const fs::path file = root / ("s" + std::to_string(index++) + ".pvproj");
        TestArchive::write(file.wstring(),
                           {{"version", TestArchive::version(10, 8)}, {"project.xml", with_settings(c.settings)}});
        XProject& project = make_project("S" + std::to_string(index));
        services.messages.clear();
        // The expected outcome may be a refusal. The checks of selection and order further down
        // apply to files that open.
        ASSERT_EQ(project.load(file.wstring()), c.opens) << c.settings;
        if (!c.opens)
        {
            EXPECT_EQ(last_message(), L"Error: Could not read project data from unpacked temporary files.")
                << Zelk::Strings::to_utf8(last_message());
            continue;
        }
        EXPECT_EQ(project.get_selected_artboard_id(), c.selected) << c.settings;
        EXPECT_EQ(project.get_artboards_ui_order(), c.order) << c.settings;
    }
}

TEST_F(ProjectFileTest, HostileArchivesWriteNothingOutsideTheWorkFolder)
{
    const std::string xml = saved_project_xml();
    const std::string version = TestArchive::version(10, 8);
    struct Case
    {
        const char* what;
        std::vector<TestArchive::Entry> extra;
    };
    // The fields after the content are the Unix mode and the declared size. Mode 0120777 marks a
    // symbolic link, whose content is its target, and 0020666 a character device. The entry of
    // lying size holds a mebibyte but declares 1000 bytes.
    const std::vector<Case> cases = {
        {"parent step", {{"../escape.txt", "x"}}},
        {"absolute name", {{(root / "absolute.txt").string(), "x"}}},
        {"parent steps inside", {{"Images/../../escape.txt", "x"}}},
        {"backslashes", {{"..\\escape.txt", "x"}}},
        {"current folder step", {{"Images/./escape.txt", "x"}}},
        {"empty part", {{"Images//escape.txt", "x"}}},
        {"symbolic link", {{"Images/link", (root / "escape.txt").string(), 0120777}}},
        {"device", {{"Images/device", "", 0020666}}},
        {"lying size", {{"Images/big.bin", std::string(1 << 20, 'a'), 0, 1000}}},
        {"control character", {{"Images/bad\x01name", "x"}}},
    };
    for (const Case& c : cases)
    {
        const fs::path file = root / "hostile" / "archive.pvproj";
        fs::create_directories(file.parent_path());
        // The version and the description are good, so the extra entry alone causes the refusal.
        std::vector<TestArchive::Entry> entries = {{"version", version}, {"project.xml", xml}};
        entries.insert(entries.end(), c.extra.begin(), c.extra.end());
        TestArchive::write(file.wstring(), entries);
        // Taken after the archive is written, so that the archive itself does not count as a new
        // file.
        const std::set<std::string> before = files_under(root);
        // The work folder lies two levels below the root, so a file that escaped by one parent
        // step would land in work, still inside the tree that is compared.
        XProject& project = make_project("work/Project");
        services.messages.clear();
        EXPECT_FALSE(project.load(file.wstring())) << c.what;
        ASSERT_EQ(services.messages.size(), 1u) << c.what;
        EXPECT_EQ(
            last_message().rfind(L"Error: Could not unpack project files to " + project.get_work_folder() + L" - ", 0),
            0u)
            << c.what << ": " << Zelk::Strings::narrow(last_message());
        // Nothing new anywhere, the work folder emptied again.
        EXPECT_EQ(files_under(root), before) << c.what;
        // Released and removed at once: the next case uses the same work folder, and the fixture
        // must not release this project again.
        project.release();
        projects.pop_back();
    }
}

TEST_F(ProjectFileTest, ArchiveLimitsStopBombsBeforeTheyFillTheDisk)
{
    const fs::path target = root / "target";
    fs::create_directories(target);
    PVN::ProjectArchive::Limits limits;
    limits.max_entries = 10;
    limits.max_entry_size = 1 << 20;
    limits.max_total_size = 3 << 20;
    // Goes straight to the archive class, so that small limits can stand in for the ones used in a
    // project load.
    const auto extract = [&](const std::vector<TestArchive::Entry>& entries) {
        const fs::path file = root / "bomb.zip";
        TestArchive::write(file.wstring(), entries);
        PVN::ProjectArchive archive(file.wstring());
        archive.extract_all(target.wstring(), limits);
        archive.close();
    };
    // Exactly the largest size allowed for one entry, so a single byte more is too much.
    const std::string megabyte(1 << 20, '\0');
    std::vector<TestArchive::Entry> many;
    for (int i = 0; i < 11; ++i)
        many.push_back({"f" + std::to_string(i), "x"});
    struct Case
    {
        const char* what;
        std::vector<TestArchive::Entry> entries;
    };
    // Each case passes one limit by the least amount: one byte over the entry size, one byte after
    // three full megabytes, 11 entries against 10. The last entry declares 16 bytes but holds a
    // megabyte, which shows only while it is being unpacked.
    const std::vector<Case> cases = {
        {"an entry over the size cap", {{"zeros", megabyte + "x"}}},
        {"entries over the total cap", {{"a", megabyte}, {"b", megabyte}, {"c", megabyte}, {"d", "x"}}},
        {"too many entries", many},
        {"an entry inflating past its size", {{"zeros", megabyte, 0, 16}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_THROW(extract(c.entries), Zelk::Exception) << c.what;
        // Checks come before writing; only the lying entry starts, and stops at its declared size.
        for (const std::string& name : files_under(target))
            EXPECT_LE(fs::file_size(target / name), 16u) << c.what << " " << name;
        // Emptied after each case, so the next one does not measure files left by this one.
        PVN::WorkFolder::clear(target.wstring());
    }
    // The lying entry is named with what is wrong.
    try
    {
        extract({{"zeros", megabyte, 0, 16}});
        ADD_FAILURE() << "the lying entry was extracted";
    }
    catch (const Zelk::Exception& error)
    {
        EXPECT_EQ(error.get_message(),
                  L"The project archive entry 'zeros' is refused: it is larger than its declared size.");
    }
    PVN::WorkFolder::clear(target.wstring());
    // The counterpart to the refusals: an entry of exactly the maximum size is accepted, and the
    // folder for Images/b is made on the way.
    extract({{"a", megabyte}, {"Images/b", "small"}});
    EXPECT_EQ(files_under(target), (std::set<std::string>{"a", "Images/b"}));
    // A repeated name: each entry comes from its own record, the later one replacing the earlier.
    PVN::WorkFolder::clear(target.wstring());
    // The second content is shorter than the first, so bytes left over from the longer one would
    // show in the comparison.
    extract({{"a", "a longer first entry"}, {"a", "2nd"}});
    EXPECT_EQ(read_text(target / "a"), "2nd");
}

TEST_F(ProjectFileTest, HostileProjectValuesAreRefusedWholly)
{
    const std::string xml = saved_project_xml();
    // Changes the first occurrence and nothing else. A text that is not found is reported as a
    // failure, because the case would otherwise load an undamaged file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        const std::size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? xml : xml.substr(0, at) + to + xml.substr(at + from.size());
    };
    const std::size_t artboard_begin = xml.find("<Artboard>");
    const std::size_t artboard_end = xml.find("</Artboard>") + std::string("</Artboard>").size();
    // The whole element is needed for the duplicate case: repeating it gives two well-formed
    // artboards whose one fault is their shared id.
    const std::string artboard = xml.substr(artboard_begin, artboard_end - artboard_begin);
    struct Case
    {
        const char* what;
        std::string xml;
    };
    const std::vector<Case> cases = {
        {"extension with a path", replaced("<FileExt value=\"png\"/>", "<FileExt value=\"../../x\"/>")},
        {"empty extension", replaced("<FileExt value=\"png\"/>", "<FileExt value=\"\"/>")},
        {"long extension", replaced("<FileExt value=\"png\"/>", "<FileExt value=\"abcdefghi\"/>")},
        {"image width 0", replaced("<Width value=\"5\"/>", "<Width value=\"0\"/>")},
        {"artboard height too large", replaced("<Height value=\"32\"/>", "<Height value=\"70000\"/>")},
        {"zoom outside the preview's set",
         replaced("<PreviewZoomFactor value=\"1\"/>", "<PreviewZoomFactor value=\"3\"/>")},
        {"duplicate artboard id", replaced(artboard, artboard + artboard)},
        {"duplicate image id",
         [&] {
             const std::size_t begin = xml.find("<Image>");
             const std::size_t end = xml.find("</Image>") + std::string("</Image>").size();
             const std::string image = xml.substr(begin, end - begin);
             return replaced(image, image + image);
         }()},
    };
    for (const Case& c : cases)
    {
        const fs::path file = root / "values.pvproj";
        TestArchive::write(file.wstring(), {{"version", TestArchive::version(10, 8)}, {"project.xml", c.xml}});
        XProject& project = make_project("Values");
        services.messages.clear();
        EXPECT_FALSE(project.load(file.wstring())) << c.what;
        ASSERT_FALSE(services.messages.empty()) << c.what;
        EXPECT_EQ(last_message(), L"Error: Could not read project data from unpacked temporary files.")
            << c.what << ": " << Zelk::Strings::to_utf8(last_message());
        // Refused wholly means that the undamaged parts are not kept either: a bad image leaves no
        // artboard behind, and a bad artboard no image.
        EXPECT_TRUE(project.get_artboards().empty()) << c.what;
        EXPECT_TRUE(project.get_images().empty()) << c.what;
        // The cases share one work folder name, so each project is released and dropped before the
        // next is made, which also keeps the fixture from releasing it twice.
        project.release();
        projects.pop_back();
    }
}

TEST_F(ProjectFileTest, AFailedSaveKeepsTheProjectModifiedAndTheOldFile)
{
    XProject& project = make_project();
    project.add_artboard(std::make_unique<Artboard>(&project));
    // No file name: nothing is written.
    project.save();
    EXPECT_EQ(last_message(), L"Error: Could not save project data to temporary files.");
    // A failure's icon kind is 4 with button set 0.
    EXPECT_EQ(services.messages.back().icon_kind, PVNCommon::MESSAGE_ICON_FAILURE);
    EXPECT_EQ(services.messages.back().button_set, PVNCommon::MESSAGE_BUTTONS_OK);
    EXPECT_TRUE(project.is_modified());

    // A destination the file cannot replace (a folder with content): the folder stays as it was.
    const fs::path folder = root / "taken.pvproj";
    write_text(folder / "keep.txt", "keep");
    // Packing succeeds here and just the last step fails, so the message names the destination
    // file and not the work folder.
    project.save_as(folder.wstring());
    EXPECT_EQ(last_message(), L"Error: Could not copy the temporary project file to taken.pvproj");
    EXPECT_TRUE(project.is_modified());
    EXPECT_EQ(read_text(folder / "keep.txt"), "keep");
    // A destination in a missing folder.
    project.save_as((root / "missing" / "a.pvproj").wstring());
    EXPECT_EQ(last_message(), L"Error: Could not copy the temporary project file to a.pvproj");
    EXPECT_TRUE(project.is_modified());
    // The temporary archive stays beside the work folder, and nothing else is left in either place.
    EXPECT_TRUE(fs::is_regular_file(root / "tmp.pvpoj"));
    // The search for a slash followed by a dot finds hidden files in subfolders, and the test of
    // the first character finds those directly in the root. A temporary file left by a replacement
    // would have such a name.
    for (const std::string& name : files_under(root))
        EXPECT_TRUE(name.find("/.") == std::string::npos && name[0] != '.') << name;

    // A good save replaces an old file whole.
    const fs::path file = root / "good.pvproj";
    write_text(file, "old content");
    // An uncommon set of permissions, so that finding it again after the save shows it was carried
    // over and not given by default.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The earlier messages are kept, so success is shown by an unchanged count.
    const std::size_t messages = services.messages.size();
    project.save_as(file.wstring());
    EXPECT_EQ(services.messages.size(), messages);
    EXPECT_FALSE(project.is_modified());
    EXPECT_NE(read_text(file), "old content");
    // A saved project leaves no temporary archive.
    EXPECT_FALSE(fs::exists(root / "tmp.pvpoj"));
    // The replaced file keeps its permissions.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The archive of a project fills the disk: the message names the work folder and the archive call that failed,
// and the project stays modified.
TEST_F(ProjectFileTest, APackThatFillsTheDiskNamesTheArchiveCallThatFailed)
{
    ParvaneTest::ScratchMount mount(1024 * 1024);
    // Mounting a file system may not be permitted where the tests run; the test is then skipped
    // with the reason.
    if (!mount.mounted())
        GTEST_SKIP() << mount.reason();
    // The temporary archive is made beside the work folder, so it lands on the small mount too.
    // The destination lies outside it, which makes the packing fail and not the copy.
    projects.push_back(std::make_unique<XProject>(PVN::DocumentServices::get(), (mount.path() / "Project").wstring()));
    XProject& project = *projects.back();
    // Data that do not compress, more than the room left for their archive.
    std::string noise(256 * 1024, '\0');
    // A fixed seed gives the same bytes on each run. Random bytes hardly compress, so the archive
    // needs about 256 KiB.
    std::mt19937 random(7);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    write_text(mount.path() / "Project" / "noise.bin", noise);
    // The noise has to be written first, as there would be no room for it afterwards.
    mount.fill();
    // Room for the project's own small files, not for the archive.
    const fs::path filler = mount.path() / ".filler";
    // Frees 64 KiB, a quarter of what the archive needs.
    fs::resize_file(filler, fs::file_size(filler) - 64 * 1024);

    project.save_as((root / "full.pvproj").wstring());
    // The prefix ends with the beginning of the archive call's name and the suffix follows that
    // name, so the test does not depend on which call runs out of room.
    const std::wstring prefix = L"Error: Could not pack the contents of " + project.get_work_folder() +
                                L" into the temporary project file - zip";
    const std::wstring suffix = L" failed";
    const std::wstring& message = last_message();
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << Zelk::Strings::narrow(message);
    // The length is compared first: for a shorter message the subtraction would wrap around and
    // compare would throw.
    EXPECT_TRUE(message.size() > suffix.size() &&
                message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0)
        << Zelk::Strings::narrow(message);
    EXPECT_TRUE(project.is_modified());
}

TEST_F(ProjectFileTest, AFailedReplacementLeavesTheTargetAndNoTemporaryFile)
{
    const fs::path target = root / "target.bin";
    write_text(target, "old");
    // The source does not exist, so the copy fails before the target is replaced. The target keeps
    // its content, and the temporary file is removed on the way out.
    EXPECT_THROW(PVN::SafeFileReplace::copy_over((root / "absent").wstring(), target.wstring()), Zelk::Exception);
    EXPECT_EQ(read_text(target), "old");
    EXPECT_EQ(files_under(root), std::set<std::string>{"target.bin"});
    {
        // Going out of scope without a commit abandons the replacement: the destructor removes the
        // temporary file, though it was already written, and the target is never touched.
        PVN::SafeFileReplace abandoned(target.wstring());
        write_text(abandoned.get_temporary_path(), "new");
    }
    EXPECT_EQ(read_text(target), "old");
    EXPECT_EQ(files_under(root), std::set<std::string>{"target.bin"});
}

// A saved picture, project or export keeps the permissions of the file it replaces; a new one gets those of the
// user's mask, as other desktop programs' files do (0604 is neither 0600 nor what the mask 027 gives).
TEST_F(ProjectFileTest, AReplacementKeepsTheReplacedFilesPermissionsOrTakesTheMasks)
{
    write_text(root / "kept.png", "old");
    ASSERT_EQ(::chmod((root / "kept.png").c_str(), 0604), 0);
    // The mask belongs to the whole process, so the old one is put back right after the two saves.
    const mode_t mask = ::umask(027);
    for (const char* name : {"kept.png", "new.png"})
    {
        PVN::SafeFileReplace save((root / name).wstring());
        write_text(save.get_temporary_path(), "new");
        save.commit();
    }
    ::umask(mask);
    // The struct keyword is needed because a function of the same name hides the type. The empty
    // braces set the fields to zero.
    struct stat kept
    {
    };
    struct stat fresh
    {
    };
    ASSERT_EQ(::stat((root / "kept.png").c_str(), &kept), 0);
    ASSERT_EQ(::stat((root / "new.png").c_str(), &fresh), 0);
    // The mask 07777 cuts off the file type bits that st_mode also holds. The new file gets 0640,
    // which is 0666 without the bits of 027.
    EXPECT_EQ(kept.st_mode & 07777, 0604u);
    EXPECT_EQ(fresh.st_mode & 07777, 0640u);
    EXPECT_EQ(read_text(root / "kept.png"), "new");
    EXPECT_EQ(files_under(root), (std::set<std::string>{"kept.png", "new.png"}));
}

// A save killed while it wrote leaves its hidden temporary file; the next save to the folder removes it, but not
// one that a save under way holds, nor files that only look alike.
TEST_F(ProjectFileTest, TheNextSaveRemovesLeftoverTemporariesThatNoSaveHolds)
{
    const auto place = [&](const char* name, mode_t mode) {
        write_text(root / name, "partial picture");
        ASSERT_EQ(::chmod((root / name).c_str(), mode), 0);
    };
    // The first two are leftovers and go, the second although it belongs to another file name. The
    // others each miss one mark: the .txt extension is none that these saves write, one name has
    // no leading dot, and one file has mode 0644 where a temporary file has 0600.
    place(".photo.png.Ab3xY9", 0600);
    place(".Holiday.pvproj.000111", 0600);
    place(".notes.txt.Ab3xY9", 0600);
    place("photo.png.Ab3xY9", 0600);
    place(".shared.png.Ab3xY9", 0644);
    // Stays open during the save below, standing for a save under way in the same folder. Its
    // temporary file looks like a leftover but must be passed over.
    PVN::SafeFileReplace running((root / "running.png").wstring());
    // Part of the name is chosen at run time, so it has to be asked for.
    const std::string held = fs::path(running.get_temporary_path()).filename().string();
    {
        PVN::SafeFileReplace save((root / "photo.png").wstring());
        write_text(save.get_temporary_path(), "new");
        save.commit();
    }
    EXPECT_EQ(read_text(root / "photo.png"), "new");
    EXPECT_EQ(files_under(root), (std::set<std::string>{"photo.png", held, ".notes.txt.Ab3xY9", "photo.png.Ab3xY9",
                                                        ".shared.png.Ab3xY9"}));
    // The one held goes once its save has ended without removing it.
    running.discard();
    // Discarding gives up the file and the hold on it. A file put back under the same name is then
    // an ordinary leftover, and the count of 1 also shows that the three look-alikes are still
    // passed over.
    write_text(root / held, "left");
    ASSERT_EQ(::chmod((root / held).c_str(), 0600), 0);
    EXPECT_EQ(PVN::SafeFileReplace::remove_leftovers(root.wstring()), 1u);
    EXPECT_FALSE(fs::exists(root / held));
}

TEST_F(ProjectFileTest, TheWorkFolderIsEmptiedWithoutFollowingLinks)
{
    const fs::path outside = root / "outside";
    write_text(outside / "precious.txt", "keep");
    const fs::path work = root / "Linked";
    write_text(work / "old" / "file.txt", "old");
    fs::create_directory_symlink(outside, work / "link");
    fs::create_symlink(outside / "precious.txt", work / "old" / "file-link");
    // Making the project is what empties the folder. The links have to be removed as links:
    // following the first would delete the content of the outside folder, and it lies at the top
    // level while the second sits deeper.
    XProject& project = make_project("Linked");
    EXPECT_EQ(read_text(outside / "precious.txt"), "keep");
    EXPECT_FALSE(fs::exists(work / "link"));
    EXPECT_FALSE(fs::exists(work / "old"));
    // A link in the work folder's own place is replaced by a real folder.
    fs::create_directory_symlink(outside, root / "Pointing");
    XProject& second = make_project("Pointing");
    EXPECT_FALSE(fs::is_symlink(root / "Pointing"));
    // The project's subfolders are then made in the new, real folder.
    EXPECT_TRUE(fs::is_directory(root / "Pointing" / "Images"));
    EXPECT_EQ(files_under(outside), std::set<std::string>{"precious.txt"});
    (void)project;
    (void)second;
}

TEST_F(ProjectFileTest, FoldersAreMadeOnlyInsideTheirBaseAndNeverThroughALinkThere)
{
    const fs::path base = root / "Base";
    fs::create_directories(base);
    fs::create_directory_symlink(root, base / "link");
    // The first path leaves the base through the link, and the second is a sibling of it. The
    // third begins with the same letters as the base, so comparing the paths as plain text would
    // wrongly accept it.
    for (const fs::path& outside : {base / "link" / "x", root / "Other", root / "Base2" / "x"})
    {
        EXPECT_THROW(PVN::WorkFolder::create(outside.wstring(), base.wstring()), Zelk::StateError) << outside;
        EXPECT_FALSE(fs::exists(outside)) << outside;
    }
    // The missing levels in between are made as well, here a before b.
    PVN::WorkFolder::create((base / "a" / "b").wstring(), base.wstring());
    EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
}

TEST_F(ProjectFileTest, ATemporaryFolderReachedThroughALinkStillHoldsProjects)
{
    // The user's temporary folder may lie behind a link (a home folder mounted elsewhere): only links inside the
    // work folder are refused.
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "home");
    XProject& project = make_project("home/Project");
    // Looked up by the real path and not through the link, which shows where the project's folders
    // actually went.
    EXPECT_TRUE(fs::is_directory(root / "elsewhere" / "Project" / "Thumbnails" / "Artboards"));
    project.add_artboard(std::make_unique<Artboard>(&project));
    const fs::path file = root / "linked.pvproj";
    project.save_as(file.wstring());
    ASSERT_TRUE(services.messages.empty()) << Zelk::Strings::narrow(last_message());
    XProject& reopened = make_project("home/Reopened");
    ASSERT_TRUE(reopened.load(file.wstring())) << Zelk::Strings::narrow(last_message());
    EXPECT_EQ(reopened.get_artboards().size(), 1u);
}

TEST_F(ProjectFileTest, AProjectWithoutArtboardsStillWritesTheirElement)
{
    XProject& project = make_project();
    project.save_as((root / "empty.pvproj").wstring());
    const std::string xml = read_text(root / "Project" / "project.xml");
    // Both spellings of an empty element mean the same in XML, so the test does not tie itself to
    // the writer's choice.
    EXPECT_TRUE(xml.find("<Artboards/>") != std::string::npos ||
                xml.find("<Artboards></Artboards>") != std::string::npos)
        << xml;
    XProject& reopened = make_project("Again");
    EXPECT_TRUE(reopened.load((root / "empty.pvproj").wstring()));
    EXPECT_TRUE(reopened.get_artboards().empty());
}

// The number of threads of this process.
std::size_t count_threads()
{
    // Linux lists one entry per thread of the process in this folder. The result is a snapshot, as
    // threads may start or end while it is read.
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST_F(ProjectFileTest, ArtboardCountIsCappedAndLoadingStartsNoThreadPerArtboard)
{
    const std::string xml = saved_project_xml();
    const std::size_t begin = xml.find("<Artboard>");
    const std::size_t end = xml.find("</Artboard>") + std::string("</Artboard>").size();
    const std::string artboard = xml.substr(begin, end - begin);
    const std::string id = "<ID value=\"0\"/>";
    // The loop below replaces this text in every copy, so the test stops here if the saved
    // artboard does not have the id 0.
    ASSERT_NE(artboard.find(id), std::string::npos) << artboard;
    // Repeats the artboard with the ids 0 to count - 1. They have to differ, or the duplicate
    // check would refuse the file before the number of artboards mattered.
    const auto with_artboards = [&](std::uint32_t count) {
        std::string all;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string copy = artboard;
            copy.replace(copy.find(id), id.size(), "<ID value=\"" + std::to_string(i) + "\"/>");
            all += copy;
        }
        return xml.substr(0, begin) + all + xml.substr(end);
    };

    // The most artboards a project holds load without a thread per artboard.
    const fs::path file = root / "many.pvproj";
    TestArchive::write(file.wstring(), {{"version", TestArchive::version(10, 8)},
                                        {"project.xml", with_artboards(XProject::MAX_ARTBOARDS)}});
    XProject& project = make_project("Many");
    // Counted before the sampling thread starts, which is why the limit below allows one thread
    // more.
    const std::size_t before = count_threads();
    std::atomic<bool> loading = true;
    std::atomic<std::size_t> most = 0;
    // Samples the number of threads about every two milliseconds while the load runs, since a
    // count taken afterwards would miss threads that have already ended.
    std::thread counter([&] {
        while (loading)
        {
            most = std::max<std::size_t>(most, count_threads());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const bool loaded = project.load(file.wstring());
    most = std::max<std::size_t>(most, count_threads());
    loading = false;
    // The thread has to be joined before the first ASSERT. A failing ASSERT returns from the test,
    // and destroying a thread that is still joinable ends the whole program.
    counter.join();
    ASSERT_TRUE(loaded) << (services.messages.empty() ? std::string() : Zelk::Strings::to_utf8(last_message()));
    EXPECT_EQ(project.get_artboards().size(), XProject::MAX_ARTBOARDS);
    // The counting thread, and at most a small pool.
    EXPECT_LE(most, before + 1 + std::thread::hardware_concurrency()) << before;

    // One more is refused with the load message.
    TestArchive::write(file.wstring(), {{"version", TestArchive::version(10, 8)},
                                        {"project.xml", with_artboards(XProject::MAX_ARTBOARDS + 1)}});
    // A fresh project, so the empty artboard list at the end cannot be mixed up with the thousand
    // loaded before.
    XProject& refused = make_project("TooMany");
    services.messages.clear();
    EXPECT_FALSE(refused.load(file.wstring()));
    ASSERT_FALSE(services.messages.empty());
    EXPECT_EQ(last_message(), L"Error: Could not read project data from unpacked temporary files.");
    EXPECT_TRUE(refused.get_artboards().empty());
}

TEST_F(ProjectFileTest, TheArtboardOrderNamesEachArtboardOnce)
{
    // Two artboards (ids 3 and 4) and an order list of a hundred thousand ids, repeated and unknown ones.
    const std::string xml = saved_project_xml({3});
    std::string ids;
    // Of every seven numbers the first gives 4, the second 3 and the rest an unknown id: the list
    // begins 4, 3, 1002, 1003. The first mention counts, so the order comes out as {4, 3} however
    // often both are repeated.
    for (int i = 0; i < 100000; ++i)
        ids += "<ID value=\"" + std::to_string(i % 7 == 0 ? 4 : i % 7 == 1 ? 3 : 1000 + i) + "\"/>";
    const std::size_t begin = xml.find("<ProjectSettings");
    const std::size_t end = xml.find("</ProjectSettings>") + std::string("</ProjectSettings>").size();
    const std::string settings = "<ProjectSettings><SelectedArtboardID value=\"3\"/><ArtboardsUIOrder>" + ids +
                                 "</ArtboardsUIOrder></ProjectSettings>";
    const fs::path file = root / "order.pvproj";
    TestArchive::write(file.wstring(), {{"version", TestArchive::version(10, 8)},
                                        {"project.xml", xml.substr(0, begin) + settings + xml.substr(end)}});
    XProject& project = make_project("Order");
    ASSERT_TRUE(project.load(file.wstring()));
    EXPECT_EQ(project.get_artboards_ui_order(), (std::vector<std::uint32_t>{4, 3}));
    // The stored selection 3 is among the ordered artboards, so it stays and does not fall back to
    // the last one.
    EXPECT_EQ(project.get_selected_artboard_id(), 3u);
}

// Export and save targets where a FIFO lies are refused with the target's name, before and after writing; the
// FIFO stays and no temporary file is left.
TEST_F(ProjectFileTest, AReplacementNeverTakesThePlaceOfAFifo)
{
    const fs::path fifo = root / "export.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_text(root / "source.bin", "new");
    // The target is checked on construction, so the refusal comes before the caller has spent any
    // time on writing.
    EXPECT_THROW(PVN::SafeFileReplace replacement(fifo.wstring()), Zelk::IO::NotRegularFile);
    EXPECT_THROW(PVN::SafeFileReplace::copy_over((root / "source.bin").wstring(), fifo.wstring()),
                 Zelk::IO::NotRegularFile);
    const fs::path late = root / "late.png";
    {
        // Nothing lies at the target yet, so construction passes. The FIFO appears after the
        // content is written, and commit has to look again, because a rename would simply take its
        // place.
        PVN::SafeFileReplace replacement(late.wstring());
        write_text(replacement.get_temporary_path(), "new");
        ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
        EXPECT_THROW(replacement.commit(), Zelk::IO::NotRegularFile);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_fifo(late));
    // FIFOs are listed here because they are not folders. The block above has ended, so the
    // temporary file of the refused commit must be gone too.
    EXPECT_EQ(files_under(root), (std::set<std::string>{"export.png", "late.png", "source.bin"}));
}

} // namespace
