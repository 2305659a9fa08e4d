#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/IEnumRegistry.h"

// Counts the values of a key and everything below it, for the empty key
// test. The key's "Default" value counts only when its text is not empty.
// A value or subkey the walk passes over because it cannot be read (or its
// name is too long to read) counts as a value: nobody can say that a key
// holding it is empty.
class CRegValueCounter : public IEnumRegistry {
 public:
  explicit CRegValueCounter(bool bStopAtFirstValue);

  // Walks root\path and everything below it.
  void Count(platform::RegKey root, std::string_view path);

  bool OnKey(const REGENUMITEM& item) override;
  bool OnValue(const REGENUMITEM& item) override;

  uint32_t SubKeyCount() const { return m_dwSubKeyCount; }
  uint32_t ValueCount() const { return m_dwValueCount; }
  // The path of the key whose value was counted first; none when no value
  // was, or only a part the walk could not read counted.
  const std::optional<std::string>& FirstValueKey() const { return m_firstValueKey; }

 private:
  // What the walk reported of one key.
  struct Reported {
    uint32_t dwValues = 0;
    uint32_t dwSubKeys = 0;
  };

  [[nodiscard]] bool CountValue();
  bool SkippedSomething(platform::RegKey root) const;

  uint32_t m_bStopAtFirstValue;
  uint32_t m_dwSubKeyCount = 0;
  uint32_t m_dwValueCount = 0;
  std::map<std::string, Reported> m_reported;  // by key path
  std::optional<std::string> m_firstValueKey;
};
