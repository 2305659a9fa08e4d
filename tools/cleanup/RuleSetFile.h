#pragma once

#include <string>
#include <string_view>

class CFSCollect;

// The bytes of a rule-set file: the state of one CFSCollect in a fixed field
// order, integers as 32-bit little-endian words, texts in the archive's text
// form (see RuleSetFile.cpp).
class CRuleSetFile {
 public:
  static constexpr const char* kSignature = "CFSCollect_FILE_(c)_Quarrendale";
  static constexpr uint32_t kVersion = 2;
  static constexpr const char* kExtension = ".fsc";

  static std::string Write(const CFSCollect& collect);
  // Fills *pCollect from the bytes; false (and one warning naming
  // baseName) when they are not a whole rule set of this version. Every
  // length and count is checked against the bytes left before it is used.
  [[nodiscard]] static bool Read(std::string_view bytes, std::string_view baseName, CFSCollect* pCollect);
};
