/*
 * Decides which browser requests may reach the display. makeToken creates the run's secret; pathOf
 * and tokenOf take a request target apart, and tokenMatches compares the token found there with
 * the real one. hostAllowed and originAllowed check the two headers against the address served.
 * The functions share no state, and a failed makeToken returns an empty token, which tokenMatches
 * refuses.
 */
#include "host/display/browser/browser_access.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace host {

std::string makeToken(std::string& error) {
    unsigned char bytes[TOKEN_BYTES];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what it has.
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
        // High half first: the byte 0x4f becomes "4f", so the token has two characters a byte.
        token += DIGITS[byte >> 4];
        token += DIGITS[byte & 15];
    }
    return token;
}

bool tokenMatches(std::string_view given, std::string_view token) {
    if (given.size() != token.size() || token.empty()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Differences are gathered without leaving early, so the time taken does not show where
        // the first mismatch lies.
        difference |= static_cast<unsigned char>(given[i] ^ token[i]);
    }
    return difference == 0;
}

std::string_view pathOf(std::string_view target) {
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
        // The first token parameter wins and its value is taken as it stands, without
        // percent-decoding: "/ws?a=1&token=ab" gives "ab".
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

bool hostAllowed(std::string_view host, std::string_view listenAddress, std::uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    // The port is required, and the size test also refuses a host that is nothing but ":port".
    if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix) {
        return false;
    }
    const std::string_view name = host.substr(0, host.size() - suffix.size());
    if (name == "127.0.0.1" || name == "localhost" || name == "[::1]") {
        return true;
    }
    // A colon marks an IPv6 address, which a Host header writes in brackets, hence the two extra
    // characters.
    if (listenAddress.find(':') != std::string_view::npos) {
        return name.size() == listenAddress.size() + 2 && name.front() == '[' &&
               name.back() == ']' && name.substr(1, listenAddress.size()) == listenAddress;
    }
    return name == listenAddress;
}

bool originAllowed(std::string_view origin, std::string_view host) {
    return origin.size() == host.size() + 7 && origin.substr(0, 7) == "http://" &&
           origin.substr(7) == host;
}

} // namespace host
