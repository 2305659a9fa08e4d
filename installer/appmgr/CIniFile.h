#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text of an .ini file: "[Section]" lines, each followed by its lines,
// which are "key=value" pairs or bare entries (a line without '='). Blank
// lines and lines starting with ';' or '#' are skipped; spaces around
// names, keys and values are trimmed.
//
// The file is outside input: it must be UTF-8 (a BOM is skipped) without
// NUL or other control characters, at most kMaxSize bytes and lines of at
// most kMaxLine bytes; every line belongs to a section and a section
// appears once (names compare without regard to case). CRLF or LF.
class CIniFile {
 public:
  static constexpr size_t kMaxSize = 64 * 1024;
  static constexpr size_t kMaxLine = 1024;

  struct Line {
    std::string key;  // the whole line for a bare entry
    std::string value;
    bool bHasValue = false;
    int nLine = 0;
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;
    int nLine = 0;
  };

  // Parses a whole file. On failure returns false with
  // "sourceName:line: reason" in error.
  [[nodiscard]] static bool Parse(std::string_view bytes, std::string_view sourceName, CIniFile* ini,
                                  std::string* error);

  // The section of that name (any case); nullptr when there is none.
  const Section* Find(std::string_view name) const;

  std::vector<Section> sections;
};
