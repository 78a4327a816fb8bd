// Who may use the browser display: the holder of the token made at this start, reaching the
// program by a name of the loopback or of the listen address, from the page's own origin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

constexpr int TOKEN_BYTES = 16; // 128 random bits, as 32 hexadecimal digits

// A new token from the kernel's generator (getrandom); empty with the reason when it has none.
std::string makeToken(std::string& error);

// Whether given is the token, in a time that depends on the token's length only.
bool tokenMatches(std::string_view given, std::string_view token);

// The value of the token parameter in a request target's query ("/path?token=..."); empty
// when there is none.
std::string_view tokenOf(std::string_view target);

// The path of a request target, without its query.
std::string_view pathOf(std::string_view target);

// Whether a Host header names this server: localhost, or an address that is 127.0.0.1, ::1 or
// the listen address (IPv6 in brackets), however it is spelt (IPv6 shortened or not, IPv4 mapped
// into IPv6: the addresses are compared), with the port listened on, left out for 80. Any other
// name may be one an attacker's DNS points at the loopback.
bool hostAllowed(std::string_view host, std::string_view listenAddress, std::uint16_t port);

// Whether a WebSocket upgrade's Origin is the page's own: http:// and the (allowed) Host's name
// or address and port.
bool originAllowed(std::string_view origin, std::string_view host);

// Whether an IP address (as the listen setting gives it, IPv6 without brackets) is one of the
// loopback's: 127.0.0.0/8 or ::1, IPv4 mapped into IPv6 too.
bool loopbackAddress(std::string_view address);

} // namespace host
