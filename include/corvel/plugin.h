/* The contract between Corvel and a plug-in module that a debugged program loads with
 * loadlib. A plug-in exports
 *
 *     void LuaRegister(lua_State* L, HWND window);
 *
 * with C linkage; it is called once per loadlib call on the thread that runs the calling Lua
 * code, and registers the plug-in's functions in L. With `window` the plug-in may write to the
 * IDE's Debug output from any thread: SendMessage(window, WM_DEBUG_OUTPUT, (uintptr_t)text, 0).
 * The call is synchronous; the text must stay valid until it returns. A text that may hold NUL
 * bytes goes with its length in bytes as lParam (0 still means a NUL-terminated text):
 * SendMessage(window, WM_DEBUG_OUTPUT, (uintptr_t)text, (intptr_t)length). `window` is null when
 * the program runs outside the IDE (then write to standard output instead).
 * Plug-ins link against nothing of Corvel's but the Lua 5.0 API of the running program. */
#ifndef CORVEL_PLUGIN_H
#define CORVEL_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;
typedef struct CorvelWindow* HWND;

/* The first (and only public) member of a window is its send function. */
struct CorvelWindow {
    intptr_t (*send)(HWND window, unsigned int msg, uintptr_t wParam, intptr_t lParam);
};

#define WM_DEBUG_OUTPUT 1025

static inline intptr_t SendMessage(HWND window, unsigned int msg, uintptr_t wParam, intptr_t lParam)
{
    return window ? window->send(window, msg, wParam, lParam) : 0;
}

typedef void (*LuaRegisterFunction)(struct lua_State* L, HWND window);

#ifdef __cplusplus
}
#endif

#endif
