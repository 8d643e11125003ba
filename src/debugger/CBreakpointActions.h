// The worker's part of the breakpoints that are not plain: at a pass of such a line it
// evaluates the condition in the stopping frame, counts the pass, writes a log point's text
// into the program's output, and says whether the line stops. It all happens in the hook, so
// a condition that is false costs no message to the front end.
//
// Each expression is compiled once into a function whose parameters are the frame's upvalues
// and locals (later names shadow earlier ones, as in the frame), and is called in a thread of
// its own that sees Stop and Break. It is compiled again only when the names differ.
#pragma once

#include <cstddef>
#include <vector>

#include "debugger/CBreakpointIndex.h"
#include "lua/LuaApi.h"

class CLuaDebugEngine;

class CBreakpointActions {
public:
    explicit CBreakpointActions(CLuaDebugEngine& engine) : m_engine(engine) {}

    // A new state: no pass counted, nothing compiled, nothing reported.
    void StartRun();
    // The worker took `index`: rules that are still there unchanged keep their passes.
    void Adopt(const CBreakpointIndex& index);
    // A pass of the line of rule `rule` in the function of `ar` (the line event's, in thread
    // `L`). True when the line stops: the condition held and the hit rule took the pass and it
    // is no log point, or an expression failed (reported once per rule in the Debug output).
    // Frames here may be left by longjmp (the memory cap), so they hold nothing to destroy.
    bool Decide(lua_State* L, lua_Debug* ar, int rule);

    // Passes counted for rule `rule` in this run (conditions that held only).
    long long GetPasses(int rule) const;

private:
    enum Part { kCondition, kLog, kParts };
    // What the worker keeps of one rule across passes.
    struct State {
        CBreakpointIndex::Rule rule;
        long long passes = 0;
        int functions[kParts] = {LUA_NOREF, LUA_NOREF};
        std::vector<const char*> names;   // the parameters the functions were compiled for
        bool reported = false;
    };
    enum Outcome { kFalse, kTrue, kFailed };

    // The evaluation thread, made from `L` (any thread of the run's state) when there is none.
    lua_State* Evaluator(lua_State* L = nullptr);
    // Pushes the frame's upvalues and locals on L and lists their names; their count.
    int PushFrameValues(lua_State* L, lua_Debug* ar);
    Outcome Call(lua_State* L, lua_Debug* ar, State& state, Part part);
    bool Compile(State& state, Part part);
    void BuildSource(const State& state, Part part);
    void AppendLogParts(const std::string& text);
    void Forget(State& state);
    void Report(State& state, Part part);

    CLuaDebugEngine& m_engine;
    std::vector<State> m_states;
    int m_nEvaluator = LUA_NOREF;   // registry reference of the evaluation thread
    lua_State* m_pEvaluator = nullptr;
    // Scratch space of the hook, members so that no frame owns memory.
    std::vector<const char*> m_names;
    std::string m_source;
};
