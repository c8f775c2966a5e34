// The items of the export dialog, the texts and the folder they share, and the queue of one export run with its
// row counters, its position and its stop request. The dialog fills and queues on the user-interface thread;
// during a run the export thread advances and writes, the stop request is an atomic flag, and the documents of
// the run are marked so that their tabs neither close nor change channels until the run ends.
#pragma once

#include "Application/Documents/Export/ExportItem.h"

#include "Zelk_Core/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PVN
{

class DocumentServices;

class ExportManager : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using Items = std::vector<std::unique_ptr<ExportItem>>;
    using Queue = std::vector<ExportItem*>;
    // (rows written of the current file, its total rows); false asks the write to stop. The last report, (total,
    // total), comes once the file is closed, right before it replaces the earlier one.
    using Progress = std::function<bool(std::int32_t row, std::int32_t total)>;
    // (finished rows of the run and rows written of the current file, total rows of the run); it may throw to
    // cancel the run.
    using RunProgress = std::function<void(std::int64_t rows, std::int64_t total)>;

    // The document services (which end the documents' marks of an earlier run) stay the caller's and outlive the
    // manager.
    explicit ExportManager(DocumentServices& services);
    ~ExportManager() override;

    void release() override;
    void dispose() override {}

    // The dialog empties and refills it; an item removed for good is released by whoever removes it.
    Items& get_items() { return m_items; }
    // Releases every item and empties the list and the queue.
    void clear_items();
    const Queue& get_queue() const { return m_queue; }

    const std::wstring& get_prefix() const { return m_prefix; }
    const std::wstring& get_separator() const { return m_separator; }
    const std::wstring& get_suffix() const { return m_suffix; }
    void set_prefix(const std::wstring& text);
    void set_separator(const std::wstring& text);
    void set_suffix(const std::wstring& text);
    void apply_prefix();
    void apply_separator();
    void apply_suffix();
    const std::wstring& get_folder() const { return m_folder; }
    void set_folder(const std::wstring& folder) { m_folder = folder; }

    // The listed and checked items in item order; their documents are marked as in the export run.
    void build_queue();
    // Position in the queue: an index, the queue's size standing for its end.
    std::size_t get_current() const { return m_current; }
    std::size_t get_end() const { return m_queue.size(); }
    // Adds the rows of the item left behind (from the end: starts from 0); answers the finished rows.
    std::int64_t set_current(std::size_t position);
    bool is_last() const;
    std::int64_t get_total_rows() const { return m_total_rows; }
    std::int64_t get_finished_rows() const { return m_finished_rows; }
    void request_stop() { m_stop_requested.store(true, std::memory_order_release); }
    void clear_stop() { m_stop_requested.store(false, std::memory_order_release); }
    bool is_stop_requested() const { return m_stop_requested.load(std::memory_order_acquire); }
    // The documents of the run are free again (after its last file, a failure or a cancel).
    void end_run();

    bool loses_alpha() const;
    bool has_duplicate_file_names() const;
    // Creates the folder when missing; whether a checked queued item's file exists already.
    bool has_existing_files();
    // The folder joined with the item's file name; ArgumentError when the name is empty, "." or ".." or the
    // path would not lie directly in the folder.
    std::wstring get_file_path(const ExportItem& item) const;
    // Writes the current item's file through a temporary file beside it, which replaces the file only when
    // complete: a failure or a stop (the progress answering false, or a stop request) leaves any earlier file
    // as it was and removes the temporary one.
    void write_current(const Progress& progress, bool gamma_correction);
    // The export run (export thread): clears the stop request and writes every queued item in order, the item at
    // each position with the gamma flag of that position (none: false). A stop request ends the run before the
    // next item; a failed or stopped write requests a stop.
    void write_run(const RunProgress& progress, const std::vector<bool>& gamma_correction);

private:
    void apply_text(void (ExportItem::*setter)(const std::wstring&), const std::wstring& text);

    DocumentServices& m_services;
    Items m_items;
    Queue m_queue;
    std::int64_t m_total_rows = 0;
    std::int64_t m_finished_rows = 0;
    std::wstring m_prefix;
    std::wstring m_separator;
    std::wstring m_suffix;
    std::wstring m_folder;
    std::size_t m_current = 0;
    std::atomic<bool> m_stop_requested{false};
};

} // namespace PVN
