// The floor for start-up: a program that does only what `velmora serve` must do before its
// first answer. It creates the same schema in WAL mode in $VELMORA_DATA_DIR/velmora.db with
// SQLite, listens on loopback with the same HTTP library, prints its URL and answers "/".
#include "db/migrations.h"

#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <sqlite3.h>
#include <string>

namespace {
bool exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "minimal_serve: %s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}
}  // namespace

int main() {
    const char* dir = std::getenv("VELMORA_DATA_DIR");
    if (!dir) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open((std::string(dir) + "/velmora.db").c_str(), &db) != SQLITE_OK) return 1;
    if (!exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL")) return 1;
    for (const auto& m : velmora::db::embedded_migrations())
        if (!exec(db, std::string("BEGIN;") + m.sql + ";COMMIT;")) return 1;

    httplib::Server server;
    server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("http://127.0.0.1:%d/?token=minimal\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    sqlite3_close(db);
}
