// A cookie stream: the C library keeps its buffer (what is buffered is read without a wait) and
// asks the read function below only for more. The stream takes no lock: a watch evaluated while
// the program waits inside a read of it reaches it from the user-interface thread, where a lock
// held by the waiting read would block the window for good. Such a read gets nothing and leaves
// the waiting one as it was.
#include "debugger/CProgramStdin.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <stdio_ext.h>
#include <sys/types.h>

#include "debugger/CDebugger.h"

namespace {

struct Cookie {
    std::FILE* file = nullptr;
    // The run's read is inside the read function (it may be paused there).
    std::atomic<bool> reading{false};
    // A read from another thread came meanwhile and marked the stream with its failure.
    std::atomic<bool> disturbed{false};
};

ssize_t ReadInput(void* cookie, char* buffer, size_t size)
{
    Cookie* self = static_cast<Cookie*>(cookie);
    if (self->reading.load()) {
        self->disturbed.store(true);
        errno = EAGAIN;
        return -1;
    }
    self->reading.store(true);
    const ssize_t result = CDebugger::ReadProgramInput(buffer, size);
    const int error = errno;
    // The other thread's failure was its own read's, not this one's.
    if (self->disturbed.exchange(false) && self->file != nullptr)
        clearerr_unlocked(self->file);
    self->reading.store(false);
    errno = error;
    return result;
}

int CloseInput(void* cookie)
{
    delete static_cast<Cookie*>(cookie);
    return 0;
}

} // namespace

std::FILE* CProgramStdin::Open()
{
    Cookie* cookie = new (std::nothrow) Cookie;
    if (cookie == nullptr)
        return nullptr;
    cookie_io_functions_t functions = {};
    functions.read = ReadInput;
    functions.close = CloseInput;
    std::FILE* file = fopencookie(cookie, "r", functions);
    if (file == nullptr) {
        delete cookie;
        return nullptr;
    }
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    cookie->file = file;
    return file;
}

// Given the io library's stdin handle, the stream goes into it before this returns: a stop at
// the return event of this call would otherwise leave the new stream to nobody, open for good.
int CProgramStdin::OpenForProgram(lua_State* L)
{
    const bool given = lua_isuserdata(L, 1);
    auto** handle = given ? static_cast<std::FILE**>(luaL_checkudata(L, 1, "FILE*")) : nullptr;
    if (given && (handle == nullptr || *handle != stdin)) {
        lua_pushnil(L);   // not the library's own stdin: nothing to replace
        return 1;
    }
    std::FILE* file = Open();
    if (file == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    if (handle != nullptr)
        *handle = file;
    lua_pushlightuserdata(L, file);
    return 1;
}
