// Temporary file of fixed-size blocks, the backing store of memory caches.
// The file is created exclusively and unlinked at once. Blocks occupy slots of
// the file; free slots are reused smallest first and trailing ones cut off.
// Writes are synchronous: a stored block is on disk when its unload returns.
// Transfers run under the block's lock only, so different blocks move in
// parallel.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Zelk::IO
{

class ScratchFile : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // The buffers of the blocks are placed so that their byte at `data_offset` is aligned for any type: a
    // block that starts with a header keeps the data after it aligned.
    ScratchFile(const std::wstring& path, int block_size, int data_offset = 0);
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
    // Frees the buffer, writing it to the block's slot first when `store` is set.
    // A failed write keeps the buffer loaded and the slot assigned.
    void unload_block(std::uint32_t id, bool store);
    // Frees buffer and slot; the block stays, without data.
    void discard_block(std::uint32_t id);

    void release() override;
    void dispose() override;

    class Implementation;

private:
    struct Block
    {
        std::uint8_t* buffer = nullptr;
        std::int32_t slot = -1;
        std::unique_ptr<Zelk::Threading::Mutex> lock;
    };

    Block& find_block(std::uint32_t id);
    // Frees the block's buffer and gives its slot back; runs under the file lock.
    void drop_block_data(Block& block);
    void free_block(std::uint32_t slot);

    Implementation* m_implementation = nullptr;
    int m_block_size = 0;
    std::uint32_t m_next_block_id = 0;
    std::map<std::uint32_t, Block> m_blocks;
    std::set<std::uint32_t> m_free_slots;
    std::uint32_t m_slot_count = 0;
    Zelk::Threading::Mutex m_lock;
};

} // namespace Zelk::IO
