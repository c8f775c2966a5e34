// Modal file choosers over the platform's open and save panels: open one or several files of
// given types, choose a name to save under with a type pop-up that keeps the name's extension in
// step, and choose a folder.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_UI_Qt/FileFilters.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelk
{
class ZelkOpenPanelDelegate;
}

namespace Controls
{

class Control;
struct NativeHandle;

// One file type of a filter string: its description and its extensions as written (each with its
// leading full stop; empty segments kept).
struct FileTypeFilter
{
    std::wstring description;
    std::vector<std::wstring> extensions;
};

// (description, extension) pairs as the panels use them.
using FilterData = Zelk::FileFilterData;

// Parses "description|extensions|description|extensions...", extensions separated by ";".
// ArgumentError "Malformed dialog filter string." for a string that does not follow it.
std::vector<FileTypeFilter> parse_filter_string(const std::wstring& filter);

// The path with old_extension (when not empty) removed from its end, compared ignoring case,
// and new_extension appended.
std::wstring replace_extension(const std::wstring& path, const std::wstring& old_extension,
                               const std::wstring& new_extension);

class Dialog : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    explicit Dialog(Control* owner);
    ~Dialog() override;

    // Runs the panel modally; true when the user confirmed a choice.
    virtual bool run() = 0;
    // Appends the file types to the filter data.
    virtual void set_filters(const std::vector<FileTypeFilter>& filters, FilterData& filter_data) = 0;

    // Parses the filter string and appends its types; a malformed string changes nothing.
    void set_filter(const std::wstring& filter);
    void set_filter_index(std::int32_t index) { m_filter_index = index; }
    std::int32_t get_filter_index() const { return m_filter_index; }
    void set_file_name(const std::wstring& name) { m_file_name = name; }
    const std::wstring& get_file_name() const { return m_file_name; }
    void set_initial_folder(const std::wstring& folder) { m_initial_folder = folder; }
    const std::wstring& get_initial_folder() const { return m_initial_folder; }
    // The panel's title where the window's dialog has one of its own ("Open Project"); the product's name
    // "Parvane" when empty.
    void set_title(const std::wstring& title) { m_title = title; }
    const std::wstring& get_title() const { return m_title; }
    void set_default_extension(const std::wstring& extension) { m_default_extension = extension; }
    const std::wstring& get_default_extension() const { return m_default_extension; }
    Control* get_owner() const { return m_owner; }
    NativeHandle get_owner_handle() const;
    const FilterData& get_filter_data() const { return m_filter_data; }

protected:
    Control* m_owner;
    FilterData m_filter_data;
    std::int32_t m_filter_index = 0;
    std::wstring m_file_name;
    std::wstring m_initial_folder;
    std::wstring m_default_extension;
    std::wstring m_title;

    std::wstring panel_title() const;
};

class OpenDialog : public Dialog
{
public:
    explicit OpenDialog(Control* owner);
    ~OpenDialog() override;

    void release() override;
    void dispose() override;
    bool run() override;
    void set_filters(const std::vector<FileTypeFilter>& filters, FilterData& filter_data) override;

    void set_multiple_selection(bool multiple) { m_multiple_selection = multiple; }
    const std::vector<std::wstring>& get_paths() const { return m_paths; }

private:
    void drop_delegate();

    std::unique_ptr<Zelk::ZelkOpenPanelDelegate> m_delegate;
    std::vector<std::wstring> m_paths;
    bool m_multiple_selection = false;
};

class SaveDialog : public Dialog
{
public:
    explicit SaveDialog(Control* owner);
    ~SaveDialog() override;

    void release() override;
    void dispose() override;
    bool run() override;
    void set_filters(const std::vector<FileTypeFilter>& filters, FilterData& filter_data) override;

    void set_type_names(const std::vector<std::wstring>& names) { m_type_names = names; }
    const std::vector<std::wstring>& get_type_names() const { return m_type_names; }

private:
    std::unique_ptr<Zelk::ZelkOpenPanelDelegate> m_delegate;
    std::vector<std::wstring> m_type_names;
};

// Lets the user choose a folder, starting at path; on true path holds the chosen folder. The panel is titled
// with the product name.
bool select_folder(std::wstring& path);

} // namespace Controls
