// The script the attach tests give the example host: a frame table, a call into a Lua function
// and the host's own C functions on each tick, and a log line every `logEvery` ticks.
#pragma once

#include <string>

inline std::string ExampleHostScript(int logEvery)
{
    return "local total = 0\n"                                                        // 1
           "local function weigh(frame)\n"                                            // 2
           "  local sum = 0\n"                                                        // 3
           "  for i = 1, table.getn(frame.items) do\n"                                // 4
           "    sum = sum + frame.items[i]\n"                                         // 5
           "  end\n"                                                                  // 6
           "  return sum\n"                                                           // 7
           "end\n"                                                                    // 8
           "function update(tick)\n"                                                  // 9
           "  local frame = { tick = tick, name = \"frame\", items = { 1, 2, 3 } }\n" // 10
           "  total = host.add(total, weigh(frame))\n"                                // 11
           "  if math.mod(tick, " + std::to_string(logEvery) +
           ") == 0 then host.log(\"tick \" .. tick .. \" total \" .. total) end\n"   // 12
           "end\n";                                                                   // 13
}
