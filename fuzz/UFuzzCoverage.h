// The harnesses' own checks are left out of the coverage the fuzzer steers by: their comparisons say nothing
// about the code under test, and traced they cost more than the code they check.
#pragma once

#define NOT_COVERED [[clang::no_sanitize("coverage")]]
