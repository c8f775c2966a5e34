// Why a file or folder could not be written, in words a user reads: "the disk is full", "the disk is
// read-only", "permission is denied", "the folder does not exist", else the system's own text.
#pragma once

#include <string>

namespace Zelk
{

class Exception;

std::wstring describe_write_failure(int error_code);
// The words for the error code of a failed call; the exception's message for any other exception.
std::wstring describe_write_failure(const Exception& error);
// Why a file could not be opened for reading: "the file does not exist", "permission is denied", "it is a
// folder", else the system's own text.
std::wstring describe_read_failure(int error_code);
// Whether the exception is a failed call that the disk refused: read-only, full, over quota, not permitted.
bool is_write_refusal(const Exception& error);

} // namespace Zelk
