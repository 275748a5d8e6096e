#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The lobby's accounts in one SQLite file (write-ahead log, a schema version table): an id, the account name and
// the Argon2id hash of its password, never the password; and each account's lifetime statistics. Every statement is
// prepared once with bound parameters; nothing a client sent ever becomes part of a statement's text or of a file name.
// Single-threaded.
class TalvexAccountStore
{
public:
    static constexpr int kSchemaVersion = 1;

    TalvexAccountStore() = default;
    ~TalvexAccountStore();
    TalvexAccountStore(const TalvexAccountStore&) = delete;
    TalvexAccountStore& operator=(const TalvexAccountStore&) = delete;

    // Opens (or makes) the file; ":memory:" keeps the accounts in memory. False with the reason.
    bool Open(const std::string& path, std::string& error);

    enum class Result
    {
        Ok,
        Taken,   // an account of that name exists
        Missing, // no such account
        Failed,  // the database refused: reported through the error text
    };
    Result Create(const std::string& name, const std::string& hash, int32_t& id);
    Result Find(const std::string& name, int32_t& id, std::string& hash);
    Result FindById(int32_t id, std::string& hash);
    Result SetHash(int32_t id, const std::string& hash);
    Result Remove(int32_t id);
    Result FindName(int32_t id, std::string& name);
    // The account's 52-byte lifetime statistics (zeros for an account that has none yet).
    Result GetStatistics(int32_t id, uint8_t* record);
    Result SetStatistics(int32_t id, const uint8_t* record);
    static constexpr size_t kStatisticsBytes = 52;

    // Buddies: a request of one account to another, which the other confirms (both are then buddies) or declines.
    Result AddBuddyRequest(int32_t from, int32_t to);
    Result AnswerBuddyRequest(int32_t from, int32_t to, bool accept);
    Result RemoveBuddies(int32_t a, int32_t b);
    // The accounts asking to be the account's buddies, and its buddies, in the order they were made.
    Result BuddyRequestsOf(int32_t account, std::vector<int32_t>& accounts);
    Result BuddiesOf(int32_t account, std::vector<int32_t>& accounts);
    const std::string& LastError() const { return mError; }

private:
    sqlite3_stmt* Prepare(const char* sql);
    Result Fail();

    sqlite3* mDb = nullptr;
    sqlite3_stmt* mInsert = nullptr;
    sqlite3_stmt* mSelectByName = nullptr;
    sqlite3_stmt* mSelectById = nullptr;
    sqlite3_stmt* mUpdateHash = nullptr;
    sqlite3_stmt* mDelete = nullptr;
    sqlite3_stmt* mSelectName = nullptr;
    sqlite3_stmt* mSelectStatistics = nullptr;
    sqlite3_stmt* mUpsertStatistics = nullptr;
    sqlite3_stmt* mDeleteStatistics = nullptr;
    sqlite3_stmt* mInsertBuddy = nullptr;
    sqlite3_stmt* mConfirmBuddy = nullptr;
    sqlite3_stmt* mDeleteBuddy = nullptr;
    sqlite3_stmt* mSelectBuddies = nullptr;
    sqlite3_stmt* mDeleteBuddiesOf = nullptr;
    Result Run(sqlite3_stmt* statement, int32_t a, int32_t b);
    Result Column(sqlite3_stmt* statement, int32_t a, int32_t b, std::vector<int32_t>& accounts);
    std::string mError;
};
