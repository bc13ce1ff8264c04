#pragma once

// What a test does when the decimal-comma locale it needs is not installed: on a developer's
// machine it skips, but where the environment variable CI is set it fails, so that a CI
// machine without the locale cannot pass these tests unseen.

#include <cstdlib>
#include <gtest/gtest.h>

inline bool MissingLocaleFails() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0';
}

#define ZT9_MISSING_LOCALE(name)                                                                   \
    if (MissingLocaleFails()) {                                                                    \
        FAIL() << "locale " name " is not installed, and CI is set";                               \
    } else {                                                                                       \
        GTEST_SKIP() << "locale " name " is not installed";                                        \
    }
