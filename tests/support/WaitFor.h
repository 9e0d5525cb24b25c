#pragma once
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

// Waits (with the bound of testsupport::waitFor) for what a GUI test checks, then checks it
// with gtest, so a state that never comes fails the test and shows what was seen.
#define WAIT_TRUE(condition) ASSERT_TRUE(testsupport::waitFor([&] { return bool(condition); })) << #condition
#define WAIT_EQ(actual, expected)                                                 \
    do {                                                                          \
        testsupport::waitFor([&] { return bool((actual) == (expected)); });       \
        ASSERT_EQ(actual, expected);                                              \
    } while (0)
