// The renderer's task list: the tasks of an XML task file with the global settings that apply to them.
#pragma once

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/RenderingOptions.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib::Serialization
{
class DataItem;
class Schema;
} // namespace PVNLib::Serialization

namespace PVN_CmdRenderer
{

// A task file that cannot be read; carries the reader's message.
ZELK_DECLARE_EXCEPTION(XMLParseError, Zelk::RuntimeError);

class TasksList : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    struct Task
    {
        int32_t index = -1;
        std::wstring image_path;
        uint32_t image_width = 0;
        uint32_t image_height = 0;
        std::wstring selection_path;
        std::wstring result_path;
        std::wstring filter_path;
        uint32_t preset_index = 0;
        double gamma_value = 2.2;
        bool gamma_correction = true;
        std::shared_ptr<const PVNLib::Serialization::DataItem> result_item;
        std::shared_ptr<const PVNLib::Serialization::DataItem> rendering_options_item;

        bool operator==(const Task& other) const;
        void read(const PVNLib::Serialization::DataItem& item);
        // New options of the result format with the task's option items applied; owned by the caller.
        PVNCommon::BitmapFormatOptions* create_format_options(const PVNCommon::FileFormatOptions& options) const;
        PVNCommon::RenderingOptions create_rendering_options(const PVNCommon::RenderingOptions& options) const;
    };

    // XMLParseError when the file cannot be read; the file error when it cannot be opened.
    explicit TasksList(const std::wstring& path);
    ~TasksList() override;

    void release() override;

    const Task* get_first_task() const;
    // ArgumentError "Specified task couldn't be found in the tasks list." for a task not in the list.
    const Task* get_next_task(const Task& task) const;
    uint32_t get_tasks_count() const { return static_cast<uint32_t>(m_tasks.size()); }
    const PVNCommon::FileFormatOptions& get_file_format_options() const { return m_file_format_options; }
    const PVNCommon::RenderingOptions& get_rendering_options() const { return m_rendering_options; }

    static const PVNLib::Serialization::Schema& create_schema();

private:
    std::vector<Task> m_tasks;
    int32_t m_count = 0;
    PVNCommon::FileFormatOptions m_file_format_options;
    PVNCommon::RenderingOptions m_rendering_options;
    double m_default_gamma = 2.2;
    bool m_default_gamma_correction = true;
};

} // namespace PVN_CmdRenderer
