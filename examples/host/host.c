/* An example host: a small program that embeds Lua 5.0, gives its scripts a few C functions
 * of its own, and calls the script's update(tick) in a loop, as a game or a tool would. With
 * -a ADDRESS a debugger can attach to it (see the README).
 *
 *     corvel-example-host [-a ADDRESS] [-w] [-s STATES] [-n TICKS] [-d MILLISECONDS] SCRIPT
 *
 * -a: serve the states on ADDRESS (HOST:PORT or a socket path; "default" for the agent's
 *     default address); the address really served goes to standard error.
 * -w: the first state waits for a debugger before it runs its first line.
 * -s: how many states run the script side by side (each with its own globals), default 1.
 * -n: how many ticks (0: until a script calls host.quit()), default 10.
 * -d: a pause between ticks, default none. */
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <corvel/agent.h>

#define MAX_STATES 8

static int s_quit = 0;

/* host.log(text): a line on standard output, marked as the host's. */
static int HostLog(lua_State* L)
{
    printf("[host] %s\n", luaL_checkstring(L, 1));
    fflush(stdout);
    return 0;
}

/* host.add(a, b): a sum computed in C. */
static int HostAdd(lua_State* L)
{
    lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
    return 1;
}

/* host.sleep(milliseconds) */
static int HostSleep(lua_State* L)
{
    double ms = luaL_checknumber(L, 1);
    struct timespec pause;
    pause.tv_sec = (time_t)(ms / 1000);
    pause.tv_nsec = (long)((ms - (double)pause.tv_sec * 1000) * 1e6);
    nanosleep(&pause, NULL);
    return 0;
}

/* host.quit(): the loop ends after this tick. */
static int HostQuit(lua_State* L)
{
    (void)L;
    s_quit = 1;
    return 0;
}

static const luaL_reg s_hostFunctions[] = {
    {"log", HostLog}, {"add", HostAdd}, {"sleep", HostSleep}, {"quit", HostQuit}, {NULL, NULL}};

static lua_State* OpenState(int number)
{
    lua_State* L = lua_open();
    if (L == NULL)
        return NULL;
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_math(L);
    luaopen_io(L);
    lua_settop(L, 0);
    luaL_openlib(L, "host", s_hostFunctions, 0);
    lua_pushstring(L, "state");
    lua_pushnumber(L, number);
    lua_settable(L, -3);
    lua_settop(L, 0);
    return L;
}

/* Runs the chunk, then its update(tick) if it defines one; 0 after an error (reported). */
static int Call(lua_State* L, int arguments)
{
    if (lua_pcall(L, arguments, 0, 0) == 0)
        return 1;
    fprintf(stderr, "host: %s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    return 0;
}

static void Usage(void)
{
    fprintf(stderr, "usage: corvel-example-host [-a ADDRESS] [-w] [-s STATES] [-n TICKS] [-d MILLISECONDS] SCRIPT\n");
    exit(2);
}

int main(int argc, char** argv)
{
    const char* address = NULL;
    const char* script = NULL;
    int wait = 0, states = 1, ticks = 10, delay = 0, i, tick, status = 0;
    lua_State* L[MAX_STATES];
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-a") == 0 && i + 1 < argc)
            address = argv[++i];
        else if (strcmp(argv[i], "-w") == 0)
            wait = 1;
        else if (strcmp(argv[i], "-s") == 0 && i + 1 < argc)
            states = atoi(argv[++i]);
        else if (strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            ticks = atoi(argv[++i]);
        else if (strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            delay = atoi(argv[++i]);
        else if (argv[i][0] != '-' && script == NULL)
            script = argv[i];
        else
            Usage();
    }
    if (script == NULL || states < 1 || states > MAX_STATES)
        Usage();
    for (i = 0; i < states; ++i) {
        L[i] = OpenState(i + 1);
        if (L[i] == NULL) {
            fprintf(stderr, "host: cannot open a Lua state\n");
            return 1;
        }
        if (address != NULL) {
            if (corvel_agent_start(L[i], strcmp(address, "default") == 0 ? NULL : address, wait && i == 0) != 0) {
                fprintf(stderr, "host: cannot serve the debugger: %s\n", corvel_agent_error());
                return 1;
            }
            if (i == 0)
                fprintf(stderr, "host: debugger address %s\n", corvel_agent_address(L[i]));
        }
        if (luaL_loadfile(L[i], script) != 0) {
            fprintf(stderr, "host: %s\n", lua_tostring(L[i], -1));
            return 1;
        }
        if (!Call(L[i], 0))
            status = 1;
    }
    for (tick = 1; status == 0 && !s_quit && (ticks == 0 || tick <= ticks); ++tick) {
        for (i = 0; i < states; ++i) {
            lua_pushstring(L[i], "update");
            lua_gettable(L[i], LUA_GLOBALSINDEX);
            if (!lua_isfunction(L[i], -1)) {
                lua_pop(L[i], 1);
                continue;
            }
            lua_pushnumber(L[i], tick);
            if (!Call(L[i], 1))
                status = 1;
        }
        if (delay > 0) {
            struct timespec pause = {delay / 1000, (long)(delay % 1000) * 1000000L};
            nanosleep(&pause, NULL);
        }
    }
    for (i = 0; i < states; ++i) {
        corvel_agent_stop(L[i]);
        lua_close(L[i]);
    }
    printf("host: done\n");
    return status;
}
