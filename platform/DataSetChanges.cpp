// The change log of a dataset: edits, appended and deleted rows, undoing, merging and writing them to a table.
#include "platform/DataSet.h"

#include "platform/DataSetPrivate.h"
#include "platform/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <optional>
#include <sqlite3.h>

using namespace dataset_detail;

namespace {

// Removes the last occurrence of value (an appended row sits near the end).
void eraseLast(std::vector<int>& rows, int value) {
    // Searches from the back with reverse iterators, and std::next(it).base() turns the hit into
    // the forward iterator of that same element for erase. A value that is absent leaves rows
    // unchanged. Of several copies, only the last goes.
    auto it = std::find(rows.rbegin(), rows.rend(), value);
    if (it != rows.rend())
        rows.erase(std::next(it).base());
}

} // namespace

// ---- Changes

void DataSet::setValue(int row, int column, const QVariant& value) {
    // The index is checked before it is used to read the column's name. The edit then runs through
    // setValues by name, so both overloads share one path.
    checkColumn(column);
    setValues(row, {{t_->columns[column].name, value}});
}

void DataSet::setValue(int row, const QString& field, const QVariant& value) {
    setValues(row, {{field, value}});
}

// physOf turns the visible row into its stored row, which the log and the cells use. A value equal
// to the cell's current one makes no edit. When nothing differs, nothing is logged and no signal
// goes out.
void DataSet::setValues(int row, const QVariantMap& fieldValues) {
    const int phys = physOf(row);
    // Convert everything first, so a refused value changes nothing.
    std::vector<FieldEdit> edits;
    for (auto it = fieldValues.begin(); it != fieldValues.end(); ++it) {
        // Two keys naming one column each make an edit with the same before value, since no cell
        // is written until the loop ends. The later key's value is applied last and stays.
        const int c = checkColumn(it.key());
        const QVariant v = convertOrThrow(t_->columns[c].type, it.value(), t_->columns[c].name);
        const QVariant old = cell(phys, c);
        if (!sameValue(old, v))
            edits.push_back({c, old, v});
    }
    if (edits.empty())
        return;
    for (const FieldEdit& e : edits)
        putCell(phys, e.column, e.after);
    // One Edit entry owns a slice of edits_, given by its start and count. For example, with 3
    // edits already stored, a call that changes two fields logs {Edit, phys, 3, 2`}` and edits_
    // grows to 5. With logging off, the cells change, but undoing and writing never see it.
    if (logChanges_) {
        log_.push_back({ChangeKind::Edit, phys, int(edits_.size()), int(edits.size())});
        edits_.insert(edits_.end(), edits.begin(), edits.end());
    }
    // With controls disabled no row signal goes out, and pendingReset_ records that the views need
    // a full reset later.
    if (controlsDisabled_)
        pendingReset_ = true;
    else
        emit rowChanged(row);
}

// The new stored row is numbered by the current stored-row count. Each store gets a null first, so
// a column without a value stays null. canonical must hold one entry per column. A value given to
// an auto-increment column is passed to noteAuto.
int DataSet::appendPhys(const std::vector<QVariant>& canonical) {
    const int phys = t_->rows();
    for (int c = 0; c < columnCount(); ++c) {
        Store& s = t_->stores[size_t(c)];
        s.appendNull();
        const QVariant& v = canonical[size_t(c)];
        if (!v.isValid())
            continue;
        s.set(phys, v);
        if (t_->columns[c].autoIncrement)
            t_->noteAuto(c, v.toLongLong());
    }
    t_->state.push_back(Live);
    return phys;
}

int DataSet::appendRow(const QVariantMap& fieldValues) {
    // The values by column, each field looked up once; of two names for one column (letter case aside) the later
    // in the map's order holds.
    std::vector<QVariant> canonical(static_cast<size_t>(columnCount()));
    for (auto it = fieldValues.begin(); it != fieldValues.end(); ++it) {
        const int c = checkColumn(it.key());
        canonical[size_t(c)] = convertOrThrow(t_->columns[c].type, it.value(), t_->columns[c].name);
    }
    // Auto-increment fields without a value are numbered before anything changes, since numbering can be refused.
    for (int c = 0; c < columnCount(); ++c)
        if (t_->columns[c].autoIncrement && !canonical[size_t(c)].isValid())
            canonical[size_t(c)] = qlonglong(t_->nextAuto(c));
    // The new row is always shown last, whatever the sort order, since its stored row goes to the
    // end of both order_ and view_. The about-to signal must come before any change so a model can
    // bracket the insert.
    const int row = rowCount();
    if (controlsDisabled_)
        pendingReset_ = true;
    else
        emit rowAboutToBeInserted(row);
    const int phys = appendPhys(canonical);
    order_.push_back(phys);
    view_.push_back(phys);
    invalidatePositions();
    if (logChanges_)
        log_.push_back({ChangeKind::Insert, phys, 0, 0});
    // The appended row becomes the current row. An Insert entry has no edits of its own; later
    // edits to the row are logged as separate Edit entries.
    current_ = row;
    eof_ = bof_ = false;
    if (!controlsDisabled_)
        emit rowInserted(row);
    return row;
}

// The stored row stays, marked Deleted, so undoing and writing can still read its cells. It leaves
// view_ but not order_. For example, with 3 rows and current row 2, deleting row 2 leaves 2 rows
// and current_ = min(2, 1) = 1. Deleting the last row gives current_ = -1 and sets eof_ and bof_.
void DataSet::deleteRow(int row) {
    const int phys = physOf(row);
    if (controlsDisabled_)
        pendingReset_ = true;
    else
        emit rowAboutToBeRemoved(row);
    t_->state[size_t(phys)] = Deleted;
    view_.erase(view_.begin() + row);
    invalidatePositions();
    if (logChanges_)
        log_.push_back({ChangeKind::Delete, phys, 0, 0});
    current_ = std::min(current_, rowCount() - 1);
    eof_ = bof_ = rowCount() == 0;
    if (!controlsDisabled_)
        emit rowRemoved(row);
}

// Counts log entries, not rows: a row edited twice and then deleted counts 3.
int DataSet::ChangeCount() const {
    return int(log_.size());
}

// row is the stored row, not the visible one. An Edit lists only its own fields with before and
// after values. An Insert or a Delete lists every column with the cell as it is now, so an
// appended row's values already include any later edits.
QList<DataSet::Change> DataSet::changes() const {
    QList<Change> list;
    for (const LogEntry& e : log_) {
        Change c;
        c.kind = e.kind;
        c.row = e.phys;
        if (e.kind == ChangeKind::Edit) {
            for (int i = e.firstEdit; i < e.firstEdit + e.editCount; ++i) {
                c.fields << t_->columns[edits_[size_t(i)].column].name;
                c.oldValues << edits_[size_t(i)].before;
                c.newValues << edits_[size_t(i)].after;
            }
        } else {
            for (int col = 0; col < columnCount(); ++col) {
                c.fields << t_->columns[col].name;
                (e.kind == ChangeKind::Insert ? c.newValues : c.oldValues) << cell(e.phys, col);
            }
        }
        list << c;
    }
    return list;
}

// Undoes the newest log entry. single: one undo on its own, which keeps the visible rows right itself and tells
// the attached views; otherwise the caller rebuilds the visible rows and announces a reset once at the end.
void DataSet::undoEntry(bool single) {
    // Edits are restored newest first, so a column changed twice comes back to its earliest value.
    // Truncating edits_ at firstEdit works because the newest entry's edits always sit at the end
    // of edits_. rowOf gives -1 for a row that is not visible, and then no signal is sent.
    const LogEntry e = log_.back();
    log_.pop_back();
    const bool announce = single && !controlsDisabled_;
    if (controlsDisabled_)
        pendingReset_ = true;
    switch (e.kind) {
    case ChangeKind::Edit: {
        for (int i = e.firstEdit + e.editCount - 1; i >= e.firstEdit; --i)
            putCell(e.phys, edits_[size_t(i)].column, edits_[size_t(i)].before);
        edits_.resize(size_t(e.firstEdit));
        const int row = announce ? rowOf(e.phys) : -1;
        if (row >= 0)
            emit rowChanged(row);
        break;
    }
    case ChangeKind::Insert: {
        const int row = announce ? rowOf(e.phys) : -1;
        if (row >= 0)
            emit rowAboutToBeRemoved(row);
        eraseLast(order_, e.phys);
        eraseLast(view_, e.phys);
        invalidatePositions();
        // Only the last stored row can be popped. Any other stays as a Gone hole, which compact
        // removes later, so no other stored-row number shifts.
        if (e.phys == t_->rows() - 1) {
            for (Store& s : t_->stores)
                s.popBack();
            t_->state.pop_back();
        } else {
            t_->state[size_t(e.phys)] = Gone;
        }
        std::fill(t_->autoTop.begin(), t_->autoTop.end(), -1);
        current_ = std::min(current_, rowCount() - 1);
        if (row >= 0)
            emit rowRemoved(row);
        break;
    }
    // When undoing all entries, the caller rebuilds the visible rows. A single undo instead walks
    // order_ and keeps each row that is next in view_, plus the restored row. For example, order_
    // [4,1,7], view_ [4,7] and restored 1 give view [4,1,7] at row 1. The walk relies on view_
    // following order_'s order.
    case ChangeKind::Delete: {
        t_->state[size_t(e.phys)] = Live;
        if (!single)
            break;
        // The row comes back at its place in the sort order.
        std::vector<int> view;
        view.reserve(view_.size() + 1);
        int row = -1;
        size_t next = 0;
        for (int phys : order_) {
            if (phys == e.phys) {
                row = int(view.size());
                view.push_back(phys);
            } else if (next < view_.size() && view_[next] == phys) {
                view.push_back(phys);
                ++next;
            }
        }
        if (row < 0)
            break;
        if (announce)
            emit rowAboutToBeInserted(row);
        view_.swap(view);
        invalidatePositions();
        // current_ is -1 only when the view was empty, and the restored row is then the only row.
        if (current_ < 0)
            current_ = 0;
        eof_ = bof_ = false;
        if (announce)
            emit rowInserted(row);
        break;
    }
    }
}

// False when the log is empty. Otherwise exactly one entry is undone, with per-row signals.
bool DataSet::UndoLastChange() {
    if (log_.empty())
        return false;
    undoEntry(true);
    return true;
}

// All entries are undone newest first, with no per-row signals. The visible rows are rebuilt once,
// inside a single announced reset.
void DataSet::CancelUpdates() {
    if (log_.empty())
        return;
    announceReset(true);
    while (!log_.empty())
        undoEntry(false);
    rebuildView();
    announceReset(false);
}

// Every stored row that is not Live (Deleted or Gone) is dropped, and the rest are renumbered in
// stored order. For example, states [Live, Deleted, Live, Gone] give keep [0,2] and renumber
// [0,-1,1,-1]. order_ loses the dropped rows. view_ is remapped in place, which assumes it holds
// only Live rows.
void DataSet::compact() {
    std::vector<int> keep;
    keep.reserve(size_t(t_->rows()));
    for (int r = 0; r < t_->rows(); ++r)
        if (t_->state[size_t(r)] == Live)
            keep.push_back(r);
    if (int(keep.size()) == t_->rows())
        return;
    std::vector<int> renumber(size_t(t_->rows()), -1);
    for (size_t i = 0; i < keep.size(); ++i)
        renumber[size_t(keep[i])] = int(i);
    for (Store& s : t_->stores)
        s = s.pick(keep);
    t_->state.assign(keep.size(), Live);
    std::vector<int> order;
    order.reserve(keep.size());
    for (int phys : order_)
        if (renumber[size_t(phys)] >= 0)
            order.push_back(renumber[size_t(phys)]);
    order_.swap(order);
    for (int& phys : view_)
        phys = renumber[size_t(phys)];
    invalidatePositions();
}

// The log is cleared before compact renumbers the stored rows, because the log's stored-row
// numbers would no longer match afterwards. The current cells become the new starting point.
void DataSet::MergeChangeLog() {
    log_.clear();
    edits_.clear();
    compact();
}

// Puts a stored row back as it was before the log's entries for it, newest first, leaving the log itself for the
// merge that follows: its edits undone, an appended row gone, a deleted row there again. True when the visible rows
// must be rebuilt.
bool DataSet::putBackRow(int phys) {
    // Entries are walked newest first, so repeated edits end at the earliest before value. A
    // put-back Insert leaves order_ but stays in view_, and a put-back Delete is not added back to
    // view_. Both make the result true, so the caller rebuilds the view.
    bool rebuild = false;
    for (auto e = log_.rbegin(); e != log_.rend(); ++e) {
        if (e->phys != phys)
            continue;
        switch (e->kind) {
        case ChangeKind::Edit:
            for (int i = e->firstEdit + e->editCount - 1; i >= e->firstEdit; --i)
                putCell(phys, edits_[size_t(i)].column, edits_[size_t(i)].before);
            break;
        case ChangeKind::Insert:
            t_->state[size_t(phys)] = Gone;
            eraseLast(order_, phys);
            std::fill(t_->autoTop.begin(), t_->autoTop.end(), -1);
            rebuild = true;
            break;
        case ChangeKind::Delete:
            t_->state[size_t(phys)] = Live;
            rebuild = true;
            break;
        }
    }
    return rebuild;
}

void DataSet::ApplyUpdates(const QSqlDatabase& database, const QString& tableName, const QString& keyField,
                           const std::function<bool(const QString& field)>& written) {
    // Throws on the first statement the database refuses; nothing in memory changes then.
    writeChanges(database, tableName, keyField, written, false);
}

QList<DataSet::RefusedRow> DataSet::ApplyUpdatesRowByRow(const QSqlDatabase& database, const QString& tableName,
                                                         const QString& keyField,
                                                         const std::function<bool(const QString& field)>& written) {
    // Refused rows are returned instead of thrown, and the other rows are still written.
    return writeChanges(database, tableName, keyField, written, true);
}

QList<DataSet::RefusedRow> DataSet::writeChanges(const QSqlDatabase& database, const QString& tableName,
                                                 const QString& keyField,
                                                 const std::function<bool(const QString& field)>& written,
                                                 bool rowByRow) {
    if (log_.empty())
        return {};
    // The table name is matched regardless of letter case, and the database's own spelling is
    // used. If several names match, the last one wins.
    QString table;
    for (const QString& name : db::tableNames(database, false))
        if (name.compare(tableName, Qt::CaseInsensitive) == 0)
            table = name;
    if (table.isEmpty())
        throw DbError(QString("no such table: %1").arg(tableName));
    const QStringList tableColumns = db::columnNames(database, table);
    // Maps a dataset column to the table's spelling of its name, and throws when the table has
    // none.
    auto tableColumn = [&](int c) {
        const QString& name = t_->columns[c].name;
        for (const QString& t : tableColumns)
            if (t.compare(name, Qt::CaseInsensitive) == 0)
                return t;
        throw DbError(QString("table %1 has no column %2").arg(table, name));
    };
    const int key = columnIndex(keyField);
    if (key < 0)
        throw DbError(QString("the data have no key field %1").arg(keyField));
    const QString keySql = db::quoteName(tableColumn(key));
    // A missing written callback writes every column. Otherwise only columns it accepts go into
    // INSERT and UPDATE; a DELETE still uses the key.
    std::vector<bool> writes(size_t(columnCount()), true);
    if (written)
        for (int c = 0; c < columnCount(); ++c)
            writes[size_t(c)] = written(t_->columns[c].name);

    // The net change of every row, in the order the rows were first changed.
    struct RowWork {
        int phys;
        bool inserted = false;
        std::map<int, QVariant> loaded; // column -> value before the first edit
    };
    std::vector<RowWork> work;
    QHash<int, size_t> at;
    // One RowWork per stored row, in the order of its first change. emplace never overwrites, so
    // loaded keeps each column's value from before its first edit. For example, a cell edited 5→6,
    // then 6→7 keeps {col: 5}, and the UPDATE writes 7.
    for (const LogEntry& e : log_) {
        auto found = at.constFind(e.phys);
        size_t i;
        if (found == at.constEnd()) {
            i = work.size();
            at.insert(e.phys, i);
            work.push_back({e.phys, false, {}});
        } else {
            i = found.value();
        }
        if (e.kind == ChangeKind::Insert)
            work[i].inserted = true;
        else if (e.kind == ChangeKind::Edit)
            for (int k = e.firstEdit; k < e.firstEdit + e.editCount; ++k)
                work[i].loaded.emplace(edits_[size_t(k)].column, edits_[size_t(k)].before);
    }

    // Every statement is planned before anything is written.
    struct Statement {
        QString sql;
        QVariantList values;
        int phys;
        bool oneRow;      // must touch exactly one row
        bool readKeyBack; // an insert whose key the database gives
    };
    std::vector<Statement> plan;
    const QString tableSql = db::quoteName(table);
    for (const RowWork& w : work) {
        const quint8 state = t_->state[size_t(w.phys)];
        // An appended row is written as one INSERT of its current cells, later edits included.
        // Null or unwritten cells are left out, and with none left it becomes DEFAULT VALUES. The
        // key is read back when the row has no written key value.
        if (w.inserted) {
            if (state != Live)
                continue; // appended and deleted again: nothing to write
            QStringList names, marks;
            QVariantList values;
            for (int c = 0; c < columnCount(); ++c) {
                const QVariant v = cell(w.phys, c);
                if (!v.isValid() || !writes[size_t(c)])
                    continue;
                names << db::quoteName(tableColumn(c));
                marks << QStringLiteral("?");
                values << v;
            }
            const QString sql =
                names.isEmpty()
                    ? QString("INSERT INTO %1 DEFAULT VALUES").arg(tableSql)
                    : QString("INSERT INTO %1 (%2) VALUES (%3)").arg(tableSql, names.join(','), marks.join(','));
            plan.push_back({sql, values, w.phys, false, !cell(w.phys, key).isValid() || !writes[size_t(key)]});
            continue;
        }
        auto keyIt = w.loaded.find(key);
        // The key from before any edit of it finds the row as the table still holds it, even when
        // the key itself was changed or the row was then deleted.
        const QVariant keyValue = keyIt != w.loaded.end() ? keyIt->second : cell(w.phys, key);
        if (!keyValue.isValid())
            throw DbError(QString("a changed row has no value in its key field %1").arg(keyField));
        if (state == Deleted) {
            plan.push_back(
                {QString("DELETE FROM %1 WHERE %2 = ?").arg(tableSql, keySql), {keyValue}, w.phys, true, false});
            continue;
        }
        QStringList sets;
        QVariantList values;
        // Only columns whose current value differs from the loaded one are set. A row whose edits
        // cancel out makes no statement.
        for (const auto& [c, loaded] : w.loaded) {
            const QVariant now = cell(w.phys, c);
            if (!writes[size_t(c)] || sameValue(loaded, now))
                continue;
            sets << db::quoteName(tableColumn(c)) + QStringLiteral(" = ?");
            values << now;
        }
        if (sets.isEmpty())
            continue;
        // The key is bound last in both UPDATE and DELETE; the row-count error message reads it
        // from there.
        values << keyValue;
        plan.push_back({QString("UPDATE %1 SET %2 WHERE %3 = ?").arg(tableSql, sets.join(", "), keySql), values, w.phys,
                        true, false});
    }

    std::vector<std::pair<int, QVariant>> newKeys;
    std::vector<std::pair<int, QString>> refused; // stored row, error text
    {
        // Every statement runs inside one transaction, and the in-memory data change only after
        // tx.commit. An error thrown out of this block leaves the log and the cells as they were.
        db::Transaction tx(database);
        QHash<QString, QSqlQuery> prepared;
        // Runs a row's statement; the key the database gave an appended row, when it is read back.
        auto run = [&](const Statement& s) -> std::optional<QVariant> {
            // Statements are cached by their SQL text. Rows with the same shape reuse one prepared
            // query and only rebind their values.
            auto it = prepared.find(s.sql);
            if (it == prepared.end()) {
                QSqlQuery q(database);
                if (!q.prepare(s.sql))
                    throw DbError(db::errorText(q.lastError()));
                it = prepared.emplace(s.sql, std::move(q));
            }
            QSqlQuery& q = it.value();
            for (int i = 0; i < s.values.size(); ++i)
                q.bindValue(i, db::boundValue(s.values[i]));
            if (!q.exec())
                throw DbError(db::errorText(q.lastError()));
            // An UPDATE or DELETE that touches no row, or several, counts as a failure of that
            // row.
            if (s.oneRow && q.numRowsAffected() != 1)
                throw DbError(QString("the row with %1 = %2 is no longer in table %3")
                                  .arg(keyField, s.values.constLast().toString(), table));
            return s.readKeyBack ? std::optional<QVariant>(q.lastInsertId()) : std::nullopt;
        };
        for (const Statement& s : plan) {
            std::optional<QVariant> newKey;
            if (!rowByRow) {
                newKey = run(s);
            } else {
                // Each row within a savepoint of its own, which a refusal rolls back alone.
                try {
                    db::Transaction row(database);
                    newKey = run(s);
                    row.commit();
                } catch (const DbError& e) {
                    // An error that ended the whole transaction (the disk full, say) fails the whole write.
                    if (sqlite3* h = db::handle(database); h && sqlite3_get_autocommit(h))
                        throw;
                    refused.emplace_back(s.phys, e.message());
                    continue;
                }
            }
            if (newKey)
                newKeys.emplace_back(s.phys, *newKey);
        }
        tx.commit();
    }

    // Written: the keys the database gave, the refused rows as they were before their changes, then the log becomes
    // the data.
    for (const auto& [phys, id] : newKeys) {
        bool ok = false;
        putCell(phys, key, toCanonical(t_->columns[key].type, id, &ok));
        const int row = rowOf(phys);
        if (row >= 0 && !controlsDisabled_)
            emit rowChanged(row);
    }
    bool rebuild = false;
    for (const auto& [phys, error] : refused)
        rebuild = putBackRow(phys) || rebuild;
    // The reset is opened before the rebuild and closed only after the merge, so the views see a
    // single reset covering both.
    if (rebuild) {
        announceReset(true);
        rebuildView();
    }
    // The visible positions stay through the merge, which drops rows that are not visible only.
    QList<RefusedRow> rows;
    for (const auto& [phys, error] : refused)
        rows.push_back({rowOf(phys), error});
    MergeChangeLog();
    if (rebuild) {
        announceReset(false);
    } else if (!controlsDisabled_) {
        for (const RefusedRow& r : rows)
            if (r.row >= 0)
                emit rowChanged(r.row);
    }
    return rows;
}
