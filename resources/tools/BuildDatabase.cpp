// Build-time tool: makes a SQLite database file from SQL scripts.
//   px_build_db OUT.db SCRIPT.sql...
// The file is written under a temporary name and renamed, so a failed build
// never leaves a half-made database in the bundle.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.db SCRIPT.sql...\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const std::string temp = out + ".tmp";
  std::remove(temp.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", temp.c_str(), sqlite3_errmsg(db));
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      sqlite3_close(db);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    char* error = nullptr;
    if (sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error ? error : "error");
      sqlite3_free(error);
      sqlite3_close(db);
      std::remove(temp.c_str());
      return 1;
    }
  }
  // Pack the file: it ships inside the bundle.
  sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
  if (sqlite3_close(db) != SQLITE_OK || std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
