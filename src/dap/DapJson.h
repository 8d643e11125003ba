// Reading the members of protocol messages that may lack them or carry the wrong type: every
// reader answers a neutral value (null, "", 0, an empty array) instead of throwing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace DapJson {

// A member of an object (null when it has none, or is no object).
const nlohmann::json& Get(const nlohmann::json& object, const char* key);
// A member of a message's body.
const nlohmann::json& Body(const nlohmann::json& message, const char* key);
// Whether a response says it succeeded.
bool Succeeded(const nlohmann::json& response);
// A member as text: a string as it is, another value as JSON, nothing as "".
std::string Text(const nlohmann::json& object, const char* key);
// An integer member, else 0.
long long Number(const nlohmann::json& object, const char* key);
// The value when it is an array, else an empty one.
const nlohmann::json& Array(const nlohmann::json& value);

} // namespace DapJson
