#pragma once

#include <string>
#include <string_view>

// Gives the value of a token of a path, the text between two percent signs
// ("WINDOWS" in "%WINDOWS%\Temp").
class ITokenResolver {
 public:
  virtual ~ITokenResolver() = default;
  // True when the token is known; its value is then put in its place.
  [[nodiscard]] virtual bool ResolveToken(std::string_view token, std::string* value) = 0;
};
