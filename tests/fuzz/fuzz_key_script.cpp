// The key-script parser (RIPPLEX_KEYS) on arbitrary text. A script it accepts has bytes of at
// most 255 and pauses of at most 10^9, at most two steps a token, and parses the same from its
// tokens outside comments joined by single blanks; a script it refuses names one of those tokens.
#include "host/key_script/key_script.h"
#include "pc/machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_key_script: %s\n", what);
    std::abort();
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The tokens outside comments: a token starting with "--" drops the rest of its line.
std::vector<std::string> tokensOf(std::string_view text) {
    std::vector<std::string> tokens;
    std::string token;
    bool inComment = false;
    auto endToken = [&] {
        if (!token.empty() && !inComment) {
            inComment = token.rfind("--", 0) == 0;
            if (!inComment) {
                tokens.push_back(token);
            }
        }
        token.clear();
    };
    for (char c : text) {
        if (isBlank(c)) {
            endToken();
            if (c == '\n') {
                inComment = false;
            }
        } else if (!inComment) {
            token += c;
        }
    }
    endToken();
    return tokens;
}

bool sameScript(const pc::KeyScript& a, const pc::KeyScript& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].isWait != b[i].isWait || a[i].value != b[i].value) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> tokens = tokensOf(text);
    std::string badToken;
    const std::optional<pc::KeyScript> script = host::parseKeyScript(text, badToken);
    if (!script) {
        bool named = false;
        for (const std::string& token : tokens) {
            named = named || token == badToken;
        }
        if (!named) {
            fail("a refused script names no token of its input");
        }
        return 0;
    }
    if (script->size() > 2 * tokens.size()) {
        fail("more than two steps a token");
    }
    for (const pc::KeyStep& step : *script) {
        if (step.value > (step.isWait ? 1000000000u : 255u)) {
            fail("a step out of range");
        }
    }
    std::string joined;
    for (const std::string& token : tokens) {
        joined += token + " ";
    }
    std::string ignored;
    const std::optional<pc::KeyScript> again = host::parseKeyScript(joined, ignored);
    if (!again || !sameScript(*script, *again)) {
        fail("the same tokens parse differently");
    }
    return 0;
}
