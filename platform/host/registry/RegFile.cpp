#include "platform/host/registry/RegFile.h"

#include <fmt/format.h>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace platform::host {

namespace {

constexpr const char* kHeader5 = "Windows Registry Editor Version 5.00";
constexpr const char* kHeader4 = "REGEDIT4";

constexpr const char* kRootNames[kRegRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                   "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
constexpr const char* kRootShortNames[kRegRootCount] = {"HKCR", "HKCU", "HKLM", "HKU"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to maxDigits hex digits, nothing else.
[[nodiscard]] bool ParseHexNumber(std::string_view s, size_t maxDigits, uint32_t* value) {
  if (s.empty() || s.size() > maxDigits) return false;
  uint32_t v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

[[nodiscard]] bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Nothing but blanks, or a comment, remains.
[[nodiscard]] bool RestIsEmpty(std::string_view s) {
  s = TrimLeft(s);
  return s.empty() || s.front() == ';';
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // A final line end does not open another line.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// ANSI string bytes (with NUL separators kept) to UTF-16LE bytes.
std::vector<uint8_t> AnsiBytesToUtf16(const std::vector<uint8_t>& bytes, uint32_t codePage) {
  std::vector<uint8_t> out;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = start;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    if (end > start) {
      const std::string units = Utf8ToUtf16Bytes(
          AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, end - start), codePage),
          false);
      out.insert(out.end(), units.begin(), units.end());
    }
    if (end == bytes.size()) break;
    out.push_back(0);
    out.push_back(0);
    start = end + 1;
  }
  return out;
}

class Parser {
 public:
  Parser(std::string_view sourceName, uint32_t codePage) : m_source(sourceName), m_codePage(codePage) {}

  bool Run(std::string_view bytes, std::vector<RegOperation>* ops, std::string* error) {
    std::string text;
    bool fromUtf16 = false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
      if (bytes.size() % 2 != 0) return Fail(1, "odd number of bytes in a UTF-16 file", error);
      text = Utf16BytesToUtf8(reinterpret_cast<const uint8_t*>(bytes.data()) + 2, bytes.size() - 2, false);
      fromUtf16 = true;
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
      return Fail(1, "UTF-16 big-endian files are not supported", error);
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      text = std::string(bytes.substr(3));
    } else {
      text = std::string(bytes);
    }
    std::vector<std::string_view> lines = SplitLines(text);

    // The header: the first line that is not blank.
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]).empty()) ++i;
    if (i == lines.size()) return Fail(static_cast<int>(lines.size()), "missing header", error);
    const std::string_view header = Trim(lines[i]);
    if (header == kHeader4) {
      m_regedit4 = true;
      if (!fromUtf16 && !IsValidUtf8(text)) {
        text = AnsiToUtf8(text, m_codePage);
        lines = SplitLines(text);
      }
    } else if (header != kHeader5) {
      return Fail(static_cast<int>(i + 1),
                  fmt::format("wrong header: expected \"{}\" or \"{}\"", kHeader5, kHeader4), error);
    }

    for (++i; i < lines.size(); ++i) {
      const std::string_view line = TrimLeft(lines[i]);
      const int number = static_cast<int>(i + 1);
      if (line.empty() || line.front() == ';') continue;
      bool ok;
      if (line.front() == '[') {
        ok = ParseSection(line, number);
      } else if (line.front() == '"' || line.front() == '@') {
        ok = ParseValue(lines, &i);
      } else {
        ok = Fail(number, "unexpected text", nullptr);
      }
      if (!ok) {
        *error = m_error;
        return false;
      }
    }
    *ops = std::move(m_ops);
    return true;
  }

 private:
  bool Fail(int line, std::string_view reason, std::string* error) {
    m_error = fmt::format("{}:{}: {}", m_source, line, reason);
    if (error) *error = m_error;
    return false;
  }

  bool ParseSection(std::string_view line, int number) {
    line = TrimRight(line);
    if (line.size() < 2 || line.back() != ']') return Fail(number, "missing closing bracket", nullptr);
    std::string_view content = line.substr(1, line.size() - 2);
    bool deletion = false;
    if (!content.empty() && content.front() == '-') {
      deletion = true;
      content.remove_prefix(1);
    }
    const size_t slash = content.find('\\');
    const std::string_view rootName = content.substr(0, slash);
    const int root = RegRootFromName(rootName);
    if (root < 0) return Fail(number, fmt::format("unknown root key '{}'", rootName), nullptr);
    std::vector<std::string> path;
    if (slash != std::string_view::npos) {
      std::string_view rest = content.substr(slash + 1);
      while (true) {
        const size_t next = rest.find('\\');
        const std::string_view name = rest.substr(0, next);
        if (name.empty()) return Fail(number, "empty key name", nullptr);
        if (path.size() == kMaxRegKeyDepth)
          return Fail(number, fmt::format("key nested deeper than {} levels", kMaxRegKeyDepth), nullptr);
        path.emplace_back(name);
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
      }
    }
    if (deletion && path.empty()) return Fail(number, "cannot delete a root key", nullptr);
    RegOperation op;
    op.kind = deletion ? RegOperation::kDeleteKey : RegOperation::kCreateKey;
    op.root = root;
    op.path = path;
    op.line = number;
    m_ops.push_back(std::move(op));
    m_haveSection = true;
    m_sectionDeleted = deletion;
    m_root = root;
    m_path = std::move(path);
    return true;
  }

  // A quoted string at s[*pos] == '"'; *pos moves past the closing quote.
  bool ParseQuoted(std::string_view s, size_t* pos, std::string* out, int number) {
    out->clear();
    size_t i = *pos + 1;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        *pos = i + 1;
        return true;
      }
      if (c == '\\') {
        if (i + 1 >= s.size()) break;
        const char e = s[i + 1];
        if (e != '\\' && e != '"') return Fail(number, fmt::format("bad escape '\\{}' in string", e), nullptr);
        *out += e;
        i += 2;
        continue;
      }
      *out += c;
      ++i;
    }
    return Fail(number, "unterminated string", nullptr);
  }

  // Bytes of one physical line of hex data; continues tells whether the
  // data go on in the next line.
  bool ParseHexSegment(std::string_view seg, std::vector<uint8_t>* out, bool* continues, int number) {
    const size_t comment = seg.find(';');
    if (comment != std::string_view::npos) seg = seg.substr(0, comment);
    seg = Trim(seg);
    *continues = false;
    if (!seg.empty() && seg.back() == '\\') {
      *continues = true;
      seg = TrimRight(seg.substr(0, seg.size() - 1));
    }
    if (seg.empty()) return true;
    size_t start = 0;
    while (true) {
      const size_t comma = seg.find(',', start);
      const std::string_view token =
          Trim(seg.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
      if (token.empty()) {
        if (comma == std::string_view::npos && start > 0) break;  // a trailing comma
        return Fail(number, "bad hex data: missing byte", nullptr);
      }
      uint32_t value;
      if (!ParseHexNumber(token, 2, &value)) return Fail(number, fmt::format("bad hex byte '{}'", token), nullptr);
      out->push_back(static_cast<uint8_t>(value));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return true;
  }

  bool ParseValue(const std::vector<std::string_view>& lines, size_t* index) {
    const int number = static_cast<int>(*index + 1);
    const std::string_view line = TrimLeft(lines[*index]);
    RegOperation op;
    op.line = number;
    size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (!ParseQuoted(line, &pos, &op.name, number)) {
      return false;
    }
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return Fail(number, "expected '=' after value name", nullptr);
    ++pos;
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    const std::string_view data = line.substr(pos);

    if (!m_haveSection) return Fail(number, "value before any key", nullptr);
    if (m_sectionDeleted) return Fail(number, "value in a deleted key", nullptr);
    op.root = m_root;
    op.path = m_path;

    if (!data.empty() && data.front() == '"') {
      size_t end = 0;
      std::string text;
      if (!ParseQuoted(data, &end, &text, number)) return false;
      if (!RestIsEmpty(data.substr(end))) return Fail(number, "unexpected text after value", nullptr);
      const std::string bytes = Utf8ToUtf16Bytes(text, true);
      op.kind = RegOperation::kSetValue;
      op.type = kRegSz;
      op.data.assign(bytes.begin(), bytes.end());
    } else if (!data.empty() && data.front() == '-') {
      if (!RestIsEmpty(data.substr(1))) return Fail(number, "unexpected text after value", nullptr);
      op.kind = RegOperation::kDeleteValue;
    } else if (StartsWithNoCase(data, "dword:")) {
      std::string_view digits = data.substr(6);
      const size_t comment = digits.find(';');
      if (comment != std::string_view::npos) digits = digits.substr(0, comment);
      digits = Trim(digits);
      uint32_t value;
      if (!ParseHexNumber(digits, 8, &value)) return Fail(number, fmt::format("bad dword '{}'", digits), nullptr);
      op.kind = RegOperation::kSetValue;
      op.type = kRegDword;
      op.data = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                 static_cast<uint8_t>(value >> 24)};
    } else if (StartsWithNoCase(data, "hex:") || StartsWithNoCase(data, "hex(")) {
      size_t start;
      if (StartsWithNoCase(data, "hex:")) {
        op.type = kRegBinary;
        start = 4;
      } else {
        const size_t close = data.find(')');
        uint32_t type;
        if (close == std::string_view::npos || close + 1 >= data.size() || data[close + 1] != ':' ||
            !ParseHexNumber(data.substr(4, close - 4), 8, &type)) {
          const size_t colon = data.find(':');
          return Fail(number, fmt::format("bad value type '{}'", data.substr(0, colon)), nullptr);
        }
        op.type = type;
        start = close + 2;
      }
      bool continues;
      if (!ParseHexSegment(data.substr(start), &op.data, &continues, number)) return false;
      while (continues) {
        if (*index + 1 >= lines.size()) return Fail(number, "missing continuation line", nullptr);
        ++*index;
        if (!ParseHexSegment(lines[*index], &op.data, &continues, static_cast<int>(*index + 1))) return false;
      }
      if (m_regedit4 && (op.type == kRegSz || op.type == kRegExpandSz || op.type == kRegMultiSz))
        op.data = AnsiBytesToUtf16(op.data, m_codePage);
      op.kind = RegOperation::kSetValue;
    } else {
      return Fail(number, "unknown value data", nullptr);
    }
    m_ops.push_back(std::move(op));
    return true;
  }

  std::string_view m_source;
  uint32_t m_codePage;
  bool m_regedit4 = false;
  std::string m_error;
  std::vector<RegOperation> m_ops;
  bool m_haveSection = false;
  bool m_sectionDeleted = false;
  int m_root = 0;
  std::vector<std::string> m_path;
};

// The UTF-8 text of a REG_SZ whose bytes a quoted string gives back
// exactly, or false.
[[nodiscard]] bool AsQuotedString(const uint8_t* data, size_t size, std::string* text) {
  if (size < 2 || size % 2 != 0) return false;
  if (data[size - 2] != 0 || data[size - 1] != 0) return false;
  for (size_t i = 0; i + 2 < size; i += 2) {
    const unsigned unit = data[i] | (data[i + 1] << 8);
    if (unit < 0x20) return false;  // NUL, CR, LF and the other controls
  }
  *text = Utf16BytesToUtf8(data, size - 2, false);
  const std::string back = Utf8ToUtf16Bytes(*text, true);
  return back.size() == size && std::equal(back.begin(), back.end(), reinterpret_cast<const char*>(data));
}

void AppendEscaped(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

const char* RegRootName(int root) { return root >= 0 && root < kRegRootCount ? kRootNames[root] : "..."; }

const char* RegRootShortName(int root) { return root >= 0 && root < kRegRootCount ? kRootShortNames[root] : "..."; }

int RegRootFromName(std::string_view name) {
  for (int root = 0; root < kRegRootCount; ++root)
    if (EqualsNoCase(name, kRootNames[root]) || EqualsNoCase(name, kRootShortNames[root])) return root;
  return -1;
}

bool ParseRegFile(std::string_view bytes, std::string_view sourceName, std::vector<RegOperation>* ops,
                  std::string* error, uint32_t ansiCodePage) {
  ops->clear();
  Parser parser(sourceName, ansiCodePage);
  return parser.Run(bytes, ops, error);
}

std::string RegFileHeader() { return std::string(kHeader5) + "\n\n"; }

void AppendRegSection(std::string& out, int root, const std::vector<std::string>& path) {
  out += '[';
  out += RegRootName(root);
  for (const std::string& name : path) {
    out += '\\';
    out += name;
  }
  out += "]\n";
}

void AppendRegValue(std::string& out, std::string_view name, uint32_t type, const uint8_t* data, size_t size) {
  const size_t lineStart = out.size();
  if (name.empty()) {
    out += '@';
  } else {
    AppendEscaped(out, name);
  }
  out += '=';
  std::string text;
  if (type == kRegSz && AsQuotedString(data, size, &text)) {
    AppendEscaped(out, text);
    out += '\n';
    return;
  }
  if (type == kRegDword && size == 4) {
    const uint32_t value = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
    out += fmt::format("dword:{:08x}\n", value);
    return;
  }
  out += type == kRegBinary ? std::string("hex:") : fmt::format("hex({:x}):", type);
  // Lines of at most 80 characters, continued with a backslash.
  constexpr size_t kWidth = 80;
  size_t column = out.size() - lineStart;
  for (size_t i = 0; i < size; ++i) {
    const size_t width = i + 1 < size ? 3 : 2;
    if (column + width + 1 > kWidth) {
      out += "\\\n  ";
      column = 2;
    }
    out += fmt::format("{:02x}", data[i]);
    if (i + 1 < size) out += ',';
    column += width;
  }
  out += '\n';
}

void EndRegSection(std::string& out) { out += '\n'; }

bool IsValidRegKeyName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("\\\r\n\0", 4)) == std::string_view::npos;
}

bool IsValidRegValueName(std::string_view name) {
  return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace platform::host
