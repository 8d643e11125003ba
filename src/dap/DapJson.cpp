// Tolerant readers of protocol messages.
#include "dap/DapJson.h"

namespace DapJson {

// Finds members without throwing, and the other readers build on it. The result refers into
// `object` or to a shared static null, so the object must outlive it.
const nlohmann::json& Get(const nlohmann::json& object, const char* key)
{
    static const nlohmann::json kNone;
    if (!object.is_object())
        return kNone;
    auto it = object.find(key);
    return it == object.end() ? kNone : *it;
}

const nlohmann::json& Body(const nlohmann::json& message, const char* key)
{
    // A missing body reads as null, and Get on null gives null again, so no check is needed
    // between the steps.
    return Get(Get(message, "body"), key);
}

bool Succeeded(const nlohmann::json& response)
{
    const nlohmann::json& success = Get(response, "success");
    return success.is_boolean() && success.get<bool>();
}

std::string Text(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = Get(object, key);
    // Without this, dump would turn an absent member into the text "null".
    if (value.is_null())
        return std::string();
    return value.is_string() ? value.get<std::string>() : value.dump();
}

long long Number(const nlohmann::json& object, const char* key)
{
    const nlohmann::json& value = Get(object, key);
    return value.is_number_integer() ? value.get<long long>() : 0;
}

const nlohmann::json& Array(const nlohmann::json& value)
{
    // Static because a reference is returned; a local array would be gone by then.
    static const nlohmann::json kEmpty = nlohmann::json::array();
    return value.is_array() ? value : kEmpty;
}

} // namespace DapJson
