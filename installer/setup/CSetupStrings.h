#pragma once

#include <QMap>
#include <QString>

// SetupString, the names of the strings, is made from the English table.
#include "installer/setup/SetupStringIds.h"

// The title of the dialog template; its captions go by control id.
constexpr int kDialogTitle = 202;

// The installer's texts in one language: its string table and the texts of
// its dialog template (title 202 and the captions by control id). Tables
// exist for German, English, French and Spanish; a string a table lacks is
// taken from the English one.
class CSetupStrings {
 public:
  // The language of the user's messages: the first of LC_ALL, LC_MESSAGES
  // and LANG that is set, "de", "fr" or "es" when it names one of those,
  // else "en".
  static QString SystemLanguage();

  explicit CSetupStrings(const QString& language);

  const QString& Language() const { return m_language; }
  // A string of the table; empty when no table has it.
  QString Load(int nID) const;
  // The dialog's title (202) or a control's caption; empty when missing.
  QString DialogText(int nID) const;

 private:
  QString m_language;
  QMap<int, QString> m_strings;
  QMap<int, QString> m_english;
  QMap<int, QString> m_dialog;
};
