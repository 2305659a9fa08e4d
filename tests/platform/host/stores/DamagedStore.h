#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/FatImageTools.h"

// A store file that is not a sound store: bytes as they stand or, with
// `sql`, a copy of a sound store changed by that SQL behind the device
// services' back.
struct DamagedStore {
  const char* what;
  std::string bytes;
  const char* sql;

  void Write(const std::string& path, const std::string& sound) const {
    if (!sql) return fatimage::WriteHostFile(path, bytes);
    fatimage::WriteHostFile(path, sound);
    RunSql(path, sql);
  }

  static void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
};
