/* The Corvel agent: a host program that embeds Lua 5.0 lets debuggers attach to its states.
 *
 *     #include <corvel/agent.h>
 *     lua_State* L = lua_open();
 *     corvel_agent_start(L, NULL);      // listens on 127.0.0.1:57190
 *     ... run scripts in L as always ...
 *     corvel_agent_stop(L);             // before lua_close
 *     lua_close(L);
 *
 * Link with -lcorvel-agent (libcorvel-agent.so) or the static libcorvel-agent.a (then also
 * with -lstdc++ -lpthread -ldl), and with the same Lua 5.0 library as always.
 *
 * A debugger attaches with the Debug Adapter Protocol: its `attach` request (through
 * `corvel-cli dap`, which connects to the agent's address, or straight on the agent's socket)
 * names the agent's address. Until one attaches the agent costs the state nothing: no hook is
 * set. The host's own thread keeps running its Lua code; while the user has it paused it waits
 * inside the hook, and a thread of the agent answers the debugger meanwhile. A debugger that
 * detaches or goes away leaves the program running with no breakpoint and no hook.
 *
 * Every function here is called on the thread that runs the state's Lua code. */
#ifndef CORVEL_AGENT_H
#define CORVEL_AGENT_H

#ifdef __cplusplus
extern "C" {
#endif

struct lua_State;

/* Where the agent listens when the host names no address. */
#define CORVEL_AGENT_DEFAULT_ADDRESS "127.0.0.1:57190"

/* Makes `L` debuggable. `address` is "HOST:PORT" (port 0: any free port) or the path of a Unix
 * socket (any text with a '/'; the socket is made accessible to its owner only); NULL for the
 * default. Several states may share one address: an attaching debugger takes the first state
 * no other debugger holds, or the one its attach request names with "state": N (1-based, in
 * the order they were started). Only a host that passes it listens on an address other than
 * loopback or a socket. With `wait` nonzero, the state's first Lua instruction waits until a
 * debugger has attached and configured its breakpoints.
 * 0 on success; -1 with the reason in corvel_agent_error(). */
int corvel_agent_start(struct lua_State* L, const char* address, int wait);

/* The address the state's agent listens on (the real port for port 0); NULL if none. */
const char* corvel_agent_address(struct lua_State* L);

/* Ends the debugging of `L` (its debugger is told the state closed). Call it before lua_close;
 * not from inside a Lua call. Unknown states are ignored. */
void corvel_agent_stop(struct lua_State* L);

/* The reason the last call on this thread failed. */
const char* corvel_agent_error(void);

#ifdef __cplusplus
}
#endif

#endif
