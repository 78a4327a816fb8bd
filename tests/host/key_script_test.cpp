// The key script's text: which tokens it refuses, and the longest pause it takes.
#include "host/key_script/key_script.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/fresh_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using KeyScriptText = FreshMachine;

TEST_F(KeyScriptText, BadTokensAreNamedAndNothingIsLoaded) {
    const std::pair<const char*, const char*> cases[] = {
        {"a #256", "#256"},
        {"#-1", "#-1"},
        {"#x", "#x"},
        {"#1a", "#1a"},
        {"+x", "+x"},
        {"+-1", "+-1"},
        {"+1000000001", "+1000000001"},
        {"ESC", "ESC"},
        {"f11", "f11"},
        {"f0", "f0"},
        {"ab", "ab"},
        {"\x01", "\x01"},
        {"a \xc3\xa9", "\xc3\xa9"},
        {"#99999999999999999999", "#99999999999999999999"},
    };
    // The token handed back is the faulty one alone: "a #256" gives "#256", one past the largest
    // byte value, and not the good "a" before it.
    for (auto [script, token] : cases) {
        std::string bad;
        EXPECT_FALSE(host::parseKeyScript(script, bad).has_value()) << script;
        EXPECT_EQ(bad, token) << script;
    }
    // A known key is queued first so that a refused load can be told from a half-done one. If "q"
    // were queued before "#256" was found bad, the last check would still see a key waiting.
    ASSERT_TRUE(host::loadKeyScript("z"));
    EXPECT_FALSE(host::loadKeyScript("q #256"));
    // The earlier script stays.
    ASSERT_TRUE(pcKeyWaiting());
    EXPECT_EQ(pcReadKey(), 'z');
    EXPECT_FALSE(pcKeyWaiting());
}

TEST_F(KeyScriptText, LongestPauseIsAccepted) {
    std::string bad;
    // This is the upper bound itself; one more, +1000000001, is refused in the table above. It
    // becomes a single wait entry that holds the number unchanged.
    std::optional<pc::KeyScript> script = host::parseKeyScript("+1000000000", bad);
    ASSERT_TRUE(script.has_value());
    ASSERT_EQ(script->size(), 1u);
    EXPECT_TRUE((*script)[0].isWait);
    EXPECT_EQ((*script)[0].value, 1000000000u);
}

} // namespace
