// SQLite back end: WAL journal with full sync, so an answered write survives a
// crash of the process or the machine.
#pragma once

#include "server/SqlDatabase.h"

namespace marble::server {

class SqliteDatabase : public SqlDatabase {
public:
    explicit SqliteDatabase(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<SqlConnection> connect() override;
    SqlDialect dialect() const override { return SqlDialect::sqlite; }

private:
    std::string path_;
};

}  // namespace marble::server
