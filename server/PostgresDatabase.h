// PostgreSQL back end through libpq: the same schema and statements as SQLite,
// for operators who run several server processes on one database.
#pragma once

#include "server/SqlDatabase.h"

namespace marble::server {

class PostgresDatabase : public SqlDatabase {
public:
    explicit PostgresDatabase(std::string address) : address_(std::move(address)) {}
    std::unique_ptr<SqlConnection> connect() override;
    SqlDialect dialect() const override { return SqlDialect::postgres; }

private:
    std::string address_;
};

}  // namespace marble::server
