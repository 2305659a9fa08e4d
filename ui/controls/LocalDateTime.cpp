/*
 * Reads date texts by trying the locale's pictures one after another and turns the first match
 * into a sortable number; it also rewrites such pictures in Qt's notation. ParseLocalDateTime
 * gives each picture a new PictureReader, which walks picture and text side by side and fills a
 * Moment, and MomentValue packs that into one integer. The reader's position only moves forward,
 * so one mismatch fails the whole picture.
 */
#include "ui/controls/LocalDateTime.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/Locale.h"

namespace {

constexpr char kQuote = '\'';
constexpr int kTwoDigitYearPivot = 30;  // "29" is 2029, "30" is 1930
constexpr int kMaxDigits = 4;
constexpr int kHoursPerHalfDay = 12;

struct Moment {
  int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
  int nHalf = -1;  // -1 no designator, 0 AM, 1 PM
};

[[nodiscard]] bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // An empty prefix is no match, so an empty designator or month name from the locale cannot
  // succeed without reading anything.
  if (prefix.empty() || text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

class PictureReader {
 public:
  explicit PictureReader(std::string_view text) : m_text(text) {}

  bool Read(std::string_view picture, Moment* pMoment) {
    size_t i = 0;
    while (i < picture.size()) {
      const char c = picture[i];
      if (c == kQuote) {
        // An unclosed quote runs to the picture's end; i then lands past the end and the loop
        // stops.
        const size_t close = std::min(picture.find(kQuote, i + 1), picture.size());
        if (!Literal(picture.substr(i + 1, close - i - 1))) return false;
        i = close + 1;
        continue;
      }
      size_t run = 1;
      while (i + run < picture.size() && picture[i + run] == c) ++run;
      // Separators go one at a time, because Field matches a single character for them: of two
      // spaces, the second would otherwise be passed over unmatched.
      if (!std::isalpha(static_cast<unsigned char>(c))) run = 1;
      if (!Field(c, static_cast<int>(run), pMoment)) return false;
      i += run;
    }
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    // Text left over is a failure, which keeps a bare date picture from accepting a date followed
    // by a time.
    return m_pos == m_text.size();
  }

 private:
  bool Literal(std::string_view literal) {
    if (m_text.substr(m_pos, literal.size()) != literal) return false;
    m_pos += literal.size();
    return true;
  }

  // Takes one to four digits whatever the length of the picture's run, so 7 and 07 both read as 7.
  bool Number(int* pOut) {
    int n = 0, digits = 0;
    while (m_pos < m_text.size() && digits < kMaxDigits && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
      n = n * 10 + (m_text[m_pos++] - '0');
      ++digits;
    }
    *pOut = n;
    return digits > 0;
  }

  bool Word() {
    const size_t start = m_pos;
    while (m_pos < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    return m_pos > start;
  }

  bool MonthName(bool bAbbreviated, int* pMonth) {
    for (int month = 1; month <= 12; ++month) {
      const std::string name = platform::Locale::MonthName(month, bAbbreviated);
      if (StartsWithNoCase(m_text.substr(m_pos), name)) {
        m_pos += name.size();
        *pMonth = month;
        return true;
      }
    }
    return false;
  }

  bool Designator(int nRun, int* pHalf) {
    const platform::LocaleItem items[] = {platform::kLocaleAm, platform::kLocalePm};
    for (int half = 0; half < 2; ++half) {
      std::string name = platform::Locale::GetInfo(items[half]);
      // A single t stands for the first letter alone, such as A of AM.
      if (nRun == 1) name = name.substr(0, 1);
      if (StartsWithNoCase(m_text.substr(m_pos), name)) {
        m_pos += name.size();
        *pHalf = half;
        return true;
      }
    }
    return false;
  }

  bool Field(char c, int nRun, Moment* m) {
    switch (c) {
      case 'd':
        // A run of three or more d is a weekday name: its letters are skipped, neither compared
        // nor stored.
        return nRun <= 2 ? Number(&m->nDay) : Word();
      case 'M':
        return nRun <= 2 ? Number(&m->nMonth) : MonthName(nRun == 3, &m->nMonth);
      case 'y':
        if (!Number(&m->nYear)) return false;
        if (nRun <= 2) m->nYear += m->nYear < kTwoDigitYearPivot ? 2000 : 1900;
        return true;
      case 'h':
      case 'H':
        return Number(&m->nHour);
      case 'm':
        return Number(&m->nMinute);
      case 's':
        return Number(&m->nSecond);
      case 't':
        return Designator(nRun, &m->nHalf);
      default:
        return std::isalpha(static_cast<unsigned char>(c)) ? Word() : Literal(std::string_view(&c, 1));
    }
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

int64_t MomentValue(const Moment& m) {
  int nHour = m.nHour;
  // 12 AM becomes 12 % 12 + 0 = 0 and 12 PM becomes 0 + 12 = 12; without a designator the hour
  // stays as read.
  if (m.nHalf >= 0) nHour = nHour % kHoursPerHalfDay + m.nHalf * kHoursPerHalfDay;
  // Each factor exceeds the largest valid value of the field added after it, so earlier fields
  // outweigh later ones: within a year, January 31 gives 1 * 32 + 31 = 63 and February 1 gives 65.
  // The result is for comparing, not a count of seconds, and a time alone, its date fields zero,
  // sorts before dated texts.
  return ((((int64_t{m.nYear} * 13 + m.nMonth) * 32 + m.nDay) * 24 + nHour) * 60 + m.nMinute) * 60 + m.nSecond;
}

}  // namespace

bool ParseLocalDateTime(std::string_view text, int64_t* pValue) {
  const std::string shortDate = platform::Locale::GetInfo(platform::kLocaleShortDate);
  const std::string longDate = platform::Locale::GetInfo(platform::kLocaleLongDate);
  const std::string time = platform::Locale::GetInfo(platform::kLocaleTimeFormat);
  const std::string pictures[] = {shortDate + ", " + time, shortDate + " " + time, shortDate,
                                  longDate + ", " + time,  longDate + " " + time,  longDate, time};
  for (const std::string& picture : pictures) {
    // A new Moment per picture, since a failed attempt may leave some fields filled.
    Moment moment;
    if (PictureReader(text).Read(picture, &moment)) {
      *pValue = MomentValue(moment);
      return true;
    }
  }
  return false;
}

namespace {

// One run of a letter of a device picture in Qt's notation.
QString QtField(char c, size_t nRun) {
  switch (c) {
    case 'd':
    case 'M': return QString(static_cast<int>(std::min<size_t>(nRun, 4)), QLatin1Char(c));
    case 'y': return nRun == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case 'h':
    case 'H':
    case 'm':
    case 's': return QString(static_cast<int>(std::min<size_t>(nRun, 2)), QLatin1Char(c));
    case 't': return QStringLiteral("AP");
    default: return QString();
  }
}

}  // namespace

QString QtDateTimeFormat(std::string_view picture) {
  QString format;
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == kQuote) {
      const size_t close = std::min(picture.find(kQuote, i + 1), picture.size());
      // The quotes are kept so that Qt, too, takes the letters between them as plain text.
      format += QLatin1Char(kQuote) + QString::fromUtf8(picture.data() + i + 1, static_cast<qsizetype>(close - i - 1)) +
                QLatin1Char(kQuote);
      i = close + 1;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      format += QLatin1Char(c);
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    format += QtField(c, run);
    i += run;
  }
  return format;
}

// Joins the two pictures the way ParseLocalDateTime tries first.
QString DateTimeFieldFormat() {
  return QtDateTimeFormat(platform::Locale::GetInfo(platform::kLocaleShortDate)) + QStringLiteral(", ") +
         QtDateTimeFormat(platform::Locale::GetInfo(platform::kLocaleTimeFormat));
}
