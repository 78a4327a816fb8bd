// RIPPLEX_UNDER_ASAN is defined when the test program is built with AddressSanitizer (GCC's
// or clang's), whose allocator, address-space needs and crash handling stand in for the
// system's own.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define RIPPLEX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RIPPLEX_UNDER_ASAN 1
#endif
#endif
