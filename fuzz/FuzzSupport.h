// Shared pieces of the fuzz targets: the rule that tells a clear error from a
// fault, and a read-only memory stream over the fuzzer's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "Zelk_Core/Exception.h"

namespace ParvaneFuzz
{

// Aborts with the exception's class and message, so the fuzzer records the
// input as a crash.
[[noreturn]] void fail(const Zelk::Exception& exception, const char* why);

// Runs `step`. Hostile input must end in a framework error that a user can be
// shown (a runtime error, a stream error, a failed check); an assertion or a
// logic error means the reader broke its own invariants and counts as a fault,
// as does any exception that is not a framework error (it propagates and
// terminates the program).
template <class Step>
void expect_clear_error(Step&& step)
{
    try
    {
        std::forward<Step>(step)();
    }
    catch (const Zelk::Helpers::AssertionFailed& e)
    {
        fail(e, "assertion failed");
    }
    catch (const Zelk::LogicError& e)
    {
        fail(e, "logic error");
    }
    catch (const Zelk::Exception&)
    {
    }
}

// A folder of the process's own in shared memory (else under the temporary
// folder), made on first use and removed at exit, for readers that take files.
const std::string& scratch_folder();
// Removes everything in the scratch folder, so that each input starts afresh.
void clear_scratch_folder();
// Writes the bytes as the file at `path` below the scratch folder, making its
// folders; aborts when that fails.
std::wstring write_scratch_file(const std::string& path, const std::uint8_t* data, std::size_t size);

} // namespace ParvaneFuzz
