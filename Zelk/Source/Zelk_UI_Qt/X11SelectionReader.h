// Reads the X11 clipboard selection from its owner over a connection of its own, within a size cap that holds
// while reading: a property larger than the cap is not read, and an incremental (INCR) transfer stops as soon
// as its announced size or the bytes received pass the cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Zelk::QtPlatform
{

class X11SelectionReader
{
public:
    enum class Outcome
    {
        read,      // the bytes are the whole selection in the target
        absent,    // no owner, or the owner refused the target
        too_large, // the selection is over the cap; what was read is dropped
        failed,    // no display, a protocol error, or the owner stopped answering
    };
    struct Result
    {
        Outcome outcome = Outcome::failed;
        std::vector<std::uint8_t> bytes;
    };

    // The owner has `answer_wait` to answer each step of a transfer.
    X11SelectionReader(std::int64_t max_bytes, std::chrono::milliseconds answer_wait);

    // The CLIPBOARD selection converted to the target (an atom name such as "image/png") on the display $DISPLAY
    // names.
    Result read(const std::string& target) const;
    // The atom names of the targets the CLIPBOARD owner offers (empty without an owner).
    std::vector<std::string> targets() const;

private:
    std::int64_t m_max_bytes;
    std::chrono::milliseconds m_answer_wait;
};

} // namespace Zelk::QtPlatform
