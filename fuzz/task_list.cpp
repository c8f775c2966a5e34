// Fuzz target: the command-line renderer's task list. The input is read by
// the XML serializer against the task list schema and each item is handed to
// the readers of the renderer's settings, every step under the clear-error
// rule; then the same bytes are read as a task file through TasksList (which
// turns any failure into its own parse error), and the tasks of a list that
// was read make their format and rendering options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "CmdRenderer/TasksList.h"
#include "FuzzImage.h"
#include "PVNLib/Core/Serialization.h"

namespace
{

using PVN_CmdRenderer::TasksList;
using PVNLib::Serialization::DataItem;

// The task file of this process, in its scratch folder (in memory where the system offers it).
class TaskFile
{
public:
    TaskFile() : m_path(ParvaneFuzz::scratch_folder() + "/tasks.xml") {}
    ~TaskFile() { std::remove(m_path.c_str()); }

    std::wstring write(const std::uint8_t* data, std::size_t size) const
    {
        std::FILE* file = std::fopen(m_path.c_str(), "wb");
        if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0)
        {
            std::perror("fuzz: cannot write the task file");
            std::abort();
        }
        return std::wstring(m_path.begin(), m_path.end());
    }

private:
    std::string m_path;
};

// The readers of the settings, item by item, so that a logic error or a
// failed assertion is not hidden behind the task list's parse error.
void read_items(const DataItem& root)
{
    if (root.has_item(L"GlobalSettings"))
    {
        const DataItem& global = root.get_item(L"GlobalSettings");
        if (global.has_item(L"RenderingOptions"))
            ParvaneFuzz::expect_clear_error([&] {
                PVNCommon::RenderingOptions options;
                PVNCommon::RenderingOptions::read(options, global.get_item(L"RenderingOptions"));
            });
        if (global.has_item(L"BitmapFormatOptions"))
        {
            PVNCommon::FileFormatOptions options;
            ParvaneFuzz::expect_clear_error([&] { options.read(global.get_item(L"BitmapFormatOptions")); });
            options.release();
        }
    }
    if (root.has_item(L"GlobalRenderingOptions"))
        ParvaneFuzz::expect_clear_error([&] {
            PVNCommon::RenderingOptions options;
            PVNCommon::RenderingOptions::read(options, root.get_item(L"GlobalRenderingOptions"));
        });
    for (const DataItem& item : root.get_items())
    {
        if (item.get_name() != L"Task")
            continue;
        ParvaneFuzz::expect_clear_error([&] {
            TasksList::Task task;
            task.read(item);
        });
    }
}

// A list that was read: every task makes its options.
void use_tasks(const TasksList& list)
{
    std::uint32_t count = 0;
    for (const TasksList::Task* task = list.get_first_task(); task; task = list.get_next_task(*task))
    {
        ++count;
        ParvaneFuzz::expect_clear_error([&] {
            std::unique_ptr<PVNCommon::BitmapFormatOptions> options(
                task->create_format_options(list.get_file_format_options()));
            options->release();
        });
        ParvaneFuzz::expect_clear_error([&] { (void)task->create_rendering_options(list.get_rendering_options()); });
    }
    if (count != list.get_tasks_count())
        ParvaneFuzz::contract_broken("the tasks walked are not the tasks counted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<DataItem> root;
    ParvaneFuzz::expect_clear_error([&] {
        ParvaneFuzz::InputStream input(data, size);
        PVNLib::Serialization::XMLSerializer serializer(TasksList::create_schema());
        root = serializer.read(input.get(), false);
    });
    if (root)
        read_items(*root);

    static const TaskFile file;
    const std::wstring path = file.write(data, size);
    std::unique_ptr<TasksList> list;
    try
    {
        list = std::make_unique<TasksList>(path);
    }
    catch (const PVN_CmdRenderer::XMLParseError&)
    {
        return 0;
    }
    catch (const Zelk::Exception& e)
    {
        ParvaneFuzz::fail(e, "the task list failed without its parse error");
    }
    use_tasks(*list);
    list->release();
    return 0;
}
