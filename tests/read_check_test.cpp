// The comparison of further reads with the dumps, on reads handed over in memory.

#include "dump_check.h"

#include <gtest/gtest.h>

#include "pattern.h"

namespace {

TEST(ReadCheck, GoodReadAgrees) {
    const Bytes even = pattern(0x8000, 1);
    const Bytes odd = pattern(0x8000, 2);
    const CheckOutcome outcome = check_dumps_and_reads(
        {even.data(), even.size(), even.size(), false}, {odd.data(), odd.size(), odd.size(), false},
        {{"a", {even.data(), even.size(), even.size(), false}}});
    ASSERT_EQ(outcome.matches.size(), 1U);
}

}  // namespace
