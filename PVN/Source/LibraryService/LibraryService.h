// Settings and limits of the online filter library's web service bindings: the service namespace,
// the default library URL, the endpoint paths, and the caps put on what a server may send.
#pragma once

#include "soapH.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace LibraryService
{

// Path of every operation's endpoint but IsFilterLibraryOnline under the library URL.
inline constexpr const char* SERVICE_PATH = "/Service/FilterLibService.asmx";
// Path of the IsFilterLibraryOnline endpoint under the library URL.
inline constexpr const char* STATUS_PATH = "/status.asp";

// Largest message accepted from a server (the runtime's default is 2 GB).
inline constexpr std::uint64_t MAX_MESSAGE_BYTES = 64ull * 1024 * 1024;
// Most items of one array.
inline constexpr std::size_t MAX_ARRAY_ITEMS = 100000;

// The namespace URI of the service; every default SOAPAction is this URI followed by the
// operation's name.
const char* service_namespace();
// The library URL of the built-in endpoint (scheme and host).
const char* default_library_url();

// The SOAP action of an operation: the namespace URI followed by the operation name.
std::string soap_action(const char* operation);

// Puts the caps above on a context; call after soap_init and after every soap_copy. The text of a string element
// has no bound of its own: the message cap bounds it.
void apply_message_limits(struct soap* soap);

// Makes a write to a connection that the peer has closed fail with an error code instead of ending
// the process (TLS writes go through write(), which raises SIGPIPE): ignores SIGPIPE unless the
// program has chosen its own handling. set_up_tls_client calls it.
void ignore_broken_pipe_signal();

// Makes the context's HTTPS connections TLS 1.2 or 1.3 only, with the server's certificate
// verified against the system's CAs (or, when ca_file is given, against that file's CAs alone), never
// expired, and issued for the host of each connection (no partial wildcards). Returns the context's
// error code, 0 on success. Replaces the context's connect hook: install own hooks afterwards.
int set_up_tls_client(struct soap* soap, const char* ca_file = nullptr);

// Makes the TLS context's verification fail the handshake of a certificate that is not issued for the host
// (a name, or an IP address given as text). Returns the context's error code, 0 on success.
int check_host_of_connection(struct soap* soap, const char* host);

// True for an IPv4 or IPv6 address given as text.
bool is_ip_address(const char* host);

} // namespace LibraryService
