/*
 * Reads an XML task file into a list of tasks and turns the settings of each into options a render
 * can use. The constructor reads the file through one shared schema, takes the global settings
 * first and then fills the tasks, each starting from the global gamma. Callers walk the tasks
 * through pointers into the vector, which the constructor alone fills, so they hold as long as the
 * list does. Format and rendering options are made per task and on request, by laying the task's
 * stored items over the options the caller passes.
 */
#include "CmdRenderer/TasksList.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

namespace PVN_CmdRenderer
{

using PVNLib::Serialization::DataItem;
using PVNLib::Serialization::Schema;
namespace Ser = PVNLib::Serialization;

namespace
{

Schema& add_item(Schema& parent, const wchar_t* name, uint32_t mode)
{
    return parent.add_item(Schema(name, mode));
}

void add_gamma(Schema& parent)
{
    Schema& gamma = add_item(parent, L"Gamma", Ser::ITEM_UNIQUE);
    PVNLib::Utils::create_real_value_schema(add_item(gamma, L"GammaValue", Ser::ITEM_UNIQUE));
    PVNLib::Utils::create_bool_value_schema(add_item(gamma, L"GammaCorrection", Ser::ITEM_UNIQUE));
}

// An empty path stays empty, so a later check can still tell that none was given.
std::wstring absolute_unless_empty(const std::wstring& path)
{
    return path.empty() ? path : Zelk::IO::get_absolute_path(path);
}

// What the item leaves out keeps the value passed in, which is how a task inherits: with a global
// gamma of 1.8 and a task that gives only GammaCorrection false, the task ends with 1.8 and false.
void read_gamma(const DataItem& item, double& value, bool& correction)
{
    if (!item.has_item(L"Gamma"))
        return;
    const DataItem& gamma = item.get_item(L"Gamma");
    // Read as given: a value the data exchange refuses (not above 0) skips its task when the task runs.
    if (gamma.has_item(L"GammaValue"))
        value = gamma.get_item(L"GammaValue").get_parameter(L"value").get_real();
    if (gamma.has_item(L"GammaCorrection"))
        correction = gamma.get_item(L"GammaCorrection").get_parameter(L"value").get_boolean();
}

} // namespace

const Schema& TasksList::create_schema()
{
    // Built on the first call and shared from then on. Each reference into the tree is used up
    // before its parent gets a further item, so none has to outlive a growing parent.
    static const Schema schema = [] {
        Schema root(L"Tasks", Ser::ITEM_REQUIRED_UNIQUE);
        PVNCommon::RenderingOptions::add_to_schema(add_item(root, L"GlobalRenderingOptions", Ser::ITEM_UNIQUE));
        Schema& task = add_item(root, L"Task", Ser::ITEM_NORMAL);
        Schema& image = add_item(task, L"Image", Ser::ITEM_REQUIRED_UNIQUE);
        image.add_parameter(L"value", Ser::TYPE_ID, Ser::PARAMETER_REQUIRED);
        image.add_parameter(L"width", Ser::TYPE_UNSIGNED, Ser::PARAMETER_OPTIONAL);
        image.add_parameter(L"height", Ser::TYPE_UNSIGNED, Ser::PARAMETER_OPTIONAL);
        add_item(task, L"Selection", Ser::ITEM_REQUIRED_UNIQUE)
            .add_parameter(L"value", Ser::TYPE_ID, Ser::PARAMETER_REQUIRED);
        Schema& result = add_item(task, L"Result", Ser::ITEM_REQUIRED_UNIQUE);
        result.add_parameter(L"path", Ser::TYPE_ID, Ser::PARAMETER_REQUIRED);
        result.add_parameter(L"format", Ser::TYPE_ID, Ser::PARAMETER_OPTIONAL);
        PVNCommon::FileFormatOptions::declare_option_items(add_item(result, L"Options", Ser::ITEM_UNIQUE));
        PVNCommon::RenderingOptions::add_to_schema(add_item(task, L"RenderingOptions", Ser::ITEM_UNIQUE));
        add_item(task, L"Filter", Ser::ITEM_REQUIRED_UNIQUE)
            .add_parameter(L"value", Ser::TYPE_ID, Ser::PARAMETER_REQUIRED);
        add_item(task, L"Preset", Ser::ITEM_REQUIRED_UNIQUE)
            .add_parameter(L"value", Ser::TYPE_UNSIGNED, Ser::PARAMETER_REQUIRED);
        add_gamma(task);
        Schema& global = add_item(root, L"GlobalSettings", Ser::ITEM_UNIQUE);
        PVNCommon::RenderingOptions::add_to_schema(add_item(global, L"RenderingOptions", Ser::ITEM_UNIQUE));
        PVNCommon::FileFormatOptions::build_schema(add_item(global, L"BitmapFormatOptions", Ser::ITEM_UNIQUE));
        add_gamma(global);
        return root;
    }();
    return schema;
}

TasksList::TasksList(const std::wstring& path)
{
    Ser::XMLSerializer serializer(create_schema());
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    try
    {
        std::unique_ptr<DataItem> root = serializer.read(file, false);
        // The global settings are looked up by name before the loop, so they reach every task even
        // when they stand after the tasks in the file.
        if (root->has_item(L"GlobalSettings"))
        {
            const DataItem& global = root->get_item(L"GlobalSettings");
            if (global.has_item(L"RenderingOptions"))
                PVNCommon::RenderingOptions::read(m_rendering_options, global.get_item(L"RenderingOptions"));
            if (global.has_item(L"BitmapFormatOptions"))
                m_file_format_options.read(global.get_item(L"BitmapFormatOptions"));
            read_gamma(global, m_default_gamma, m_default_gamma_correction);
        }
        for (const DataItem& item : root->get_items())
        {
            if (item.get_name() != L"Task")
                continue;
            Task task;
            task.gamma_value = m_default_gamma;
            task.gamma_correction = m_default_gamma_correction;
            task.index = m_count++;
            task.read(item);
            m_tasks.push_back(std::move(task));
        }
    }
    catch (const Zelk::Exception& error)
    {
        // The destructor does not run for a constructor that throws, so the file and the format
        // options are released here. A single task that cannot be read also ends here and fails
        // the whole list.
        Zelk::DeferredException deferred;
        deferred.run([&] { file.release(); });
        deferred.run([&] { m_file_format_options.release(); });
        throw XMLParseError(error.get_message());
    }
    file.release();
}

TasksList::~TasksList()
{
    prepare_destruction();
}

void TasksList::release()
{
    Zelk::DeferredException deferred;
    // A failure of this step is raised only after the base release has run.
    deferred.run([&] { m_file_format_options.release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

const TasksList::Task* TasksList::get_first_task() const
{
    return m_tasks.empty() ? nullptr : &m_tasks.front();
}

const TasksList::Task* TasksList::get_next_task(const Task& task) const
{
    // Tasks are compared by value, so a copy of a task finds its place too. Of three tasks, the
    // one at i = 2 gives null, as 2 + 1 is not below 3.
    for (std::size_t i = 0; i < m_tasks.size(); ++i)
        if (m_tasks[i] == task)
            return i + 1 < m_tasks.size() ? &m_tasks[i + 1] : nullptr;
    throw Zelk::ArgumentError(L"Specified task couldn't be found in the tasks list.");
}

bool TasksList::Task::operator==(const Task& other) const
{
    // The two items compare as pointers: copies of a task share them and stay equal, while the
    // same file read twice gives unequal tasks.
    return index == other.index && image_path == other.image_path && image_width == other.image_width &&
           image_height == other.image_height && selection_path == other.selection_path &&
           result_path == other.result_path && filter_path == other.filter_path && preset_index == other.preset_index &&
           gamma_value == other.gamma_value && gamma_correction == other.gamma_correction &&
           result_item == other.result_item && rendering_options_item == other.rendering_options_item;
}

void TasksList::Task::read(const DataItem& item)
{
    const DataItem& image = item.get_item(L"Image");
    image_path =
        image.has_parameter(L"value") ? absolute_unless_empty(image.get_parameter(L"value").get_id()) : std::wstring();
    image_width = image.has_parameter(L"width") ? image.get_parameter(L"width").get_unsigned() : 0;
    image_height = image.has_parameter(L"height") ? image.get_parameter(L"height").get_unsigned() : 0;
    selection_path = absolute_unless_empty(item.get_item(L"Selection").get_parameter(L"value").get_id());
    // A copy, because the tree it comes from dies with the constructor's try block. It also keeps
    // the path as typed, which result_path loses when made absolute.
    result_item = std::make_shared<const DataItem>(item.get_item(L"Result"));
    result_path = absolute_unless_empty(result_item->get_parameter(L"path").get_id());
    filter_path = absolute_unless_empty(item.get_item(L"Filter").get_parameter(L"value").get_id());
    preset_index = item.get_item(L"Preset").get_parameter(L"value").get_unsigned();
    if (item.has_item(L"RenderingOptions"))
        rendering_options_item = std::make_shared<const DataItem>(item.get_item(L"RenderingOptions"));
    read_gamma(item, gamma_value, gamma_correction);
}

PVNCommon::BitmapFormatOptions* TasksList::Task::create_format_options(
    const PVNCommon::FileFormatOptions& options) const
{
    const std::wstring format = result_item->has_parameter(L"format") ? result_item->get_parameter(L"format").get_id()
                                                                      : options.get_default_format();
    // A clone, so the options passed in stay as they were for the next task. unique_ptr only
    // deletes, so the catch calls release first; a caller that gets the pointer owes both steps.
    std::unique_ptr<PVNCommon::BitmapFormatOptions> created(options.clone_format_options(format));
    try
    {
        if (result_item->has_item(L"Options"))
            created->read(result_item->get_item(L"Options"));
    }
    catch (...)
    {
        created->release();
        throw;
    }
    return created.release();
}

PVNCommon::RenderingOptions TasksList::Task::create_rendering_options(const PVNCommon::RenderingOptions& options) const
{
    PVNCommon::RenderingOptions result = options;
    if (rendering_options_item)
        PVNCommon::RenderingOptions::read(result, *rendering_options_item);
    return result;
}

} // namespace PVN_CmdRenderer
