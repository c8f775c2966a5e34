// Records of one kind that an object keeps for each thread using it: made at the thread's first use, found by
// that thread without a lock afterwards, and kept until the object goes (a thread may end before it).
#pragma once

#include "Zelk_Core/Threading.h"

#include <memory>
#include <vector>

namespace Zelk::Threading
{

template <class Record>
class ThreadRecords
{
public:
    ThreadRecords() = default;
    ThreadRecords(const ThreadRecords&) = delete;
    ThreadRecords& operator=(const ThreadRecords&) = delete;

    // The calling thread's record, null before its first get.
    Record* find() const { return static_cast<Record*>(m_slot.get()); }
    Record& get()
    {
        if (Record* record = find())
            return *record;
        auto made = std::make_unique<Record>();
        Record* record = made.get();
        {
            Mutex::Guard guard(m_mutex);
            m_records.push_back(std::move(made));
        }
        m_slot.set(record);
        return *record;
    }
    // Every thread's record, while no thread makes one.
    template <class Visit>
    void for_each(const Visit& visit)
    {
        Mutex::Guard guard(m_mutex);
        for (const std::unique_ptr<Record>& record : m_records)
            visit(*record);
    }

private:
    ThreadLocal m_slot;
    Mutex m_mutex;
    std::vector<std::unique_ptr<Record>> m_records;
};

} // namespace Zelk::Threading
