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

// Whether a Host header names this server: 127.0.0.1, localhost, [::1] or the listen address
// (IPv6 in brackets), with the port listened on. Anything else may be a name an attacker's DNS
// points at the loopback.
bool hostAllowed(std::string_view host, std::string_view listenAddress, std::uint16_t port);

// Whether a WebSocket upgrade's Origin is the page's own: http:// and the (allowed) Host.
bool originAllowed(std::string_view origin, std::string_view host);

} // namespace host
