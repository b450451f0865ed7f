/*
 * Offers the benchmark's record-at-a-time interface on top of SQL. For each order PrepareAll makes
 * statements that fetch a single row; Position runs one of them and remembers the row's rowid and
 * key, and BindCurrentKey feeds these back as the bound of the next move, so no statement stays
 * active between calls. order_ tells which statements and which form of saved key apply. SetIndex
 * changes it and then moves to the first record, because a key saved in one order means nothing in
 * another.
 */
#include "bench/sqlite_database.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

namespace zvbench {
namespace {

// The key columns of each order (0 = physical order: none).
constexpr std::array<const char*, 5> kKeyColumns{{"", "LastName, FirstName", "Auto", "Float", "Text"}};
// The counts must match the column lists above: they set how many placeholders are written and how
// many key values Position saves and BindCurrentKey binds.
constexpr std::array<int, 5> kKeyColumnCount{{0, 2, 1, 1, 1}};
constexpr std::array<bool, 5> kTextKey{{false, true, false, false, true}};

// DESC belongs to a single column, so each gets its own: "LastName, FirstName" becomes "LastName
// DESC, FirstName DESC".
std::string Descending(const std::string& columns) {
  std::string out;
  size_t start = 0;
  while (start < columns.size()) {
    size_t comma = columns.find(',', start);
    std::string column =
        columns.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!column.empty() && column.front() == ' ')
      column.erase(column.begin());
    if (!out.empty()) out += ", ";
    out += column + " DESC";
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

std::string Placeholders(int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += i == 0 ? "?" : ", ?";
  return out;
}

// Binds the field at its full width, padding included. The length is given because the field need
// not end in a NUL, and SQLITE_TRANSIENT has SQLite copy the bytes, so rec may change after the
// call.
void BindText(sqlite3_stmt* statement, int at, std::span<const uint8_t> rec, size_t offset, size_t width) {
  sqlite3_bind_text(statement, at, reinterpret_cast<const char*>(rec.data() + offset),
                    static_cast<int>(width), SQLITE_TRANSIENT);
}

// The insert and the update number these six parameters alike, which lets both use this; the
// update adds the rowid as the seventh.
void BindRecord(sqlite3_stmt* statement, std::span<const uint8_t> rec) {
  BindText(statement, 1, rec, record::kLastName, record::kNameWidth);
  BindText(statement, 2, rec, record::kFirstName, record::kNameWidth);
  sqlite3_bind_int64(statement, 3, LoadInt32(rec, record::kAuto));
  sqlite3_bind_double(statement, 4, static_cast<double>(LoadSingle(rec, record::kFloat)));
  BindText(statement, 5, rec, record::kText, record::kTextWidth);
  BindText(statement, 6, rec, record::kOperation, record::kOperationWidth);
}

void CopyColumnText(sqlite3_stmt* statement, int column, std::span<uint8_t> rec, size_t offset,
                    size_t width) {
  // The text is fetched before its length, as sqlite3_column_bytes then counts the bytes of that
  // same UTF-8 form. A NULL column gives a null pointer and length 0 and is stored as an empty
  // field.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  int length = sqlite3_column_bytes(statement, column);
  StoreTextField(rec, offset, width,
                 std::string_view(text != nullptr ? text : "", static_cast<size_t>(length)));
}

int16_t Status(int code) {
  return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW ? 0 : static_cast<int16_t>(code);
}

}  // namespace

SqliteDatabase::SqliteDatabase(std::string file_name) : file_name_(std::move(file_name)) {}

SqliteDatabase::~SqliteDatabase() {
  Close();
}

bool SqliteDatabase::Exists() const {
  struct stat info {};
  return stat(file_name_.c_str(), &info) == 0;
}

int16_t SqliteDatabase::Exec(const char* sql) {
  return Status(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

int16_t SqliteDatabase::Prepare(const char* sql, sqlite3_stmt** statement) {
  return Status(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr));
}

int16_t SqliteDatabase::Open() {
  if (int code =
          sqlite3_open_v2(file_name_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
      code != SQLITE_OK) {
    // A failed open can still leave a handle behind, which has to be closed.
    Close();
    return static_cast<int16_t>(code);
  }
  // Another program on the same file makes a statement wait, as the library's region locks do.
  sqlite3_busy_timeout(db_, 10000);
  if (int16_t status = Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"); status != 0) return status;
  return 0;
}

// Needs a file without these tables, for CREATE TABLE fails on an existing one. The order of the
// rows in bench_indexes later gives each index its number.
int16_t SqliteDatabase::Create() {
  if (int16_t status = Open(); status != 0) return status;
  return Exec(
      "CREATE TABLE records (LastName TEXT COLLATE NOCASE, FirstName TEXT COLLATE NOCASE, Auto INTEGER, "
      "Float REAL, Text TEXT COLLATE NOCASE, Operation TEXT COLLATE NOCASE);"
      "CREATE TABLE bench_indexes (name TEXT, columns TEXT);"
      "CREATE TABLE bench_header (open_count INTEGER, lock_word INTEGER);"
      "INSERT INTO bench_header VALUES (1, 0);");
}

int16_t SqliteDatabase::CreateIndex(const IndexSpec& index) {
  std::string name(index.name);
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  std::string columns;
  for (int i = 0; i < index.field_count; ++i)
    columns += (i > 0 ? ", " : "") + std::string(index.fields[i]);
  std::string sql = "CREATE INDEX \"" + name + "\" ON records (" + columns + ");";
  // The name is recorded only once the index exists, so a failed CREATE INDEX leaves no entry in
  // the list.
  if (int16_t status = Exec(sql.c_str()); status != 0) return status;
  sqlite3_stmt* add = nullptr;
  if (int16_t status = Prepare("INSERT INTO bench_indexes VALUES (?, ?)", &add); status != 0) return status;
  sqlite3_bind_text(add, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(add, 2, columns.c_str(), -1, SQLITE_TRANSIENT);
  int code = sqlite3_step(add);
  sqlite3_finalize(add);
  return Status(code);
}

// Works on a half-prepared set too, since finalizing a null statement does nothing. The nulls left
// behind make PrepareAll prepare afresh after the next Open.
void SqliteDatabase::FinalizeAll() {
  for (OrderStatements& o : orders_) {
    for (sqlite3_stmt** s : {&o.first, &o.last, &o.next, &o.previous, &o.seek}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
  }
  for (sqlite3_stmt** s : {&insert_, &update_, &retrieve_, &delete_, &count_, &next_auto_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
}

void SqliteDatabase::Close() {
  if (db_ == nullptr) return;
  // sqlite3_close refuses while statements are still alive, so they go first.
  FinalizeAll();
  sqlite3_close(db_);
  db_ = nullptr;
}

// Prepares on first use and not in Open, since the tables do not exist yet when Create opens the
// file, and a statement on a missing table cannot be prepared. Later calls return at once because
// insert_ is set.
int16_t SqliteDatabase::PrepareAll() {
  if (insert_ != nullptr) return 0;
  for (size_t o = 0; o < orders_.size(); ++o) {
    std::string key = kKeyColumns[o];
    std::string select = "SELECT rowid" + (key.empty() ? "" : ", " + key) + " FROM records ";
    // The rowid closes each key, so that rows with equal keys have a fixed order and a move
    // neither skips nor repeats one. For order 1 the next statement has WHERE (LastName,
    // FirstName, rowid) > (?, ?, ?); for order 0 it has WHERE (rowid) > (?).
    std::string ascending = (key.empty() ? "" : key + ", ") + "rowid";
    std::string descending = (key.empty() ? "" : Descending(key) + ", ") + "rowid DESC";
    std::string cursor = "(" + ascending + ")";
    std::string bound = "(" + Placeholders(kKeyColumnCount[o] + 1) + ")";
    OrderStatements& s = orders_[o];
    const std::string first = select + "ORDER BY " + ascending + " LIMIT 1";
    const std::string last = select + "ORDER BY " + descending + " LIMIT 1";
    const std::string next =
        select + "WHERE " + cursor + " > " + bound + " ORDER BY " + ascending + " LIMIT 1";
    // Reverses each column, rowid included, so that LIMIT 1 takes the nearest row before the
    // current one and not the first of the table.
    const std::string previous =
        select + "WHERE " + cursor + " < " + bound + " ORDER BY " + descending + " LIMIT 1";
    for (auto [sql, statement] : {std::pair{&first, &s.first}, std::pair{&last, &s.last},
                                  std::pair{&next, &s.next}, std::pair{&previous, &s.previous}}) {
      if (int16_t status = Prepare(sql->c_str(), statement); status != 0) return status;
    }
    // The bound leaves the rowid out and uses >=, so a seek finds the first of several equal keys,
    // or the next greater key when there is no equal one. Physical order has no key to look for.
    if (o > 0) {
      const std::string seek = select + "WHERE (" + key + ") >= (" + Placeholders(kKeyColumnCount[o]) +
                               ") ORDER BY " + ascending + " LIMIT 1";
      if (int16_t status = Prepare(seek.c_str(), &s.seek); status != 0) return status;
    }
  }
  // An Auto of 0 asks for a number: 42 when the largest is 41, 1 in an empty table, where max
  // gives NULL. RETURNING hands back the rowid and the number used.
  const char* insert =
      "INSERT INTO records (LastName, FirstName, Auto, Float, Text, Operation) VALUES (?1, ?2, "
      "CASE WHEN ?3 = 0 THEN (SELECT coalesce(max(Auto), 0) + 1 FROM records) ELSE ?3 END, ?4, ?5, ?6) "
      "RETURNING rowid, Auto";
  const char* update =
      "UPDATE records SET LastName = ?1, FirstName = ?2, Auto = ?3, Float = ?4, Text = ?5, Operation = ?6 "
      "WHERE rowid = ?7";
  const char* retrieve =
      "SELECT LastName, FirstName, Auto, Float, Text, Operation FROM records WHERE rowid = ?";
  for (auto [sql, statement] :
       {std::pair{insert, &insert_}, std::pair{update, &update_}, std::pair{retrieve, &retrieve_},
        std::pair{"DELETE FROM records WHERE rowid = ?", &delete_},
        std::pair{"SELECT count(*) FROM records", &count_}}) {
    if (int16_t status = Prepare(sql, statement); status != 0) return status;
  }
  return 0;
}

// A result of 0 also stands for a closed database or a failed statement.
int32_t SqliteDatabase::RecordCount() {
  if (db_ == nullptr || PrepareAll() != 0) return 0;
  int32_t count = 0;
  if (sqlite3_step(count_) == SQLITE_ROW) count = static_cast<int32_t>(sqlite3_column_int64(count_, 0));
  sqlite3_reset(count_);
  return count;
}

int16_t SqliteDatabase::GetKey(std::vector<std::string>& names) {
  sqlite3_stmt* list = nullptr;
  if (int16_t status = Prepare("SELECT name FROM bench_indexes ORDER BY rowid", &list); status != 0)
    return status;
  size_t i = 0;
  int code;
  // Fills names from the front and lets it grow but not shrink, so entries beyond the last index
  // stay as they were.
  while ((code = sqlite3_step(list)) == SQLITE_ROW) {
    if (names.size() <= i) names.resize(i + 1);
    names[i++] = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
  }
  sqlite3_finalize(list);
  return Status(code);
}

int16_t SqliteDatabase::SetIndex(std::string_view name) {
  if (int16_t status = PrepareAll(); status != 0) return status;
  std::vector<std::string> names;
  if (int16_t status = GetKey(names); status != 0) return status;
  order_ = 0;
  if (!name.empty()) {
    int found = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (sqlite3_stricmp(names[i].c_str(), std::string(name).c_str()) == 0) found = static_cast<int>(i) + 1;
    }
    // The indexes are the benchmark's own four, in creation order, over the columns of kKeyColumns.
    if (found == 0 || found > 4) return -23;
    order_ = found;
  }
  return MoveFirst();
}

void SqliteDatabase::ClearPosition(bool bof, bool eof) {
  current_ = 0;
  at_bof_ = bof;
  at_eof_ = eof;
}

// Finding no row is no error: the status is 0 for a row and for none, so the callers go by found.
int16_t SqliteDatabase::Position(sqlite3_stmt* statement, bool* found) {
  int code = sqlite3_step(statement);
  *found = code == SQLITE_ROW;
  if (*found) {
    current_ = sqlite3_column_int64(statement, 0);
    if (kTextKey[order_]) {
      for (int i = 0; i < kKeyColumnCount[order_]; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1 + i));
        key_text_[i].assign(text != nullptr ? text : "");
      }
    } else if (order_ > 0) {
      key_number_ = sqlite3_column_double(statement, 1);
    }
  }
  // The key is copied out before this, since the column pointers end with the reset. Clearing
  // drops the bindings into key_text_ that BindCurrentKey made without a copy.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return Status(code);
}

// Fills the bound of next and previous from left to right, the rowid last: places 1 to 3 in order
// 1, 1 and 2 in orders 2 to 4, 1 alone in physical order. SQLITE_STATIC is enough because
// key_text_ stays unchanged until the statement has been stepped. An Auto value goes through a
// double, which holds each 32-bit integer exactly.
void SqliteDatabase::BindCurrentKey(sqlite3_stmt* statement) {
  int at = 1;
  if (kTextKey[order_]) {
    for (int i = 0; i < kKeyColumnCount[order_]; ++i)
      sqlite3_bind_text(statement, at++, key_text_[i].c_str(), static_cast<int>(key_text_[i].size()),
                        SQLITE_STATIC);
  } else if (order_ > 0) {
    sqlite3_bind_double(statement, at++, key_number_);
  }
  sqlite3_bind_int64(statement, at, current_);
}

int16_t SqliteDatabase::MoveFirst() {
  if (int16_t status = PrepareAll(); status != 0) return status;
  bool found = false;
  int16_t status = Position(orders_[static_cast<size_t>(order_)].first, &found);
  if (!found)
    ClearPosition(true, true);
  else
    at_bof_ = at_eof_ = false;
  return status;
}

int16_t SqliteDatabase::MoveLast() {
  if (int16_t status = PrepareAll(); status != 0) return status;
  bool found = false;
  int16_t status = Position(orders_[static_cast<size_t>(order_)].last, &found);
  if (!found)
    ClearPosition(true, true);
  else
    at_bof_ = at_eof_ = false;
  return status;
}

// Stepping past the last row drops the position, so a second MoveNext gives -254, and so does
// MovePrevious from there. MoveFirst, MoveLast or a seek that finds a row sets it again.
int16_t SqliteDatabase::MoveNext() {
  if (current_ == 0) return -254;
  sqlite3_stmt* next = orders_[static_cast<size_t>(order_)].next;
  BindCurrentKey(next);
  bool found = false;
  int16_t status = Position(next, &found);
  if (!found)
    ClearPosition(false, true);
  else if (order_ > 0)
    at_bof_ = at_eof_ = false;
  return status;
}

int16_t SqliteDatabase::MovePrevious() {
  if (current_ == 0) return -254;
  sqlite3_stmt* previous = orders_[static_cast<size_t>(order_)].previous;
  BindCurrentKey(previous);
  bool found = false;
  int16_t status = Position(previous, &found);
  if (!found)
    ClearPosition(true, false);
  else if (order_ > 0)
    at_bof_ = at_eof_ = false;
  return status;
}

// Takes the key in the record's field format: both names side by side at full width for order 1,
// the bare number or text from offset 0 for the others. It prepares nothing itself and relies on
// SetIndex, which makes order_ non-zero only after PrepareAll.
int16_t SqliteDatabase::Seek(std::span<const uint8_t> key) {
  if (order_ == 0) return -23;
  sqlite3_stmt* seek = orders_[static_cast<size_t>(order_)].seek;
  switch (order_) {
    case 1:
      BindText(seek, 1, key, 0, record::kNameWidth);
      BindText(seek, 2, key, record::kNameWidth, record::kNameWidth);
      break;
    case 2:
      sqlite3_bind_int64(seek, 1, LoadInt32(key, 0));
      break;
    case 3:
      sqlite3_bind_double(seek, 1, static_cast<double>(LoadSingle(key, 0)));
      break;
    default:
      BindText(seek, 1, key, 0, record::kTextWidth);
      break;
  }
  bool found = false;
  int16_t status = Position(seek, &found);
  if (!found)
    ClearPosition(true, true);
  else
    at_bof_ = at_eof_ = false;
  return status;
}

int16_t SqliteDatabase::Insert(std::span<uint8_t> rec) {
  if (int16_t status = PrepareAll(); status != 0) return status;
  BindRecord(insert_, rec);
  int code = sqlite3_step(insert_);
  if (code == SQLITE_ROW) {
    current_ = sqlite3_column_int64(insert_, 0);
    StoreInt32(rec, record::kAuto, static_cast<int32_t>(sqlite3_column_int64(insert_, 1)));
    // The row from RETURNING comes before the statement is done; this second step finishes it, so
    // that a failure at the end still reaches the result.
    code = sqlite3_step(insert_);
  }
  sqlite3_reset(insert_);
  // The new record becomes current; its key is the cursor for the next move in index order.
  if (code == SQLITE_DONE && order_ > 0) {
    if (kTextKey[order_]) {
      // For order 1 the key holds both names in one piece, cut here at kNameWidth into the two
      // values BindCurrentKey expects.
      std::string_view k = KeyBytes(rec, order_);
      key_text_[0].assign(k.substr(0, order_ == 1 ? record::kNameWidth : k.size()));
      if (order_ == 1) key_text_[1].assign(k.substr(record::kNameWidth));
    } else {
      key_number_ =
          order_ == 2 ? LoadInt32(rec, record::kAuto) : static_cast<double>(LoadSingle(rec, record::kFloat));
    }
  }
  return Status(code);
}

int16_t SqliteDatabase::Update(std::span<const uint8_t> rec) {
  if (current_ == 0) return -254;
  BindRecord(update_, rec);
  sqlite3_bind_int64(update_, 7, current_);
  int code = sqlite3_step(update_);
  sqlite3_reset(update_);
  return Status(code);
}

int16_t SqliteDatabase::Retrieve(std::span<uint8_t> rec) {
  if (current_ == 0) return -254;
  sqlite3_bind_int64(retrieve_, 1, current_);
  int code = sqlite3_step(retrieve_);
  // The columns are copied before the reset below, which ends the life of their text pointers.
  if (code == SQLITE_ROW) {
    CopyColumnText(retrieve_, 0, rec, record::kLastName, record::kNameWidth);
    CopyColumnText(retrieve_, 1, rec, record::kFirstName, record::kNameWidth);
    StoreInt32(rec, record::kAuto, static_cast<int32_t>(sqlite3_column_int64(retrieve_, 2)));
    StoreSingle(rec, record::kFloat, static_cast<float>(sqlite3_column_double(retrieve_, 3)));
    CopyColumnText(retrieve_, 4, rec, record::kText, record::kTextWidth);
    CopyColumnText(retrieve_, 5, rec, record::kOperation, record::kOperationWidth);
  } else if (code == SQLITE_DONE) {
    code = -34;  // the current record is gone
  }
  sqlite3_reset(retrieve_);
  return code == -34 ? -34 : Status(code);
}

int16_t SqliteDatabase::Delete() {
  if (current_ == 0) return -254;
  // Kept because MoveNext replaces current_: with rows 5 and 6 and 5 current, 6 becomes current
  // and then 5 is deleted. Deleting the last row leaves no current record and the eof flag set,
  // still with status 0; if the move itself fails, nothing is deleted.
  const sqlite3_int64 doomed = current_;
  // As in the library: the record after the one deleted becomes current.
  if (int16_t status = MoveNext(); status != 0) {
    ClearPosition(true, true);
    return status;
  }
  sqlite3_bind_int64(delete_, 1, doomed);
  int code = sqlite3_step(delete_);
  sqlite3_reset(delete_);
  if (code != SQLITE_DONE) ClearPosition(true, true);
  return Status(code);
}

int16_t SqliteDatabase::ResetHeader() {
  return Exec("UPDATE bench_header SET open_count = 1, lock_word = 0");
}

int16_t SqliteDatabase::ResetDatabase() {
  if (int16_t status = ResetHeader(); status != 0) return status;
  // Assigning the column to itself writes the rows again with the same contents, and Operation is
  // not among the columns of kKeyColumns.
  return Exec("UPDATE records SET Operation = Operation");
}

}  // namespace zvbench
