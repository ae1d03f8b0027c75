/*
 * Holds the key values of every row a select returns and fetches the full rows lazily, in cached
 * blocks. The constructor locates the key fields and opens a cursor over the keys and lookup
 * columns. That cursor runs either through the engine or, for simple left joins, through
 * startJoinedInMemory. readSome drains the cursor into m_keys, m_width values per row. row() loads
 * a block by its distinct first keys and keeps at most cachedBlocks of them, evicting the least
 * recently used block first.
 */
#include "data/keyed_rows.h"

#include <QHash>
#include <algorithm>
#include <limits>

#include "data/database.h"
#include "data/errors.h"

namespace {
// A NULL key is stored as the smallest int64. block() leaves it out of the first keys it asks for.
constexpr std::int64_t nullKey = std::numeric_limits<std::int64_t>::min();

std::int64_t keyValue(const Value& v) {
    return v.isNull() ? nullKey : v.asInteger();
}
}  // namespace

// Every key name must be among the fields, compared case-insensitively, or a DbError is thrown.
// m_keyFields records each key's position in the packed row for keysOf.
KeyedRows::KeyedRows(Database& db, SelectParts parts, std::map<QString, Value> params,
                     const QStringList& fields, bool inSteps, const QStringList& lookupColumns)
    : m_db(db), m_parts(std::move(parts)), m_params(std::move(params)) {
    for (const QString& name : m_parts.keyNames) {
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const QString& field) {
            return field.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found == fields.end()) throw DbError(QStringLiteral("Nincs kulcsoszlop: ") + name);
        m_keyFields.push_back(static_cast<int>(found - fields.begin()));
    }
    m_width = static_cast<int>(m_keyFields.size());
    // The leading order column comes first, then each requested lookup column that exists among
    // the fields and is not already listed. Unknown columns are silently ignored.
    const QString leading = m_parts.leadingOrderColumn(fields);
    if (!leading.isEmpty()) m_lookupColumns << leading;
    for (const QString& column : lookupColumns) {
        const bool known = std::any_of(fields.begin(), fields.end(), [&](const QString& field) {
            return field.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (known && !m_lookupColumns.contains(column, Qt::CaseInsensitive))
            m_lookupColumns << column;
    }
    m_lookupTexts.resize(static_cast<size_t>(m_lookupColumns.size()));
    const QStringList& extra = m_lookupColumns;

    const QString order = m_parts.orderByNamed(fields);
    if (!startJoinedInMemory(extra, order)) {
        const ParsedSql parsed = parseNamedParameters(m_parts.keysSql(extra, order));
        m_cursor = m_db.open(parsed.sql, positionalValues(parsed, m_params));
    }
    // Without inSteps, every key is read now; otherwise the caller drives readSome.
    if (!inSteps) readSome(std::numeric_limits<int>::max());
}

KeyedRows::~KeyedRows() = default;

// Returns the texts of one lookup column, one per row in key order, or nullptr for a column that
// is not kept.
const QStringList* KeyedRows::lookupTexts(const QString& column) const {
    for (qsizetype c = 0; c < m_lookupColumns.size(); ++c)
        if (m_lookupColumns.at(c).compare(column, Qt::CaseInsensitive) == 0)
            return &m_lookupTexts[static_cast<size_t>(c)];
    return nullptr;
}

// Reads up to `rows` cursor rows. Returns true once the cursor is exhausted, and on every later
// call, and false when the limit stopped it. m_rowCount is set only at exhaustion, so row() and
// startsWith see no rows until all keys are in. In joined mode one cursor row can add several key
// rows.
bool KeyedRows::readSome(int rows) {
    if (!m_cursor) return true;
    for (int read = 0; read < rows; ++read) {
        if (!m_cursor->next()) {
            m_cursor.reset();
            m_joined.clear();
            // max(m_width, 1) avoids a division by zero when there are no key fields.
            m_rowCount =
                static_cast<int>(m_keys.size() / static_cast<size_t>(std::max(m_width, 1)));
            return true;
        }
        if (m_inMemory)
            addJoinedRows();
        else {
            // In the engine's query the key columns come first, followed by the lookup columns.
            for (int k = 0; k < m_width; ++k) m_keys.push_back(keyValue(m_cursor->current(k)));
            for (size_t c = 0; c < m_lookupTexts.size(); ++c)
                m_lookupTexts[c] << m_cursor->current(m_width + static_cast<int>(c)).asText();
        }
    }
    return false;
}

namespace {
// How the engine compares a join column: as whole numbers, or as texts of the charset's binary
// collation (trailing blanks do not count). Anything else is left to the engine.
enum class JoinMatch { Unsupported, Integer, Text };

// A type or charset of -1 means the column was not found or has no character set.
struct ColumnKind {
    int type = -1;
    int scale = 0;
    int charset = -1;
    int collation = -1;
};

// With no matching system row the kind keeps type -1, which joinMatch rejects.
ColumnKind columnKind(Database& db, const QString& table, const QString& column) {
    const auto cursor = db.open(
        QStringLiteral("SELECT f.RDB$FIELD_TYPE, f.RDB$FIELD_SCALE, f.RDB$CHARACTER_SET_ID, "
                       "COALESCE(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID, 0) "
                       "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
                       "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                       "WHERE rf.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"),
        {Value::text(table), Value::text(column)});
    ColumnKind kind;
    if (cursor->next()) {
        kind.type = static_cast<int>(cursor->current(0).asInteger());
        kind.scale = static_cast<int>(cursor->current(1).asInteger());
        kind.charset =
            cursor->current(2).isNull() ? -1 : static_cast<int>(cursor->current(2).asInteger());
        // A collation set on the table column wins over the domain's; with neither, 0 is used.
        kind.collation = static_cast<int>(cursor->current(3).asInteger());
    }
    return kind;
}

// Both sides must have the field types taken as whole numbers with scale 0, or text types with
// collation 0 and the same character set. Any other pairing is left to the engine's join.
JoinMatch joinMatch(const ColumnKind& a, const ColumnKind& b) {
    const auto integer = [](const ColumnKind& k) {
        return (k.type == 7 || k.type == 8 || k.type == 16) && k.scale == 0;
    };
    const auto text = [](const ColumnKind& k) {
        return (k.type == 14 || k.type == 37) && k.collation == 0;
    };
    if (integer(a) && integer(b)) return JoinMatch::Integer;
    if (text(a) && text(b) && a.charset == b.charset) return JoinMatch::Text;
    return JoinMatch::Unsupported;
}

// Builds the lookup key for a join value. Whole numbers become decimal text, so a 5 from either
// integer type gives "5". Trailing blanks are cut, so a padded "AB  " matches "AB". Callers never
// pass NULL to a lookup.
QString joinText(const Value& v, JoinMatch match) {
    if (v.isNull()) return {};
    if (match == JoinMatch::Integer) return QString::number(v.asInteger());
    QString text = v.asText();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
    text.truncate(end);
    return text;
}
}  // namespace

// The keys of a statement whose joins are all simple left joins: the first table's rows from
// the engine, each joined table read once and matched here. Reading the keys through the
// engine's join costs an index probe per row; this reads the same keys in a fraction of it.
// False (nothing read) when the statement or its columns do not allow it.
bool KeyedRows::startJoinedInMemory(const QStringList& extra, const QString& order) {
    // An empty statement means the select is not made only of simple left joins.
    const QString sql = m_parts.firstTableKeysSql(extra, order);
    if (sql.isEmpty()) return false;
    std::vector<Matches> joined;
    std::vector<int> matches;
    std::unique_ptr<Cursor> cursor;
    try {
        // Every join's column kinds are checked before anything is read, so a single unsupported
        // join leaves the whole statement to the engine.
        for (const SelectParts::LeftJoin& join : m_parts.leftJoins) {
            const JoinMatch match =
                joinMatch(columnKind(m_db, m_parts.firstTableName, join.firstColumn),
                          columnKind(m_db, join.table, join.joinedColumn));
            if (match == JoinMatch::Unsupported) return false;
            matches.push_back(static_cast<int>(match));
        }
        // Where, order or extra columns that name a joined table fail here: the engine joins.
        const ParsedSql parsed = parseNamedParameters(sql);
        cursor = m_db.open(parsed.sql, positionalValues(parsed, m_params));
        for (size_t j = 0; j < m_parts.leftJoins.size(); ++j) {
            const SelectParts::LeftJoin& join = m_parts.leftJoins[j];
            // Each joined table is read once: its ID_<table> column as the key and its join column
            // as the value to match, with NULL values skipped.
            const auto rows = m_db.open(
                QStringLiteral("SELECT ID_%1, %2 FROM %1").arg(join.table, join.joinedColumn), {});
            Matches byValue;
            while (rows->next()) {
                const Value value = rows->current(1);
                if (!value.isNull()) {
                    byValue[joinText(value, static_cast<JoinMatch>(matches[j]))].push_back(
                        rows->current(0).asInteger());
                }
            }
            // Sorted so that a row's matches come out in ascending id order.
            for (auto& ids : byValue) std::sort(ids.begin(), ids.end());
            joined.push_back(std::move(byValue));
        }
    } catch (const DbError&) {
        return false;
    }
    m_cursor = std::move(cursor);
    m_joined = std::move(joined);
    m_joinMatches = std::move(matches);
    m_inMemory = true;
    return true;
}

// The cursor row holds the first table's id, then one join value per join, then the lookup
// columns. A NULL or unmatched join value contributes a single nullKey, as a left join gives NULL.
void KeyedRows::addJoinedRows() {
    static const std::vector<std::int64_t> none{nullKey};
    const size_t joins = m_joined.size();
    std::vector<const std::vector<std::int64_t>*> found(joins);
    std::vector<size_t> at(joins, 0);
    const std::int64_t id = keyValue(m_cursor->current(0));
    for (size_t j = 0; j < joins; ++j) {
        const Value value = m_cursor->current(1 + static_cast<int>(j));
        const auto hit =
            value.isNull()
                ? m_joined[j].cend()
                : m_joined[j].constFind(joinText(value, static_cast<JoinMatch>(m_joinMatches[j])));
        found[j] = hit == m_joined[j].cend() ? &none : &hit.value();
    }
    QStringList lookup;
    for (size_t c = 0; c < m_lookupTexts.size(); ++c)
        lookup << m_cursor->current(1 + static_cast<int>(joins + c)).asText();
    // One row per combination of matches, the first join varying slowest, as the engine's
    // nested loops give them.
    for (;;) {
        m_keys.push_back(id);
        for (size_t j = 0; j < joins; ++j) m_keys.push_back((*found[j])[at[j]]);
        for (size_t c = 0; c < m_lookupTexts.size(); ++c) m_lookupTexts[c] << lookup.at(c);
        size_t j = joins;
        while (j > 0 && ++at[j - 1] == found[j - 1]->size()) at[--j] = 0;
        if (j == 0) break;
    }
}

// Reads the key values out of a packed row at the positions fixed by the constructor.
std::vector<std::int64_t> KeyedRows::keysOf(const QByteArray& packed) const {
    std::vector<std::int64_t> keys;
    for (int field : m_keyFields) keys.push_back(keyValue(Cursor::unpack(packed, field)));
    return keys;
}

// True when the given rows carry the same keys, in order, as the first rows here. It is false when
// there are more rows than are known, which includes every non-empty list while m_rowCount is
// still 0, and true for an empty list.
bool KeyedRows::startsWith(const std::vector<QByteArray>& rows) const {
    if (static_cast<int>(rows.size()) > m_rowCount) return false;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const std::vector<std::int64_t> keys = keysOf(rows[static_cast<size_t>(r)]);
        for (int k = 0; k < m_width; ++k) {
            if (keys[static_cast<size_t>(k)] != key(r, k)) return false;
        }
    }
    return true;
}

// A row out of range, or one the block query did not return, comes back as an empty array.
const QByteArray& KeyedRows::row(int row) {
    static const QByteArray none;
    if (row < 0 || row >= m_rowCount) return none;
    return block(row / blockRows)[static_cast<size_t>(row % blockRows)];
}

// A cache hit moves the index to the front of the recency list.
std::vector<QByteArray>& KeyedRows::block(int index) {
    const auto found = m_blocks.find(index);
    if (found != m_blocks.end()) {
        m_recent.remove(index);
        m_recent.push_front(index);
        return found->second;
    }
    const int first = index * blockRows;
    // The last block may hold fewer than blockRows rows.
    const int count = std::min(blockRows, m_rowCount - first);
    // The distinct first keys of the block; rows of one key (a join's duplicates) come together.
    std::vector<std::int64_t> ids;
    for (int r = first; r < first + count; ++r) {
        const std::int64_t id = key(r, 0);
        if (id != nullKey && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    std::vector<QByteArray> rows(static_cast<size_t>(count));
    if (!ids.empty()) {
        // The distinct first keys are bound as keyed_0 … keyed_<n-1> for rowsByKeySql(n), on top
        // of the statement's own parameters.
        std::map<QString, Value> params = m_params;
        for (size_t i = 0; i < ids.size(); ++i)
            params[QStringLiteral("keyed_%1").arg(i)] = Value::integer(ids[i]);
        const ParsedSql parsed =
            parseNamedParameters(m_parts.rowsByKeySql(static_cast<int>(ids.size())));
        const auto cursor = m_db.open(parsed.sql, positionalValues(parsed, params));
        QByteArray packed;
        while (cursor->fetch(packed)) {
            const std::vector<std::int64_t> keys = keysOf(packed);
            // A fetched row goes into the first slot of the block whose keys all match it; a row
            // that matches no slot is dropped.
            for (int r = 0; r < count; ++r) {
                bool same = true;
                for (int k = 0; k < m_width && same; ++k)
                    same = keys[static_cast<size_t>(k)] == key(first + r, k);
                if (same) {
                    rows[static_cast<size_t>(r)] = packed;
                    break;
                }
            }
        }
    }
    // The least recently used block is evicted before the new block is inserted, keeping the cache
    // at cachedBlocks.
    if (m_blocks.size() >= cachedBlocks) {
        m_blocks.erase(m_recent.back());
        m_recent.pop_back();
    }
    m_recent.push_front(index);
    return m_blocks.emplace(index, std::move(rows)).first->second;
}
