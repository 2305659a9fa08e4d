#include "installer/setup/CSetupStrings.h"

#include <QFile>
#include <cstdlib>

namespace {

const char* const kLanguages[] = {"de", "en", "fr", "es"};
constexpr const char* kEnglish = "en";

QString Supported(const QString& language) {
  for (const char* known : kLanguages)
    if (language == known) return language;
  return kEnglish;
}

// Reads a compiled-in table of "NUMBER<TAB>NAME<TAB>TEXT" lines (a
// dialog's has no NAME); "\n" in a text is a line break. Lines starting
// with '#' are comments.
QMap<int, QString> ReadTable(const QString& resource, bool bNamed) {
  QMap<int, QString> table;
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return table;
  while (!file.atEnd()) {
    QString line = QString::fromUtf8(file.readLine());
    if (line.endsWith('\n')) line.chop(1);
    const qsizetype tab = line.indexOf('\t');
    const qsizetype textStart = bNamed && tab >= 0 ? line.indexOf('\t', tab + 1) : tab;
    bool bNumber = false;
    const int nID = line.left(tab).toInt(&bNumber);
    if (line.startsWith('#') || textStart < 0 || !bNumber) continue;
    table[nID] = line.mid(textStart + 1).replace("\\n", "\n");
  }
  return table;
}

}  // namespace

QString CSetupStrings::SystemLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    // The first variable that is set decides, even for an unsupported language: "de_DE.UTF-8"
    // gives "de", while "C" gives English without trying the next one.
    return Supported(QString::fromUtf8(value).left(2).toLower());
  }
  return kEnglish;
}

CSetupStrings::CSetupStrings(const QString& language)
    : m_language(Supported(language)),
      m_strings(ReadTable(":/setup/strings/" + m_language + ".txt", true)),
      m_english(ReadTable(QString(":/setup/strings/") + kEnglish + ".txt", true)),
      m_dialog(ReadTable(":/setup/dialogs/" + m_language + ".txt", false)) {}

// An id missing from the chosen language falls back to English, and to an empty text when it is
// missing there too.
QString CSetupStrings::Load(int nID) const { return m_strings.value(nID, m_english.value(nID)); }

// Has no English fallback: a missing id gives an empty text.
QString CSetupStrings::DialogText(int nID) const { return m_dialog.value(nID); }
