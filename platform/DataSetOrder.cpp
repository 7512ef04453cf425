// The visible rows of a dataset: sort order, filter and finding rows.
#include "platform/DataSet.h"

#include "platform/ChineseOrder.h"
#include "platform/DataSetPrivate.h"

#include <algorithm>
#include <thread>
#include <vector>

using namespace dataset_detail;

namespace {

// Sets of at least this many rows are sorted in parts at once.
constexpr size_t kRowsSortedInParts = 20000;
constexpr size_t kSortParts = 4;

// A stable sort of rows by before. A large set is cut in parts, each sorted on a thread of its own, and the parts
// are merged in their order: ties keep the order they had, as one stable sort keeps them.
template <class Before> void sortStably(std::vector<int>& rows, const Before& before) {
    const size_t parts =
        rows.size() < kRowsSortedInParts ? 1 : std::min<size_t>(kSortParts, std::thread::hardware_concurrency());
    if (parts < 2) {
        std::stable_sort(rows.begin(), rows.end(), before);
        return;
    }
    std::vector<std::vector<int>::iterator> bounds;
    for (size_t p = 0; p <= parts; ++p)
        bounds.push_back(rows.begin() + std::ptrdiff_t(rows.size() * p / parts));
    std::vector<std::thread> threads;
    try {
        for (size_t p = 1; p < parts; ++p)
            threads.emplace_back([&bounds, &before, p] { std::stable_sort(bounds[p], bounds[p + 1], before); });
    } catch (...) {
        // No thread to be had: the parts already sorted keep their ties in order, so one sort of all still gives
        // the stable order.
        for (std::thread& t : threads)
            t.join();
        std::stable_sort(rows.begin(), rows.end(), before);
        return;
    }
    std::stable_sort(bounds[0], bounds[1], before);
    for (std::thread& t : threads)
        t.join();
    for (size_t width = 1; width < parts; width *= 2)
        for (size_t p = 0; p + width < parts; p += 2 * width)
            std::inplace_merge(bounds[p], bounds[p + width], bounds[std::min(p + 2 * width, parts)], before);
}

} // namespace

// ---- Order and filter

void DataSet::rebuildOrder() {
    order_.clear();
    order_.reserve(size_t(t_->rows()));
    for (int r = 0; r < t_->rows(); ++r)
        if (t_->state[size_t(r)] != Gone)
            order_.push_back(r);
    sortOrder();
    rebuildView();
}

void DataSet::sortOrder() {
    if (sortKeys_.isEmpty())
        return;
    struct Key {
        const Store* store;
        bool descending;
        std::vector<QCollatorSortKey> collated;
    };
    std::vector<Key> keys;
    const QCollator collator = chinese_order::collator();
    for (const SortKey& k : sortKeys_) {
        const int c = checkColumn(k.field);
        Key key{&t_->stores[size_t(c)], k.descending, {}};
        // Collation keys are made only when some text would collate otherwise than its bytes compare (student
        // numbers seldom do).
        if (key.store->type == Type::Text && !key.store->sortsAsBytes()) {
            key.collated.reserve(size_t(t_->rows()));
            for (int r = 0; r < t_->rows(); ++r)
                key.collated.push_back(collator.sortKey(key.store->textAt(r)));
        }
        keys.push_back(std::move(key));
    }
    const auto before = [&keys](int a, int b) {
        for (const Key& k : keys) {
            const int c = k.store->compare(a, b, k.collated.empty() ? nullptr : &k.collated);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    };
    // Rows in order already (as rows read in the order asked for often are) stay as they are without a sort.
    if (!std::is_sorted(order_.begin(), order_.end(), before))
        sortStably(order_, before);
}

void DataSet::rebuildView() {
    const int currentPhys = current_ >= 0 && current_ < rowCount() ? view_[size_t(current_)] : -1;
    const int oldCurrent = current_;
    view_.clear();
    view_.reserve(order_.size());
    for (int phys : order_) {
        if (t_->state[size_t(phys)] != Live)
            continue;
        if (filter_ && !filter_(Row(this, phys)))
            continue;
        view_.push_back(phys);
    }
    invalidatePositions();
    const int again = currentPhys >= 0 ? rowOf(currentPhys) : -1;
    if (again >= 0)
        current_ = again;
    else if (view_.empty())
        current_ = -1;
    else
        current_ = std::clamp(oldCurrent, 0, rowCount() - 1);
    if (view_.empty())
        eof_ = bof_ = true;
}

void DataSet::sortBy(const QList<SortKey>& keys) {
    for (const SortKey& k : keys)
        checkColumn(k.field);
    announceReset(true);
    sortKeys_ = keys;
    if (keys.isEmpty()) {
        rebuildOrder();
    } else {
        // The rows are sorted as they are shown: rows of equal keys keep the order they had, so that a sort by one
        // column after another orders by both.
        sortOrder();
        rebuildView();
    }
    announceReset(false);
}

void DataSet::setIndexFieldNames(const QString& names) {
    QList<SortKey> keys;
    for (const QString& name : names.split(';', Qt::SkipEmptyParts))
        keys << SortKey{name.trimmed(), false};
    sortBy(keys);
}

QString DataSet::indexFieldNames() const {
    QStringList names;
    for (const SortKey& k : sortKeys_)
        names << k.field;
    return names.join(';');
}

void DataSet::setFilter(Predicate predicate) {
    announceReset(true);
    filter_ = std::move(predicate);
    rebuildView();
    announceReset(false);
}

void DataSet::setFilterValues(const QString& field, const QVariantList& values) {
    const int c = checkColumn(field);
    QVariantList wanted;
    for (const QVariant& v : values) {
        bool ok = false;
        const QVariant canonical = toCanonical(t_->columns[c].type, v, &ok);
        if (ok)
            wanted << canonical;
    }
    setFilter([c, wanted](const Row& row) {
        const QVariant v = row.value(c);
        return std::any_of(wanted.begin(), wanted.end(), [&v](const QVariant& w) { return sameValue(v, w); });
    });
}

void DataSet::clearFilter() {
    setFilter(Predicate());
}

// ---- Finding

int DataSet::findRow(const QStringList& fields, const QVariantList& values, bool ignoreCase, int from) const {
    if (fields.size() != values.size())
        throw DataSetError(QStringLiteral("find: as many values as fields are needed"));
    std::vector<int> columns;
    QVariantList wanted;
    for (int i = 0; i < fields.size(); ++i) {
        const int c = checkColumn(fields[i]);
        bool ok = false;
        const QVariant v = toCanonical(t_->columns[c].type, values[i], &ok);
        if (!ok)
            return -1;
        columns.push_back(c);
        wanted << v;
    }
    for (int row = std::max(0, from); row < rowCount(); ++row)
        if (matches(view_[size_t(row)], columns, wanted, ignoreCase))
            return row;
    return -1;
}

bool DataSet::matches(int phys, const std::vector<int>& columns, const QVariantList& values, bool ignoreCase) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        const Store& s = t_->stores[size_t(columns[i])];
        const QVariant& want = values[int(i)];
        if (!want.isValid() || s.isNull(phys)) {
            if (want.isValid() != !s.isNull(phys))
                return false;
            continue;
        }
        if (textual(s.type)) {
            if (s.textAt(phys).compare(want.toString(), ignoreCase && s.type == Type::Text ? Qt::CaseInsensitive
                                                                                           : Qt::CaseSensitive) != 0)
                return false;
        } else if (!sameValue(s.get(phys), want)) {
            return false;
        }
    }
    return true;
}

bool DataSet::locate(const QStringList& fields, const QVariantList& values, bool ignoreCase) {
    const int row = findRow(fields, values, ignoreCase);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

bool DataSet::locate(const QString& field, const QVariant& value, bool ignoreCase) {
    return locate(QStringList{field}, QVariantList{value}, ignoreCase);
}
