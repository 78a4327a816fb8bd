/*
 * Makes the token for a start and checks what a request presents: the token in its target, its
 * Host and its Origin. Host and Origin both go through parseAuthority, which turns text into
 * either 16 address bytes or a lower-case name, plus a port. Comparing those parsed forms makes
 * different spellings of one address equal. The functions share no state, and text that does not
 * parse is refused. originAllowed compares only with the Host it is given, so that Host has to
 * pass hostAllowed as well.
 */
#include "host/display/browser/browser_access.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/random.h>

namespace host {

std::string makeToken(std::string& error) {
    unsigned char bytes[TOKEN_BYTES];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it already has.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = std::string("getrandom: ") + std::strerror(errno);
            return {};
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string token;
    for (unsigned char byte : bytes) {
        // High half first: the byte 0xa7 becomes "a7", so the token has two digits for each byte.
        token += DIGITS[byte >> 4];
        token += DIGITS[byte & 15];
    }
    return token;
}

bool tokenMatches(std::string_view given, std::string_view token) {
    // An empty token matches nothing, not even an empty given one; otherwise a failed makeToken
    // would let in requests without a token.
    if (given.size() != token.size() || token.empty()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Differences are gathered without an early exit, since stopping at the first one would
        // show in the timing how many leading characters were right.
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    }
    return difference == 0;
}

std::string_view pathOf(std::string_view target) {
    // Without a "?" find gives npos, and substr then returns the whole target.
    return target.substr(0, target.find('?'));
}

std::string_view tokenOf(std::string_view target) {
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return {};
    }
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The name must match from the start of a pair, so "xtoken=1" is passed over. The first
        // match wins, and its value is returned as written, without percent-decoding. The view
        // points into target and lives no longer than its text.
        if (pair.substr(0, 6) == "token=") {
            return pair.substr(6);
        }
        if (amp == std::string_view::npos) {
            break;
        }
        query.remove_prefix(amp + 1);
    }
    return {};
}

namespace {

// An address or name and port, as a Host header or an origin gives them.
struct Authority {
    bool isAddress = false;
    unsigned char address[16] = {}; // IPv6, an IPv4 address mapped into it (::ffff:a.b.c.d)
    std::string name;               // lower case
    std::uint16_t port = 0;
};

// An IP address as 16 bytes: IPv6, or IPv4 (dotted decimal) mapped into IPv6. False when text is
// neither.
bool parseAddress(std::string_view text, bool v6, unsigned char (&bytes)[16]) {
    const std::string address(text);
    if (v6) {
        return inet_pton(AF_INET6, address.c_str(), bytes) == 1;
    }
    std::memset(bytes, 0, 10);
    bytes[10] = bytes[11] = 0xff;
    return inet_pton(AF_INET, address.c_str(), bytes + 12) == 1;
}

// "name", "a.b.c.d" or "[v6]", then ":port" or nothing for HTTP's default, 80.
std::optional<Authority> parseAuthority(std::string_view text) {
    Authority authority;
    std::string_view host = text, port = "80";
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos ||
            !parseAddress(text.substr(1, close - 1), true, authority.address)) {
            return std::nullopt;
        }
        authority.isAddress = true;
        host = text.substr(0, close + 1);
        if (close + 1 < text.size()) {
            // Only a port may follow the bracket, so "[::1]x" is refused.
            if (text[close + 1] != ':') {
                return std::nullopt;
            }
            port = text.substr(close + 2);
        }
    } else {
        // The first colon splits, so an IPv6 address without brackets fails: "::1" leaves an empty
        // host, refused below.
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
        }
        authority.isAddress = parseAddress(host, false, authority.address);
        if (!authority.isAddress) {
            for (char c : host) {
                authority.name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
    }
    // At most five digits reach stoul, so it can neither throw nor overflow; 99999 still gets
    // through and is caught by the range check. "localhost:" is refused for its empty port.
    if (host.empty() || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const unsigned long number = std::stoul(std::string(port));
    if (number > 65535) {
        return std::nullopt;
    }
    authority.port = static_cast<std::uint16_t>(number);
    return authority;
}

bool sameAddress(const unsigned char (&a)[16], const unsigned char (&b)[16]) {
    return std::memcmp(a, b, 16) == 0;
}

bool loopbackBytes(const unsigned char (&bytes)[16]) {
    static constexpr unsigned char MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static constexpr unsigned char ONE[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Any mapped address starting with 127 counts, but for IPv6 just ::1.
    return (std::memcmp(bytes, MAPPED, 12) == 0 && bytes[12] == 127) ||
           std::memcmp(bytes, ONE, 16) == 0;
}

} // namespace

bool hostAllowed(std::string_view host, std::string_view listenAddress, std::uint16_t port) {
    const std::optional<Authority> given = parseAuthority(host);
    if (!given || given->port != port) {
        return false;
    }
    if (!given->isAddress) {
        return given->name == "localhost";
    }
    unsigned char usual[16], listened[16];
    if ((parseAddress("127.0.0.1", false, usual) && sameAddress(given->address, usual)) ||
        (parseAddress("::1", true, usual) && sameAddress(given->address, usual))) {
        return true;
    }
    // A colon can only occur in an IPv6 address here, as the listen address comes without its
    // port.
    const bool v6 = listenAddress.find(':') != std::string_view::npos;
    return parseAddress(listenAddress, v6, listened) && sameAddress(given->address, listened);
}

bool originAllowed(std::string_view origin, std::string_view host) {
    if (origin.substr(0, 7) != "http://") {
        return false;
    }
    const std::optional<Authority> from = parseAuthority(origin.substr(7));
    const std::optional<Authority> to = parseAuthority(host);
    return from && to && from->port == to->port && from->isAddress == to->isAddress &&
           (from->isAddress ? sameAddress(from->address, to->address) : from->name == to->name);
}

bool loopbackAddress(std::string_view address) {
    unsigned char bytes[16];
    const bool v6 = address.find(':') != std::string_view::npos;
    return parseAddress(address, v6, bytes) && loopbackBytes(bytes);
}

} // namespace host
