// pvn-reference-check: renders an example task list with the command-line renderer in a scratch folder of
// its own and compares every result with its reference picture, or (--update) makes the results the new
// references.
//
// Usage: pvn-reference-check --renderer PROGRAM --example-images PROGRAM --examples FOLDER
//                            --references FOLDER [--max X] [--mean X] [--update] TASK_LIST
//
// The task list names its files relative to the repository root, as the example task lists do. The scratch
// folder holds a copy of the examples folder and the source pictures of pvn-example-images; the renderer runs
// there with its user data and scratch files inside it. The reference of the result "dir/name.png" of the
// task list "stem.xml" is REFERENCES/stem/name.png. A result that is neither written nor has a reference is a
// task expected to fail. Updating removes the references that no result of the task list names any more. The task list is rendered a second time with one rendering thread, and every result
// must be the same bytes as with all threads. On a failure the scratch folder stays, with a difference
// picture next to each result outside the tolerance, and its path is printed.
#include "ImageDifference.h"
#include "ProgramRun.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

struct Settings
{
    std::string renderer;
    std::string example_images;
    fs::path examples;
    fs::path references;
    fs::path task_list;
    ParvaneTest::ImageTolerance tolerance;
    bool update = false;
};

std::string read_text(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_text(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string without_comments(const std::string& text)
{
    std::string out;
    std::size_t position = 0;
    for (std::size_t start; (start = text.find("<!--", position)) != std::string::npos;)
    {
        out += text.substr(position, start - position);
        const std::size_t end = text.find("-->", start + 4);
        position = end == std::string::npos ? text.size() : end + 3;
    }
    return out + text.substr(std::min(position, text.size()));
}

// Where the value of the attribute starts in the tag text, or npos.
std::size_t attribute_value(const std::string& tag, const std::string& name)
{
    for (std::size_t at = 0; (at = tag.find(name + "=\"", at)) != std::string::npos; at += name.size())
        if (at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1])))
            return at + name.size() + 2;
    return std::string::npos;
}

// The text of every element with that name, from "<name" to its closing ">".
std::vector<std::pair<std::size_t, std::size_t>> tags(const std::string& text, const std::string& name)
{
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t at = 0; (at = text.find("<" + name, at)) != std::string::npos; ++at)
    {
        const char next = at + name.size() + 1 < text.size() ? text[at + name.size() + 1] : '\0';
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            break;
        if (std::isspace(static_cast<unsigned char>(next)) || next == '>' || next == '/')
            found.emplace_back(at, end + 1 - at);
    }
    return found;
}

// The result paths of the task list, in task order.
std::vector<std::string> result_paths(const std::string& text)
{
    const std::string plain = without_comments(text);
    std::vector<std::string> paths;
    for (const auto& [at, length] : tags(plain, "Result"))
    {
        const std::string tag = plain.substr(at, length);
        const std::size_t value = attribute_value(tag, "path");
        if (value != std::string::npos)
            paths.push_back(tag.substr(value, tag.find('"', value) - value));
    }
    return paths;
}

// The task list with multithreading off in every task.
std::string single_threaded(const std::string& text)
{
    const std::string plain = without_comments(text);
    std::string out;
    std::size_t position = 0;
    for (std::size_t start; (start = plain.find("<Task>", position)) != std::string::npos;)
    {
        const std::size_t end = plain.find("</Task>", start);
        if (end == std::string::npos)
            break;
        std::string task = plain.substr(start, end - start);
        const auto options = tags(task, "UseMultithreading");
        if (!options.empty())
        {
            const std::string tag = task.substr(options.front().first, options.front().second);
            std::size_t value = attribute_value(tag, "value");
            if (value != std::string::npos)
            {
                value += options.front().first;
                task.replace(value, task.find('"', value) - value, "false");
            }
        }
        else if (const std::size_t at = task.find("<RenderingOptions>"); at != std::string::npos)
            task.insert(at + std::strlen("<RenderingOptions>"), "<UseMultithreading value=\"false\"/>");
        else
            task += "\t<RenderingOptions><UseMultithreading value=\"false\"/></RenderingOptions>\n\t";
        out += plain.substr(position, start - position) + task;
        position = end;
    }
    return out + plain.substr(position);
}

// The renderer's console output without its progress lines.
std::string console_text(const std::string& output)
{
    std::string text;
    std::string line;
    for (char c : output + "\n")
    {
        if (c != '\r' && c != '\n')
        {
            line += c;
            continue;
        }
        if (line.find_first_not_of(' ') != std::string::npos && line.find("% completed...") == std::string::npos)
            text += "  | " + line + "\n";
        line.clear();
    }
    return text;
}

// A scratch copy of the examples with the source pictures written, and the task list (possibly changed) in
// its place; renders it there and answers the console output.
std::string render_in(const Settings& settings, const fs::path& folder, const std::string& task_text)
{
    fs::create_directories(folder / "examples");
    for (const fs::directory_entry& entry : fs::directory_iterator(settings.examples))
    {
        const std::string name = entry.path().filename().string();
        if (name != "output" && name != "gallery")
            fs::copy(entry.path(), folder / "examples" / name, fs::copy_options::recursive);
    }
    const fs::path task_list = fs::path("examples") / "tasks" / settings.task_list.filename();
    write_text(folder / task_list, task_text);

    ParvaneTest::ProgramSetting setting;
    setting.working_folder = folder;
    const ParvaneTest::ProgramRun images = ParvaneTest::run_program(
        settings.example_images, {(folder / "examples" / "output" / "images").string()}, setting);
    if (images.status != 0)
        throw std::runtime_error("pvn-example-images failed with status " + std::to_string(images.status));
    // A guard against a hang only: a task list takes a minute and more under the address sanitizer on a busy
    // machine (the bombers' twelve tasks beside sixteen busy processes).
    constexpr unsigned render_alarm_seconds = 600;
    const ParvaneTest::ProgramRun run =
        ParvaneTest::run_in_folder(settings.renderer, {task_list.string()}, folder, render_alarm_seconds);
    if (!run.exited)
        throw std::runtime_error("the renderer did not finish:\n" + console_text(run.output));
    return run.output;
}

bool safe_relative(const std::string& path)
{
    const fs::path p(path);
    if (path.empty() || p.is_absolute() || !p.has_filename())
        return false;
    for (const fs::path& part : p)
        if (part == "..")
            return false;
    return true;
}

bool same_bytes(const fs::path& first, const fs::path& second)
{
    return read_text(first) == read_text(second);
}

int update(const Settings& settings, const fs::path& work, const std::vector<std::string>& results,
           const fs::path& reference_folder)
{
    const std::string output = render_in(settings, work, read_text(settings.task_list));
    fs::create_directories(reference_folder);
    std::set<std::string> kept;
    for (const std::string& result : results)
    {
        const fs::path name = fs::path(result).filename();
        const fs::path reference = reference_folder / name;
        if (fs::is_regular_file(work / result))
        {
            fs::copy_file(work / result, reference, fs::copy_options::overwrite_existing);
            kept.insert(name.string());
            std::printf("updated %s\n", reference.string().c_str());
        }
        else if (fs::exists(reference))
        {
            // A render that failed by accident must not cost a reference: it stays until removed by hand.
            kept.insert(name.string());
            std::printf("%s: NOT WRITTEN; its reference %s stays (remove it by hand if the task is meant to "
                        "fail)\n%s",
                        result.c_str(), reference.string().c_str(), console_text(output).c_str());
        }
        else
            std::printf("%s: not written, no reference (a task expected to fail)\n", result.c_str());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(reference_folder))
        if (!kept.count(entry.path().filename().string()))
        {
            fs::remove(entry.path());
            std::printf("removed %s (no result of the task list)\n", entry.path().string().c_str());
        }
    if (fs::is_empty(reference_folder))
        fs::remove(reference_folder);
    return 0;
}

int check(const Settings& settings, const fs::path& work, const std::vector<std::string>& results,
          const fs::path& reference_folder)
{
    const std::string text = read_text(settings.task_list);
    const fs::path all_threads = work / "all-threads";
    const fs::path one_thread = work / "one-thread";
    const std::string output = render_in(settings, all_threads, text);
    const std::string single_output = render_in(settings, one_thread, single_threaded(text));

    int failures = 0;
    for (const std::string& result : results)
    {
        const fs::path reference = reference_folder / fs::path(result).filename();
        const fs::path rendered = all_threads / result;
        const bool written = fs::is_regular_file(rendered);
        const bool single_written = fs::is_regular_file(one_thread / result);
        if (!written && !fs::exists(reference))
        {
            std::printf("%s: not written, no reference (a task expected to fail): ok\n", result.c_str());
            if (single_written)
            {
                std::printf("  FAIL: written with one rendering thread\n");
                ++failures;
            }
            continue;
        }
        if (!written)
        {
            std::printf("%s: FAIL: not written, but its reference %s exists\n", result.c_str(),
                        reference.string().c_str());
            ++failures;
            continue;
        }
        if (!fs::exists(reference))
        {
            std::printf("%s: FAIL: no reference %s; look at %s and, when it is right, run "
                        "scripts/update-references.sh %s\n",
                        result.c_str(), reference.string().c_str(), rendered.string().c_str(),
                        settings.task_list.filename().string().c_str());
            ++failures;
            continue;
        }
        const ParvaneTest::ImageRGBA expected = ParvaneTest::read_image(reference);
        const ParvaneTest::ImageRGBA actual = ParvaneTest::read_image(rendered);
        const ParvaneTest::ImageDifference difference = ParvaneTest::compare_images(expected, actual);
        const bool pass = difference.within(settings.tolerance);
        std::printf("%s: %s (%dx%d against %dx%d; tolerance max %.6g, mean %.6g): %s\n", result.c_str(),
                    difference.describe().c_str(), actual.get_width(), actual.get_height(), expected.get_width(),
                    expected.get_height(), settings.tolerance.max, settings.tolerance.mean, pass ? "ok" : "FAIL");
        if (!pass)
        {
            ++failures;
            if (difference.same_size)
            {
                fs::path diff = rendered;
                diff.replace_extension(".diff.png");
                ParvaneTest::write_difference_image(expected, actual, diff);
                std::printf("  difference picture: %s\n", diff.string().c_str());
            }
        }
        if (!single_written || !same_bytes(rendered, one_thread / result))
        {
            std::printf("  FAIL: one rendering thread gives different bytes than all threads (%s)\n",
                        (one_thread / result).string().c_str());
            ++failures;
        }
    }
    if (failures != 0)
        std::printf("renderer output (all threads):\n%srenderer output (one thread):\n%s", console_text(output).c_str(),
                    console_text(single_output).c_str());
    return failures == 0 ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr, "Usage: pvn-reference-check --renderer PROGRAM --example-images PROGRAM --examples FOLDER "
                         "--references FOLDER [--max X] [--mean X] [--update] TASK_LIST\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--update")
            settings.update = true;
        else if (argument.rfind("--", 0) == 0 && i + 1 < argc)
            values[argument.substr(2)] = argv[++i];
        else if (settings.task_list.empty())
            settings.task_list = argument;
        else
            return usage();
    }
    for (const char* required : {"renderer", "example-images", "examples", "references"})
        if (!values.count(required))
            return usage();
    if (settings.task_list.empty() || values.size() > 6)
        return usage();
    // The programs run in the scratch folder: every path is made absolute first.
    settings.renderer = fs::absolute(values["renderer"]).string();
    settings.example_images = fs::absolute(values["example-images"]).string();
    settings.examples = fs::absolute(values["examples"]);
    settings.references = fs::absolute(values["references"]);
    settings.task_list = fs::absolute(settings.task_list);
    for (auto [name, target] : {std::pair<const char*, double*>{"max", &settings.tolerance.max},
                                std::pair<const char*, double*>{"mean", &settings.tolerance.mean}})
        if (values.count(name))
        {
            char* end = nullptr;
            *target = std::strtod(values[name].c_str(), &end);
            if (*end != '\0' || !(*target >= 0.0))
                return usage();
        }

    fs::path work;
    try
    {
        const std::vector<std::string> results = result_paths(read_text(settings.task_list));
        std::set<std::string> names;
        for (const std::string& result : results)
        {
            if (!safe_relative(result))
            {
                std::fprintf(stderr,
                             "pvn-reference-check: the result path \"%s\" is not a relative path inside "
                             "the repository\n",
                             result.c_str());
                return 2;
            }
            if (!names.insert(fs::path(result).filename().string()).second)
            {
                std::fprintf(stderr, "pvn-reference-check: two results are named %s\n",
                             fs::path(result).filename().string().c_str());
                return 2;
            }
        }
        const std::string stem = settings.task_list.stem().string();
        std::string pattern = (fs::temp_directory_path() / ("pvn-reference-" + stem + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder");
        work = pattern;
        const int status = settings.update ? update(settings, work, results, settings.references / stem)
                                           : check(settings, work, results, settings.references / stem);
        if (status == 0)
            fs::remove_all(work);
        else
            std::printf("scratch folder kept: %s\n", work.string().c_str());
        return status;
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "pvn-reference-check: %ls\n", error.get_message().c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "pvn-reference-check: %s\n", error.what());
    }
    if (!work.empty())
        std::fprintf(stderr, "scratch folder kept: %s\n", work.string().c_str());
    return 2;
}
