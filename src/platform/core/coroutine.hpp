// The coroutine names the engine uses, from whichever header the standard library has: the
// standard <coroutine>, or the older <experimental/coroutine> of the web build's toolchain.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace gloop {
using std::coroutine_handle;
using std::suspend_always;
} // namespace gloop
#else
#include <experimental/coroutine>
namespace gloop {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace gloop
#endif
