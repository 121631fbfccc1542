#pragma once

#include <stdexcept>

#include <gtest/gtest.h>

namespace zolftest {

// Runs `access` and checks that it fails with the decoder's one bounds error.
template <typename Access>
void expectInvalidSubscript(Access access)
{
    try {
        access();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}

} // namespace zolftest
