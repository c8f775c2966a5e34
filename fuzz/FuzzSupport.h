// Shared pieces of the fuzz targets: the rule that tells a clear error from a
// fault, and a read-only memory stream over the fuzzer's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Zelk_Core/Exception.h"

namespace ParvaneFuzz {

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
    try {
        std::forward<Step>(step)();
    } catch (const Zelk::Helpers::AssertionFailed& e) {
        fail(e, "assertion failed");
    } catch (const Zelk::LogicError& e) {
        fail(e, "logic error");
    } catch (const Zelk::Exception&) {
    }
}

}  // namespace ParvaneFuzz
