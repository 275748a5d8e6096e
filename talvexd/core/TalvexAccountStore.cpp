/*
 * Keeps accounts, their statistics and their buddy links in SQLite through statements that Open
 * prepares once and the destructor finalizes. Open has to succeed before the other operations are
 * used. Each operation binds its values, steps the statement and turns the SQLite code into a
 * Result, while a StatementUse on the stack readies the statement for its next use. Run and Column
 * do this for statements with two integer parameters. A buddy link is a directed row, and a
 * confirmed friendship is two such rows, one each way.
 */
#include "talvexd/core/TalvexAccountStore.h"

#include <sqlite3.h>

#include <cstring>

namespace
{

// Resets the statement and its bindings whatever way the step that used it ended.
class StatementUse
{
public:
    // Borrows the statement; finalizing it is left to the store's destructor.
    explicit StatementUse(sqlite3_stmt* statement) : mStatement(statement) {}
    ~StatementUse()
    {
        // The reset ends a SELECT that stopped on a row, which would otherwise keep its read open.
        // It leaves the bindings in place, so they are cleared separately.
        sqlite3_reset(mStatement);
        sqlite3_clear_bindings(mStatement);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* mStatement;
};

// Parameter indexes start at 1. The length is passed explicitly, and SQLITE_TRANSIENT makes SQLite
// copy the text, so the string need not outlive the call.
void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

} // namespace

// Finalizing a null statement does nothing, so a store that was never opened, or whose Open
// stopped halfway, can be destroyed too. The statements go first because sqlite3_close refuses a
// connection that still has some.
TalvexAccountStore::~TalvexAccountStore()
{
    for (sqlite3_stmt* statement :
         {mInsert, mSelectByName, mSelectById, mUpdateHash, mDelete, mSelectName, mSelectStatistics, mUpsertStatistics,
          mDeleteStatistics, mInsertBuddy, mConfirmBuddy, mDeleteBuddy, mSelectBuddies, mDeleteBuddiesOf})
    {
        sqlite3_finalize(statement);
    }
    if (mDb)
    {
        sqlite3_close(mDb);
    }
}

// Answers null on failure and leaves the reason in mError. A later success does not clear it, so
// Open can prepare a whole group and check afterwards.
sqlite3_stmt* TalvexAccountStore::Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDb, sql, -1, &statement, nullptr) != SQLITE_OK)
    {
        mError = sqlite3_errmsg(mDb);
        return nullptr;
    }
    return statement;
}

bool TalvexAccountStore::Open(const std::string& path, std::string& error)
{
    // SQLITE_OPEN_NOMUTEX drops the connection's own locking, so the store has to stay on one
    // thread at a time. A failed open usually still yields a handle, which holds the error text
    // and is closed by the destructor.
    if (sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
    {
        error = "cannot open the account database: " + std::string(mDb ? sqlite3_errmsg(mDb) : "out of memory");
        return false;
    }
    // This runs at each open, so its steps are repeatable: tables are made only when absent, and
    // the version row is added only to an empty table, which lets an older file keep its number
    // for the check below. NOCASE makes "Anna" and "ANNA" the same name, for ASCII letters only.
    // AUTOINCREMENT keeps the id of a removed account from being given to a new one.
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);"
        "CREATE TABLE IF NOT EXISTS accounts ("
        " id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
        " hash TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS statistics ("
        " account INTEGER PRIMARY KEY REFERENCES accounts(id),"
        " record BLOB NOT NULL);"
        "CREATE TABLE IF NOT EXISTS buddies ("
        " account INTEGER NOT NULL, buddy INTEGER NOT NULL, confirmed INTEGER NOT NULL,"
        " PRIMARY KEY (account, buddy));";
    char* message = nullptr;
    if (sqlite3_exec(mDb, schema, nullptr, nullptr, &message) != SQLITE_OK)
    {
        error = "cannot set up the account database: " + std::string(message ? message : "");
        // SQLite allocated the message, so it is released with sqlite3_free once its text is
        // copied.
        sqlite3_free(message);
        return false;
    }
    sqlite3_stmt* version = Prepare("SELECT version FROM schema_version");
    // -1 stands for a version that could not be read, and so fails the comparison below.
    const int found = version && sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
    sqlite3_finalize(version);
    if (found != kSchemaVersion)
    {
        error = "the account database has schema version " + std::to_string(found) + ", not " +
                std::to_string(kSchemaVersion);
        return false;
    }
    mInsert = Prepare("INSERT INTO accounts (name, hash) VALUES (?1, ?2)");
    mSelectByName = Prepare("SELECT id, hash FROM accounts WHERE name = ?1");
    mSelectById = Prepare("SELECT hash FROM accounts WHERE id = ?1");
    mUpdateHash = Prepare("UPDATE accounts SET hash = ?2 WHERE id = ?1");
    mDelete = Prepare("DELETE FROM accounts WHERE id = ?1");
    mSelectName = Prepare("SELECT name FROM accounts WHERE id = ?1");
    mSelectStatistics = Prepare("SELECT record FROM statistics WHERE account = ?1");
    mUpsertStatistics = Prepare("INSERT INTO statistics (account, record) VALUES (?1, ?2) "
                                "ON CONFLICT(account) DO UPDATE SET record = excluded.record");
    mDeleteStatistics = Prepare("DELETE FROM statistics WHERE account = ?1");
    // An existing row for the same pair is left as it is, confirmed flag included, and the step
    // still ends in SQLITE_DONE.
    mInsertBuddy = Prepare("INSERT OR IGNORE INTO buddies (account, buddy, confirmed) VALUES (?1, ?2, ?3)");
    mConfirmBuddy = Prepare("UPDATE buddies SET confirmed = 1 WHERE account = ?1 AND buddy = ?2");
    mDeleteBuddy = Prepare("DELETE FROM buddies WHERE account = ?1 AND buddy = ?2");
    // One statement serves two questions, chosen by ?2. With 1 it finds confirmed rows that start
    // at the account; with 0 it finds open requests that point to it. The rowid order is the order
    // of insertion.
    mSelectBuddies = Prepare("SELECT account, buddy FROM buddies WHERE (account = ?1 AND confirmed = ?2 AND ?2 = 1) "
                             "OR (buddy = ?1 AND confirmed = 0 AND ?2 = 0) ORDER BY rowid");
    mDeleteBuddiesOf = Prepare("DELETE FROM buddies WHERE account = ?1 OR buddy = ?2");
    if (!mInsert || !mSelectByName || !mSelectById || !mUpdateHash || !mDelete || !mSelectName || !mSelectStatistics ||
        !mUpsertStatistics || !mDeleteStatistics)
    {
        error = "cannot prepare the account statements: " + mError;
        return false;
    }
    return true;
}

// sqlite3_errmsg describes the latest call on the connection, so this has to run right after the
// failing step. Callers return it while their StatementUse is still alive, so the reset comes
// after the text is copied.
TalvexAccountStore::Result TalvexAccountStore::Fail()
{
    mError = sqlite3_errmsg(mDb);
    return Result::Failed;
}

TalvexAccountStore::Result TalvexAccountStore::Create(const std::string& name, const std::string& hash, int32_t& id)
{
    StatementUse use(mInsert);
    BindText(mInsert, 1, name);
    BindText(mInsert, 2, hash);
    const int step = sqlite3_step(mInsert);
    // Both values are bound as text, so the NOT NULL rules hold and the constraint left to break
    // is the unique name.
    if (step == SQLITE_CONSTRAINT)
    {
        return Result::Taken;
    }
    if (step != SQLITE_DONE)
    {
        return Fail();
    }
    // The id column is an alias of the rowid, so the last inserted rowid is the new account's id.
    // It is read before another insert can replace it.
    id = static_cast<int32_t>(sqlite3_last_insert_rowid(mDb));
    return Result::Ok;
}

// The name column's NOCASE rule applies here too. Names are unique, so one step is enough, and the
// outputs are written only when a row is found.
TalvexAccountStore::Result TalvexAccountStore::Find(const std::string& name, int32_t& id, std::string& hash)
{
    StatementUse use(mSelectByName);
    BindText(mSelectByName, 1, name);
    const int step = sqlite3_step(mSelectByName);
    if (step == SQLITE_DONE)
    {
        return Result::Missing;
    }
    if (step != SQLITE_ROW)
    {
        return Fail();
    }
    id = sqlite3_column_int(mSelectByName, 0);
    // The column's text belongs to the statement and ends with its reset, so it is copied into the
    // string here.
    hash = reinterpret_cast<const char*>(sqlite3_column_text(mSelectByName, 1));
    return Result::Ok;
}

TalvexAccountStore::Result TalvexAccountStore::FindById(int32_t id, std::string& hash)
{
    StatementUse use(mSelectById);
    sqlite3_bind_int(mSelectById, 1, id);
    const int step = sqlite3_step(mSelectById);
    if (step == SQLITE_DONE)
    {
        return Result::Missing;
    }
    if (step != SQLITE_ROW)
    {
        return Fail();
    }
    hash = reinterpret_cast<const char*>(sqlite3_column_text(mSelectById, 0));
    return Result::Ok;
}

// An UPDATE that matches no row also ends in SQLITE_DONE, so an unknown id answers Ok as well.
TalvexAccountStore::Result TalvexAccountStore::SetHash(int32_t id, const std::string& hash)
{
    StatementUse use(mUpdateHash);
    sqlite3_bind_int(mUpdateHash, 1, id);
    BindText(mUpdateHash, 2, hash);
    return sqlite3_step(mUpdateHash) == SQLITE_DONE ? Result::Ok : Fail();
}

TalvexAccountStore::Result TalvexAccountStore::Remove(int32_t id)
{
    // The id is bound twice so that links from the account and links to it both go. The account
    // row is deleted last.
    if (Run(mDeleteBuddiesOf, id, id) != Result::Ok)
    {
        return Result::Failed;
    }
    {
        StatementUse statistics(mDeleteStatistics);
        sqlite3_bind_int(mDeleteStatistics, 1, id);
        if (sqlite3_step(mDeleteStatistics) != SQLITE_DONE)
        {
            return Fail();
        }
    }
    StatementUse use(mDelete);
    sqlite3_bind_int(mDelete, 1, id);
    if (sqlite3_step(mDelete) != SQLITE_DONE)
    {
        return Fail();
    }
    // Counts the rows of the account's own DELETE, the latest change made, so removed links or
    // statistics do not hide a missing account.
    return sqlite3_changes(mDb) > 0 ? Result::Ok : Result::Missing;
}

TalvexAccountStore::Result TalvexAccountStore::FindName(int32_t id, std::string& name)
{
    StatementUse use(mSelectName);
    sqlite3_bind_int(mSelectName, 1, id);
    const int step = sqlite3_step(mSelectName);
    if (step == SQLITE_DONE)
    {
        return Result::Missing;
    }
    if (step != SQLITE_ROW)
    {
        return Fail();
    }
    name = reinterpret_cast<const char*>(sqlite3_column_text(mSelectName, 0));
    return Result::Ok;
}

// The record needs room for kStatisticsBytes. It is zeroed before the query, so it holds zeros on
// failure too.
TalvexAccountStore::Result TalvexAccountStore::GetStatistics(int32_t id, uint8_t* record)
{
    std::memset(record, 0, kStatisticsBytes);
    StatementUse use(mSelectStatistics);
    sqlite3_bind_int(mSelectStatistics, 1, id);
    const int step = sqlite3_step(mSelectStatistics);
    if (step == SQLITE_DONE)
    {
        // An unknown id also ends here, since the accounts table is not consulted.
        return Result::Ok;
    }
    if (step != SQLITE_ROW)
    {
        return Fail();
    }
    // A stored record of another size is not this program's: it reads as none.
    if (sqlite3_column_bytes(mSelectStatistics, 0) == static_cast<int>(kStatisticsBytes))
    {
        std::memcpy(record, sqlite3_column_blob(mSelectStatistics, 0), kStatisticsBytes);
    }
    return Result::Ok;
}

// Reads exactly kStatisticsBytes from the record and replaces the stored one, if there is one.
TalvexAccountStore::Result TalvexAccountStore::SetStatistics(int32_t id, const uint8_t* record)
{
    StatementUse use(mUpsertStatistics);
    sqlite3_bind_int(mUpsertStatistics, 1, id);
    sqlite3_bind_blob(mUpsertStatistics, 2, record, static_cast<int>(kStatisticsBytes), SQLITE_TRANSIENT);
    return sqlite3_step(mUpsertStatistics) == SQLITE_DONE ? Result::Ok : Fail();
}

// Ok means the statement ran, not that it matched a row. Callers that need to know ask
// sqlite3_changes straight afterwards, as the reset does not alter that count.
TalvexAccountStore::Result TalvexAccountStore::Run(sqlite3_stmt* statement, int32_t a, int32_t b)
{
    StatementUse use(statement);
    sqlite3_bind_int(statement, 1, a);
    sqlite3_bind_int(statement, 2, b);
    return sqlite3_step(statement) == SQLITE_DONE ? Result::Ok : Fail();
}

// Here b is both the bound ?2 and the choice of result column, so this fits only statements built
// like mSelectBuddies.
TalvexAccountStore::Result TalvexAccountStore::Column(sqlite3_stmt* statement, int32_t a, int32_t b,
                                                      std::vector<int32_t>& accounts)
{
    // The list is replaced, not extended. When a later step fails, it keeps the rows read until
    // then.
    accounts.clear();
    StatementUse use(statement);
    sqlite3_bind_int(statement, 1, a);
    sqlite3_bind_int(statement, 2, b);
    for (;;)
    {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE)
        {
            return Result::Ok;
        }
        if (step != SQLITE_ROW)
        {
            return Fail();
        }
        // A buddy row names the other account; a request row the asking one.
        accounts.push_back(sqlite3_column_int(statement, b == 1 ? 1 : 0));
    }
}

// A request from 7 to 9 is the row (7, 9, 0). Asking again, or asking a confirmed buddy, changes
// nothing and answers Ok.
TalvexAccountStore::Result TalvexAccountStore::AddBuddyRequest(int32_t from, int32_t to)
{
    StatementUse use(mInsertBuddy);
    sqlite3_bind_int(mInsertBuddy, 1, from);
    sqlite3_bind_int(mInsertBuddy, 2, to);
    sqlite3_bind_int(mInsertBuddy, 3, 0);
    return sqlite3_step(mInsertBuddy) == SQLITE_DONE ? Result::Ok : Fail();
}

// When 9 accepts 7, the row (7, 9) becomes confirmed and (9, 7, 1) is added, so each finds the
// other through BuddiesOf. Declining deletes the row (7, 9) alone.
TalvexAccountStore::Result TalvexAccountStore::AnswerBuddyRequest(int32_t from, int32_t to, bool accept)
{
    if (!accept)
    {
        return Run(mDeleteBuddy, from, to);
    }
    if (Run(mConfirmBuddy, from, to) != Result::Ok)
    {
        return Result::Failed;
    }
    // SQLite counts matched rows even when the value stays the same, so accepting a second time is
    // not Missing.
    if (sqlite3_changes(mDb) == 0)
    {
        return Result::Missing; // no such request
    }
    StatementUse use(mInsertBuddy);
    sqlite3_bind_int(mInsertBuddy, 1, to);
    sqlite3_bind_int(mInsertBuddy, 2, from);
    sqlite3_bind_int(mInsertBuddy, 3, 1);
    if (sqlite3_step(mInsertBuddy) != SQLITE_DONE)
    {
        return Fail();
    }
    // If 9 had also asked 7, the row (9, 7, 0) already existed and the insert above was ignored;
    // this confirms it.
    return Run(mConfirmBuddy, to, from);
}

// Deletes the rows of both directions whether confirmed or not, so it withdraws open requests as
// well.
TalvexAccountStore::Result TalvexAccountStore::RemoveBuddies(int32_t a, int32_t b)
{
    if (Run(mDeleteBuddy, a, b) != Result::Ok)
    {
        return Result::Failed;
    }
    // Saved now because the second DELETE overwrites the count. Missing is answered only when
    // neither direction had a row.
    const int removed = sqlite3_changes(mDb);
    if (Run(mDeleteBuddy, b, a) != Result::Ok)
    {
        return Result::Failed;
    }
    return removed + sqlite3_changes(mDb) > 0 ? Result::Ok : Result::Missing;
}

TalvexAccountStore::Result TalvexAccountStore::BuddyRequestsOf(int32_t account, std::vector<int32_t>& accounts)
{
    return Column(mSelectBuddies, account, 0, accounts);
}

TalvexAccountStore::Result TalvexAccountStore::BuddiesOf(int32_t account, std::vector<int32_t>& accounts)
{
    return Column(mSelectBuddies, account, 1, accounts);
}
