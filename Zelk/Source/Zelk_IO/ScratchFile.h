// Temporary file of fixed-size blocks, the backing store of memory caches.
// The file is created exclusively and unlinked at once. Blocks occupy slots of
// the file; free slots are reused smallest first and trailing ones cut off.
// Blocks of whole pages from 128 KiB up bypass the page cache.
// With asynchronous writes a stored block's buffer goes to a writer thread of
// the file and the caller goes on at once; loading the block again takes the
// buffer back (waiting only for a write already under way). Only the writer
// writes: a caller that is about to make blocks leave memory waits first, with
// no lock held, for room in the writer's queue (await_room).
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace Zelk::IO
{

class ScratchFile : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    ScratchFile(const std::wstring& path, int block_size, bool asynchronous_writes = false);
    ~ScratchFile() override;

    const std::wstring& get_path() const;
    int get_block_size() const;

    std::uint32_t create_block();
    void delete_block(std::uint32_t id);
    // True when the block is loaded or stored in the file.
    bool has_block_data(std::uint32_t id);
    // The block's buffer, read from its slot when stored; a block never stored
    // (or discarded) reads as zeros.
    std::uint8_t* load_block(std::uint32_t id);
    // Frees the buffer, writing it to the block's slot first when `store` is set
    // (or when a cancelled write left the buffer newer than the slot). With
    // asynchronous writes the writer thread writes and frees it and the call
    // never waits (the caller writes only when no thread could be started), so
    // that it may run under a caller's lock. A failed asynchronous write keeps
    // the buffer as the block's loaded data and is raised by the next unload
    // that stores.
    void unload_block(std::uint32_t id, bool store);
    // With asynchronous writes: waits until one more block fits in the writer's
    // queue (get_queue_limit), or the writer has stopped. Called with no lock held
    // before blocks are made to leave memory, so that the bytes waiting for the
    // writer keep to the limit (give or take a block per thread that unloads
    // at once). Returns at once without asynchronous writes.
    void await_room();
    // Bytes of buffers waiting for the writer thread now.
    std::size_t get_pending_bytes() const { return m_pending_bytes.load(std::memory_order_relaxed); }
    // Frees buffer and slot; the block stays, without data.
    void discard_block(std::uint32_t id);

    // Waits until every asynchronous write has ended.
    void flush();

    void release() override;
    void dispose() override;

    // Bytes of buffers that may wait for the writer thread at once: at least
    // four blocks.
    static constexpr std::size_t max_pending_bytes = std::size_t(16) << 20;
    std::size_t get_queue_limit() const;

    class Implementation;

private:
    struct Block
    {
        std::uint8_t* buffer = nullptr;
        std::int32_t slot = -1;
        std::unique_ptr<Zelk::Threading::Mutex> lock;
        // Asynchronous writes, under the block's lock: the buffer waits for the
        // writer (pending), is being written (writing), goes back to a loader
        // after the write (keep), or is newer than its slot (dirty).
        bool pending = false;
        bool writing = false;
        bool keep = false;
        bool dirty = false;
    };

    Block& find_block(std::uint32_t id);
    // Frees the block's buffer and gives its slot back; runs under the file lock.
    void drop_block_data(Block& block);
    void free_block(std::uint32_t slot);
    // Under the block's lock: cancels a write that has not started, or waits
    // for the one under way; true when a write was cancelled (the buffer is then
    // the block's loaded data again, newer than its slot).
    bool settle_write(Block& block);
    void start_writer();
    void stop_writer();
    void run_writer();

    Implementation* m_implementation = nullptr;
    int m_block_size = 0;
    std::uint32_t m_next_block_id = 0;
    std::map<std::uint32_t, Block> m_blocks;
    std::set<std::uint32_t> m_free_slots;
    std::uint32_t m_slot_count = 0;
    Zelk::Threading::Mutex m_lock;

    // The writer thread and its queue of block ids.
    bool m_asynchronous = false;
    std::thread m_writer;
    std::mutex m_queue_mutex;
    std::condition_variable m_queue_changed; // the writer waits for work
    std::condition_variable m_queue_idle;    // flush waits for the writer
    std::condition_variable m_queue_room;    // await_room waits for the writer
    std::deque<std::uint32_t> m_queue;
    // Changed under m_queue_mutex; read without it by await_room's first look.
    std::atomic<std::size_t> m_pending_bytes{0};
    bool m_writer_busy = false;
    bool m_stopping = false;
    std::exception_ptr m_write_error;
    // Signalled after each asynchronous write, waited on with a block's lock.
    std::condition_variable_any m_written;
};

} // namespace Zelk::IO
