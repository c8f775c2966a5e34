// The start arguments of the program: plain words (".SFR", "delay_start", "/restore") that must equal a whole
// argument, and named values written NAME:value (".SPK:42/42", ".WH:1A2B").
#pragma once

#include <string>
#include <vector>

namespace PVN
{

// The value of the first argument that begins with "<name>:" (case-sensitive); empty when none does, and also
// for "<name>:" with nothing behind the colon.
std::wstring get_start_argument(const std::wstring& name);
std::wstring get_start_argument(const std::wstring& name, const std::vector<std::wstring>& arguments);

// Whether some argument equals the word exactly.
bool has_start_word(const std::wstring& word);
bool has_start_word(const std::wstring& word, const std::vector<std::wstring>& arguments);

// Started by the host editor's plug-in: the host exchange name (".SPK") is given. The one place that reads
// the host argument.
bool is_started_from_host();
bool is_started_from_host(const std::vector<std::wstring>& arguments);

// The host exchange name handed over by the plug-in; empty when started on its own.
std::wstring get_host_exchange_name();

// The host editor's window handle (".WH", hexadecimal digits); false when absent or not a number.
bool get_host_window_handle(unsigned long long& handle);
bool get_host_window_handle(unsigned long long& handle, const std::vector<std::wstring>& arguments);

} // namespace PVN
