// Continuous integration installs every tool the display tests drive (CI=true there): a tool
// that will not start is then a failure, elsewhere a reason to skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

inline bool underContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

// Fails the test under continuous integration, skips it elsewhere; the caller returns.
inline void toolUnavailable(const char* what) {
    if (underContinuousIntegration()) {
        FAIL() << what << " (a failure, since CI is set)";
    }
    GTEST_SKIP() << what;
}
