// Reading filter files: the full read with its version statuses and fallback, reading from streams, and
// the quick read of the "Information" element.
#include "support/FilterText.h"

#include "PVNLib/Filters/FilterInfo.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/Preset.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace PVNLib;

namespace
{

// Each byte becomes one wide character, which is right for ASCII only: a UTF-8 sequence of several
// bytes would come out as several characters.
std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Replaces the first occurrence only. If the text is not found, the test is marked as failed and
// goes on with the text unchanged, so a fixture that no longer matches is reported here and not
// just as an unexpected status later.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t found = text.find(from);
    EXPECT_NE(found, std::string::npos) << from;
    if (found != std::string::npos)
        text.replace(found, from.size(), to);
    return text;
}

// A file of the test's own, removed when the test ends.
class TemporaryFile
{
public:
    // The process id keeps test programs running side by side apart, and the counter keeps the
    // files of one process apart. The unnamed stream is closed at the end of its statement, so the
    // content is written before a test opens the file.
    explicit TemporaryFile(const std::string& content)
        : m_path("/tmp/pvn_filter_reading_" + std::to_string(getpid()) + "_" + std::to_string(counter()++) + ".pvxml")
    {
        std::ofstream(m_path, std::ios::binary) << content;
    }
    ~TemporaryFile() { std::remove(m_path.c_str()); }
    std::wstring path() const { return wide(m_path); }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }
    std::string m_path;
};

// Has to match the fixture's attributes character for character, with their order and spacing,
// since the tests find and swap this text to make files of other versions.
const std::string VERSION_TEXT = "major_version=\"10\" minor_version=\"8\"";

} // namespace

TEST(FilterFileReadingTest, AFilterFileGivesItsInformationVersionAndPresets)
{
    FilterInfo info;
    Version version;
    const std::wstring path = wide(ParvaneTests::filter_fixture_path("minimal_filter.pvxml"));
    ASSERT_EQ(info.load(path, version), FILTER_READ_OK);
    EXPECT_EQ(version, Version(10, 8));
    EXPECT_EQ(info.get_path(), path);
    EXPECT_NE(info.get_time(), 0);
    EXPECT_TRUE(info.is_loaded());
    EXPECT_FALSE(info.is_not_bound());
    EXPECT_EQ(info.get_name(), L"Minimal");
    EXPECT_EQ(info.get_author(), L"tester");
    EXPECT_EQ(info.get_description().get_value(), L"A result only");

    // The count includes the default preset, which has number 0; number 1 is the first preset
    // after it.
    ASSERT_EQ(info.get_presets_count(), 2u);
    EXPECT_EQ(info.get_default_preset().get_preview_image(), L"GARLIC_OPAQUE");
    EXPECT_EQ(info.get_default_preset().get_settings().m_variation, 4u);
    const Preset& second = info.get_preset(1);
    EXPECT_EQ(second.get_settings().m_size_factor, 4.0);
    EXPECT_DOUBLE_EQ(second.get_settings().m_jittering, 1.0);
    EXPECT_EQ(second.get_notes(), L"Second\r\nline");

    const SettingsOverrides overrides = info.get_settings_overrides();
    EXPECT_EQ(overrides.m_size, 1u);
    EXPECT_EQ(overrides.m_seamless, 2u);
    EXPECT_EQ(overrides.m_result_blending, 3u);
    EXPECT_FALSE(info.is_controls_order_automatic());
    EXPECT_EQ(info.get_controls_order(), (std::vector<std::wstring>{L"first", L"second", L"third"}));

    // The data keeps only what the filter information does not hold itself.
    const Serialization::DataItem& data = info.get_data_item();
    for (const wchar_t* name : {L"Information", L"SettingsOverride", L"Presets", L"Locks", L"ControlsOrder"})
        EXPECT_FALSE(data.has_item(name)) << name;
    EXPECT_TRUE(data.has_item(L"Components"));
    EXPECT_TRUE(data.has_item(L"FilterEditor"));
}

TEST(FilterFileReadingTest, VersionStatuses)
{
    const std::string text = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("minimal_filter.pvxml"));
    struct Case
    {
        const char* version;
        uint32_t status;
        Version read;
    };
    // The fixture's own 10.8 loads without complaint. One minor step above it is already too new,
    // and a higher major is reported as such even with minor 0. The major decides first, so 9.999
    // is still older than 10.8.
    const Case cases[] = {{"major_version=\"10\" minor_version=\"9\"", FILTER_READ_NEWER_MINOR, Version(10, 9)},
                          {"major_version=\"11\" minor_version=\"0\"", FILTER_READ_NEWER_MAJOR, Version(11, 0)},
                          {"major_version=\"9\" minor_version=\"999\"", FILTER_READ_OK, Version(9, 999)}};
    for (const Case& c : cases)
    {
        const TemporaryFile file(replaced(text, VERSION_TEXT, c.version));
        FilterInfo info;
        Version version;
        EXPECT_EQ(info.load(file.path(), version), c.status) << c.version;
        EXPECT_EQ(version, c.read);
        // The version is reported in each of these cases, but only the OK status leaves the filter
        // loaded.
        EXPECT_EQ(info.is_loaded(), c.status == FILTER_READ_OK);
    }

    // A version pair out of range is refused by the version type, not answered with a status.
    const TemporaryFile invalid(replaced(text, VERSION_TEXT, "major_version=\"100\" minor_version=\"0\""));
    FilterInfo info;
    Version version;
    // Here load throws where the cases above return a status, so a caller has to be ready for
    // both.
    EXPECT_THROW(info.load(invalid.path(), version), Zelk::StateError);
}

TEST(FilterFileReadingTest, UnreadableFilesFallBackToTheirVersion)
{
    const std::string text = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("minimal_filter.pvxml"));
    // An element the schema does not know: the lenient read still finds the version.
    const std::string unknown = replaced(text, "\t<FilterEditor>", "\t<Unknown/>\n\t<FilterEditor>");
    // Both files have the same unknown element and differ only in version. For 9.1 the version
    // cannot explain the failure, so the file is unreadable; for 11.1 it can, and the newer major
    // is reported instead.
    const TemporaryFile older(replaced(unknown, VERSION_TEXT, "major_version=\"9\" minor_version=\"1\""));
    const TemporaryFile newer(replaced(unknown, VERSION_TEXT, "major_version=\"11\" minor_version=\"1\""));
    const TemporaryFile no_major(replaced(text, "major_version=\"10\" ", ""));
    const TemporaryFile garbage("<Filter><Information major_version=");
    // The text is taken from "<Filter>" on, which drops whatever the fixture has before it, so the
    // new declaration and document type stand alone at the start. Such a file is refused without
    // even its version being read.
    const TemporaryFile doctype("<?xml version=\"1.0\"?><!DOCTYPE Filter [<!ENTITY x \"y\">]>" +
                                text.substr(text.find("<Filter>")));

    struct Case
    {
        // Points to the files above because a copied TemporaryFile would name the same file and
        // delete it when the copy is destroyed.
        const TemporaryFile* file;
        uint32_t status;
        Version read;
    };
    const Case cases[] = {{&older, FILTER_READ_UNREADABLE, Version(9, 1)},
                          {&newer, FILTER_READ_NEWER_MAJOR, Version(11, 1)},
                          {&no_major, FILTER_READ_UNREADABLE, Version()},
                          {&garbage, FILTER_READ_UNREADABLE, Version()},
                          {&doctype, FILTER_READ_UNREADABLE, Version()}};
    for (const Case& c : cases)
    {
        FilterInfo info;
        Version version;
        EXPECT_EQ(info.load(c.file->path(), version), c.status);
        EXPECT_EQ(version, c.read);
        EXPECT_FALSE(info.is_loaded());
        // A failed load must not bind the filter to the file, so the path stays empty.
        EXPECT_EQ(info.get_path(), L"");
    }
}

TEST(FilterFileReadingTest, ReadingFromStreams)
{
    const std::string text = ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("minimal_filter.pvxml"));
    Zelk::IO::MemoryStream stream;
    stream.write(text.size(), text.data());
    // Writing leaves the position behind the text, so it goes back to the start before the filter
    // is read.
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    Version version;
    auto [info, status] = FilterInfo::create_from_stream(stream, version);
    // The stream is released before the filter is looked at: from here on the filter has to stand
    // on its own data.
    stream.release();
    ASSERT_EQ(status, FILTER_READ_OK);
    // A stream has no file behind it, so the filter gets an empty path and time 0 and counts as
    // not bound.
    EXPECT_EQ(info->get_path(), L"");
    EXPECT_EQ(info->get_time(), 0);
    EXPECT_TRUE(info->is_not_bound());
    info->save(L""); // a filter read from a stream is never written by the storage
    EXPECT_EQ(info->get_presets_count(), 2u);

    const std::string newer = replaced(text, VERSION_TEXT, "major_version=\"10\" minor_version=\"9\"");
    Zelk::IO::MemoryStream too_new;
    too_new.write(newer.size(), newer.data());
    too_new.seek(0, Zelk::IO::Stream::seek_from_start);
    try
    {
        // Unlike create_from_stream, this call returns no status for a filter it cannot take but
        // throws, with the status number in the message.
        FilterInfo::read_from_stream(too_new);
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        const std::wstring message = error.get_message();
        // A search that may only match at position 0 tests for a prefix. The stream's description
        // between the two checked pieces is left unchecked.
        EXPECT_EQ(message.rfind(L"Filter load from 'memory stream ", 0), 0u) << message;
        EXPECT_NE(message.find(L"' failed. Status: 2."), std::wstring::npos) << message;
    }
    too_new.release();
}

TEST(FilterFileReadingTest, QuickHeaderRead)
{
    FilterInfo info;
    Version version;
    // The author and the name both contain "/>" inside their quoted values. A reader that looked
    // for the end of the element without regard to quotes would stop in the middle of an
    // attribute.
    const std::wstring self_closing = wide(ParvaneTests::filter_fixture_path("header_self_closing.pvxml"));
    ASSERT_EQ(info.read_header(self_closing, version), FILTER_READ_OK);
    EXPECT_EQ(version, Version(10, 2));
    EXPECT_EQ(info.get_author(), L"a/>b");
    EXPECT_EQ(info.get_name(), L"Quoted \"/>");
    EXPECT_EQ(info.get_url(), L"http://example.com/x");
    // A quick read binds the filter to the file although its data is not loaded; the later load on
    // demand needs this path.
    EXPECT_EQ(info.get_path(), self_closing);
    EXPECT_FALSE(info.is_loaded());

    FilterInfo with_end_tag;
    ASSERT_EQ(with_end_tag.read_header(wide(ParvaneTests::filter_fixture_path("header_end_tag.pvxml")), version),
              FILTER_READ_OK);
    EXPECT_EQ(version, Version(9, 100));
    EXPECT_EQ(with_end_tag.get_keywords().get_value(), L"one two");

    // An "Information" element without attributes has a status of its own, and the version passed
    // in is not touched.
    FilterInfo none;
    Version untouched;
    EXPECT_EQ(none.read_header(wide(ParvaneTests::filter_fixture_path("header_no_attributes.pvxml")), untouched),
              FILTER_READ_NO_INFORMATION);
    EXPECT_EQ(untouched, Version());

    // Too new: the version is reported and the filter information stays as it was.
    const TemporaryFile newer(
        replaced(ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("header_end_tag.pvxml")),
                 "major_version=\"9\"", "major_version=\"12\""));
    FilterInfo unchanged;
    EXPECT_EQ(unchanged.read_header(newer.path(), version), FILTER_READ_NEWER_MAJOR);
    // Only the major was replaced, so the fixture's minor of 100 stays and 9.100 becomes 12.100.
    EXPECT_EQ(version, Version(12, 100));
    EXPECT_EQ(unchanged.get_path(), L"");
    EXPECT_EQ(unchanged.get_author(), L"");
}

TEST(FilterFileReadingTest, DataOfAQuickReadIsLoadedOnFirstUse)
{
    FilterInfo info;
    Version version;
    ASSERT_EQ(info.read_header(wide(ParvaneTests::filter_fixture_path("minimal_filter.pvxml")), version),
              FILTER_READ_OK);
    EXPECT_FALSE(info.is_loaded());
    // This call triggers the full read of the file named by the quick read; the presets are there
    // afterwards as well.
    EXPECT_TRUE(info.get_data_item().has_item(L"Components"));
    EXPECT_EQ(info.get_presets_count(), 2u);

    // A file the full read refuses: the status and the version it needs are reported.
    const std::string broken =
        replaced(ParvaneTests::read_bytes(ParvaneTests::filter_fixture_path("minimal_filter.pvxml")),
                 "\t<FilterEditor>", "\t<Unknown/>\n\t<FilterEditor>");
    const TemporaryFile unreadable(broken);
    FilterInfo header;
    // The quick read accepts this file because the unknown element lies outside "Information"; the
    // full read below is the first to meet it.
    ASSERT_EQ(header.read_header(unreadable.path(), version), FILTER_READ_OK);
    ::testing::internal::CaptureStderr();
    try
    {
        header.get_data_item();
        ADD_FAILURE();
    }
    catch (const Zelk::StateError& error)
    {
        // The minor version is printed with three digits, so 10.8 appears as 10.008.
        EXPECT_EQ(error.get_message(),
                  L"Could not read filter 'Minimal', status (6), client version required (10.008).");
    }
    // Ends the capture started before the call. Besides throwing, the failed load writes the text
    // of the refused file to the error stream.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[PVNLib::FilterStorage] Failed filter dump:\n<?xml"), std::string::npos);
    EXPECT_FALSE(header.is_loaded());
}
