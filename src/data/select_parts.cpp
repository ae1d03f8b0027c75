/*
 * Takes a SELECT statement apart into its clauses with a small tokenizer and, when the shape is
 * simple, builds the statements a keyed query runs. splitSelect refuses statements that use
 * aggregates, DISTINCT, unions, row limits or the other listed words, and accepts a FROM of tables
 * joined by INNER or LEFT JOIN. Each table gives a key column named ID_ plus its table name. From
 * the parts come statements that read keys in order, count and page the first table, look for
 * repeated join values, and fetch rows back by a list of keys. The order helpers map ORDER BY
 * items to result column names.
 */
#include "data/select_parts.h"

#include <vector>

namespace {

struct Token {
    enum class Kind { Word, Number, Symbol, Text };
    Kind kind;
    QString upper;  // words upper-cased; other tokens as written
    qsizetype start;
    qsizetype end;  // one past the last character
    int depth;      // parenthesis depth at the token
};

// Splits the text into words, numbers, quoted strings and single-character symbols, skipping
// whitespace; "<=" becomes two symbols, and comment markers are plain symbols.
std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> tokens;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        if (c == '\'' || c == '"') {
            // A doubled quote inside stays inside.
            ++i;
            while (i < n) {
                if (sql.at(i) == c) {
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // A double-quoted name counts as a word but keeps its quotes and case, so it never
            // equals a keyword. A single-quoted string is a Text token, so words and semicolons
            // inside it are never seen. An unterminated quote runs to the end of the text.
            const auto kind = c == '"' ? Token::Kind::Word : Token::Kind::Text;
            tokens.push_back({kind, sql.mid(start, i - start), start, i, depth});
            continue;
        }
        // A word starts with a letter or underscore and continues through letters, digits,
        // underscores and $.
        if (c.isLetter() || c == '_') {
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == '_' || sql.at(i) == '$'))
                ++i;
            tokens.push_back(
                {Token::Kind::Word, sql.mid(start, i - start).toUpper(), start, i, depth});
            continue;
        }
        if (c.isDigit()) {
            while (i < n && (sql.at(i).isDigit() || sql.at(i) == '.')) ++i;
            tokens.push_back({Token::Kind::Number, sql.mid(start, i - start), start, i, depth});
            continue;
        }
        // Both parentheses carry the inner depth: in "f(a)", the "(", "a" and ")" are at depth 1
        // and f is at 0, so searches at depth 0 never stop inside parentheses.
        if (c == '(') ++depth;
        tokens.push_back({Token::Kind::Symbol, QString(c), start, i + 1, depth});
        if (c == ')') --depth;
        ++i;
    }
    return tokens;
}

bool isWord(const Token& t, const char* word) {
    return t.kind == Token::Kind::Word && t.upper == QLatin1String(word);
}

// These words make a statement unfit for keyed fetching; splitSelect refuses them at the top level
// anywhere, and inside parentheses too before FROM is reached.
const char* const refused[] = {"DISTINCT", "FIRST", "SKIP", "GROUP", "HAVING", "UNION", "PLAN",
                               "ROWS",     "FOR",   "WITH", "INTO",  "RIGHT",  "FULL",  "CROSS",
                               "NATURAL",  "COUNT", "SUM",  "MIN",   "MAX",    "AVG",   "LIST"};

bool isJoinWord(const Token& t) {
    return isWord(t, "JOIN") || isWord(t, "LEFT") || isWord(t, "INNER");
}

// Tables of a FROM clause: "table [alias]" joined by [INNER | LEFT [OUTER]] JOIN ... ON ...
// Returns each table's qualifier (alias, else name) and name; empty when the shape differs.
std::vector<std::pair<QString, QString>> fromTables(const std::vector<Token>& t, size_t begin,
                                                    size_t end) {
    // Each pass reads one table name, an optional AS and alias, and then the join keywords. From
    // the second table on, the ON condition is skipped up to the next top-level join word. For
    // example, "ITEMS i JOIN PARTS p ON i.PART = p.ID" gives (I, ITEMS) and (P, PARTS). A table in
    // parentheses is refused, since each table must be a word at depth 0.
    std::vector<std::pair<QString, QString>> tables;
    size_t i = begin;
    for (;;) {
        if (i >= end || t[i].kind != Token::Kind::Word || t[i].depth != 0) return {};
        const QString name = t[i].upper;
        QString qualifier = name;
        ++i;
        if (i < end && isWord(t[i], "AS")) ++i;
        // The alias is any following top-level word other than a join keyword or ON; WHERE and
        // ORDER never appear, because the range ends before them.
        if (i < end && t[i].kind == Token::Kind::Word && t[i].depth == 0 && !isJoinWord(t[i]) &&
            !isWord(t[i], "ON")) {
            qualifier = t[i].upper;
            ++i;
        }
        tables.emplace_back(qualifier, name);
        if (i >= end) return tables;
        if (!tables.empty() && tables.size() > 1) {
            // After a joined table comes its ON condition, up to the next join.
            if (!isWord(t[i], "ON")) return {};
            while (i < end && !(t[i].depth == 0 && isJoinWord(t[i]))) ++i;
            if (i >= end) return tables;
        }
        if (isWord(t[i], "INNER")) {
            ++i;
        } else if (isWord(t[i], "LEFT")) {
            ++i;
            if (i < end && isWord(t[i], "OUTER")) ++i;
        }
        // Anything here other than [INNER | LEFT [OUTER]] JOIN, such as a comma between tables,
        // refuses the whole clause.
        if (i >= end || !isWord(t[i], "JOIN")) return {};
        ++i;
    }
}

// The joins of a FROM clause when each is "LEFT [OUTER] JOIN table [alias] ON a.x = b.y" with
// one side the first table and the other the joined one; empty otherwise.
std::vector<SelectParts::LeftJoin> simpleLeftJoins(
    const std::vector<Token>& t, size_t begin, size_t end,
    const std::vector<std::pair<QString, QString>>& tables) {
    // Moves to the first join word, then requires LEFT [OUTER] JOIN for every joined table and an
    // ON condition of exactly q.c = q.c. For "ITEMS i LEFT JOIN PARTS p ON p.ID = i.PART", the
    // join records PARTS with qualifier P, firstColumn PART and joinedColumn ID.
    std::vector<SelectParts::LeftJoin> joins;
    size_t i = begin;
    while (i < end && !(t[i].depth == 0 && isJoinWord(t[i]))) ++i;
    for (size_t table = 1; table < tables.size(); ++table) {
        if (i >= end || !isWord(t[i], "LEFT")) return {};
        ++i;
        if (i < end && isWord(t[i], "OUTER")) ++i;
        if (i >= end || !isWord(t[i], "JOIN")) return {};
        while (i < end && !isWord(t[i], "ON")) ++i;
        const size_t on = i + 1;
        size_t next = on;
        while (next < end && !(t[next].depth == 0 && isJoinWord(t[next]))) ++next;
        // Seven tokens are exactly q . c = q . c; a condition with AND, a function or a constant
        // has another count or shape and returns empty.
        if (next - on != 7 || t[on + 1].upper != QLatin1String(".") ||
            t[on + 3].upper != QLatin1String("=") || t[on + 5].upper != QLatin1String("."))
            return {};
        for (size_t k : {on, on + 2, on + 4, on + 6}) {
            if (t[k].kind != Token::Kind::Word) return {};
        }
        const QString& first = tables.front().first;
        const QString& joined = tables[table].first;
        SelectParts::LeftJoin join{tables[table].second, joined, {}, {}};
        // Qualifiers are compared upper-cased against those fromTables recorded, and either side
        // of = may name the first table. A condition between two joined tables returns empty.
        if (t[on].upper == first && t[on + 4].upper == joined) {
            join.firstColumn = t[on + 2].upper;
            join.joinedColumn = t[on + 6].upper;
        } else if (t[on].upper == joined && t[on + 4].upper == first) {
            join.firstColumn = t[on + 6].upper;
            join.joinedColumn = t[on + 2].upper;
        } else {
            return {};
        }
        joins.push_back(join);
        i = next;
    }
    return joins;
}

// Splits ORDER BY items at top-level commas.
QStringList orderItems(const QString& orderBy) {
    // Commas inside parentheses stay in their item: "COALESCE(a, b) DESC, c" splits into
    // "COALESCE(a, b) DESC" and "c". An empty text gives one empty item.
    QStringList items;
    const std::vector<Token> t = tokenize(orderBy);
    qsizetype start = 0;
    for (const Token& token : t) {
        if (token.depth == 0 && token.upper == QLatin1String(",")) {
            items << orderBy.mid(start, token.start - start).trimmed();
            start = token.end;
        }
    }
    items << orderBy.mid(start).trimmed();
    return items;
}

// The result name of a plain ORDER BY item ("o_nev", "Ostermelo.o_nev DESC", "3"), else "".
QString itemColumn(const QString& item, const QStringList& fields) {
    const std::vector<Token> t = tokenize(item);
    if (t.empty()) return {};
    // A position counts from 1 into the result fields: with fields (CODE, NAME), "2" gives NAME,
    // while "0" or "3" gives empty.
    if (t[0].kind == Token::Kind::Number) {
        bool ok = false;
        const int position = t[0].upper.toInt(&ok);
        return ok && position >= 1 && position <= fields.size() ? fields.at(position - 1)
                                                                : QString();
    }
    if (t[0].kind != Token::Kind::Word) return {};
    size_t next = 1;
    QString name = t[0].upper;
    // A qualified column drops its qualifier: "o.NAME DESC" gives NAME.
    if (t.size() >= 3 && t[1].upper == QLatin1String(".") && t[2].kind == Token::Kind::Word) {
        name = t[2].upper;
        next = 3;
    }
    // Only a direction may follow the column, so "NAME COLLATE X" or an expression gives empty.
    for (size_t i = next; i < t.size(); ++i) {
        if (!isWord(t[i], "ASC") && !isWord(t[i], "DESC") && !isWord(t[i], "ASCENDING") &&
            !isWord(t[i], "DESCENDING"))
            return {};
    }
    return name;
}

}  // namespace

std::optional<SelectParts> splitSelect(const QString& sql) {
    const std::vector<Token> t = tokenize(sql);
    // Only a statement whose first token is SELECT is considered; leading whitespace never forms a
    // token.
    if (t.empty() || !isWord(t[0], "SELECT")) return std::nullopt;
    size_t from = 0, where = 0, order = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        const Token& token = t[i];
        // A semicolon at any depth refuses the statement, but one inside a quoted string belongs
        // to its Text token and does not count.
        if (token.upper == QLatin1String(";")) return std::nullopt;
        if (token.kind != Token::Kind::Word) continue;
        if (isWord(token, "SELECT") && token.depth == 0) return std::nullopt;
        for (const char* word : refused) {
            // Inside parentheses a refused word counts only before FROM, so a subquery in the
            // select list may not group or count, but one in WHERE may.
            if (isWord(token, word) && (token.depth == 0 || !from)) return std::nullopt;
        }
        if (token.depth != 0) continue;
        // Only the first top-level FROM, the first WHERE before ORDER BY, and the first ORDER that
        // BY follows are recorded.
        if (!from && isWord(token, "FROM")) from = i;
        if (from && !where && !order && isWord(token, "WHERE")) where = i;
        if (from && !order && isWord(token, "ORDER") && i + 1 < t.size() && isWord(t[i + 1], "BY"))
            order = i;
    }
    if (!from) return std::nullopt;
    // The FROM clause ends at WHERE, else at ORDER BY, else at the end of the statement.
    const size_t fromEnd = where ? where : order ? order : t.size();
    const auto tables = fromTables(t, from + 1, fromEnd);
    if (tables.empty()) return std::nullopt;

    SelectParts parts;
    // Clause texts are cut from the original string by token positions, so case, quoting and
    // spacing survive; the keywords themselves are left out.
    const auto text = [&](qsizetype a, qsizetype b) { return sql.mid(a, b - a).trimmed(); };
    parts.selectList = text(t[0].end, t[from].start);
    parts.from = text(t[from].end, fromEnd < t.size() ? t[fromEnd].start : sql.size());
    if (where) parts.where = text(t[where].end, order ? t[order].start : sql.size());
    // t[order + 1] is the BY token, so the order text starts just after it.
    if (order) parts.orderBy = text(t[order + 1].end, sql.size());
    for (const auto& [qualifier, name] : tables) {
        // Each table's key is ID_ plus its upper-cased name, qualified by its alias: ITEMS aliased
        // i gives key name ID_ITEMS and key column I.ID_ITEMS.
        parts.keyNames << QStringLiteral("ID_") + name;
        parts.keyColumns << qualifier + QStringLiteral(".ID_") + name;
    }
    // Join details are kept only when every join is a simple LEFT JOIN. firstTable then holds the
    // first table's text as written, alias included, up to the first join word.
    if (tables.size() > 1) {
        parts.leftJoins = simpleLeftJoins(t, from + 1, fromEnd, tables);
        if (!parts.leftJoins.empty()) {
            size_t firstEnd = from + 1;
            while (firstEnd < fromEnd && !isJoinWord(t[firstEnd])) ++firstEnd;
            parts.firstTable = text(t[from + 1].start, t[firstEnd].start);
            parts.firstTableName = tables.front().second;
        }
    }
    return parts;
}

QString SelectParts::keysSql(const QStringList& extra, const QString& order) const {
    // Selects the key columns, then any extra columns, from the whole FROM clause under the same
    // filter. With key I.ID_ITEMS and extra I.NAME, this gives "SELECT I.ID_ITEMS, I.NAME FROM ...
    // WHERE ... ORDER BY ...".
    QString sql = QStringLiteral("SELECT ") + (keyColumns + extra).join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + from;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

QString SelectParts::firstTableKeysSql(const QStringList& extra, const QString& order) const {
    if (leftJoins.empty()) return {};
    QStringList columns{keyColumns.first()};
    const QString qualifier = keyColumns.first().section('.', 0, 0);
    for (const LeftJoin& join : leftJoins) columns << qualifier + '.' + join.firstColumn;
    QString sql = QStringLiteral("SELECT ") + (columns + extra).join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + firstTable;
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

// One probe per left join, returning a row only when some non-null value of the joined column
// occurs twice in the joined table. When no probe returns a row, each join matches at most one row
// per first-table row.
QStringList SelectParts::repeatedJoinValuesSql() const {
    QStringList statements;
    for (const LeftJoin& join : leftJoins) {
        statements << QStringLiteral(
                          "SELECT FIRST 1 1 FROM %1 WHERE %2 IS NOT NULL GROUP BY %2 "
                          "HAVING COUNT(*) > 1")
                          .arg(join.table, join.joinedColumn);
    }
    return statements;
}

namespace {
// With no filter the condition stands alone, even when empty. An empty condition becomes 1 = 1 so
// the AND stays valid: filter "X > 0" with no condition gives "(X > 0) AND 1 = 1".
QString filterAnd(const QString& where, const QString& condition) {
    if (where.isEmpty()) return condition;
    return QStringLiteral("(") + where + QStringLiteral(") AND ") +
           (condition.isEmpty() ? QStringLiteral("1 = 1") : condition);
}
}  // namespace

QString SelectParts::firstTableCountSql(const QString& condition) const {
    // With neither a filter nor a condition, no WHERE is added and every first-table row is
    // counted.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + firstTable;
    const QString filter = filterAnd(where, condition);
    if (!filter.isEmpty()) sql += QStringLiteral(" WHERE ") + filter;
    return sql;
}

QString SelectParts::firstTableOrderKeysSql(const QString& orderColumn, const QString& condition,
                                            bool descending, int rows) const {
    // Pages the first table by one column: 50 rows with order column I.NAME give "SELECT FIRST 50
    // I.ID_ITEMS, I.NAME FROM ... WHERE ... ORDER BY I.NAME", with DESC appended when descending.
    return QStringLiteral("SELECT FIRST %1 %2, %3 FROM %4 WHERE %5 ORDER BY %3%6")
        .arg(rows)
        .arg(keyColumns.first(), orderColumn, firstTable, filterAnd(where, condition),
             descending ? QStringLiteral(" DESC") : QString());
}

QString SelectParts::rowsByKeySql(int count) const {
    QStringList names;
    // One named parameter per key in the block: count 3 gives :keyed_0, :keyed_1 and :keyed_2,
    // matched against the first key column.
    for (int i = 0; i < count; ++i) names << QStringLiteral(":keyed_%1").arg(i);
    QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + from +
                  QStringLiteral(" WHERE ");
    // The statement's own filter stays, so that a row changed since its key was read no longer
    // shows, but as a value no index can be searched for: the keys find the rows, and an index
    // on a filter column of a joined table (a date range, a buyer code) would otherwise be read
    // whole again for every row joined.
    if (!where.isEmpty()) {
        sql += QStringLiteral("(CASE WHEN (") + where +
               QStringLiteral(") THEN 1 ELSE 0 END = 1) AND ");
    }
    // The statement has no ORDER BY, so the rows of a block come back in no set order.
    return sql + keyColumns.first() + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(")");
}

QString SelectParts::leadingOrderColumn(const QStringList& fields) const {
    // The first ORDER BY item's result column: "3 DESC, NAME" with fields (ID, CODE, NAME) gives
    // NAME, and an expression gives empty.
    if (orderBy.isEmpty()) return {};
    return itemColumn(orderItems(orderBy).first(), fields);
}

QString SelectParts::orderByNamed(const QStringList& fields) const {
    if (orderBy.isEmpty()) return {};
    QStringList items = orderItems(orderBy);
    // Replaces positions with column names and keeps the rest of each item: "2 DESC, CODE" with
    // fields (CODE, NAME) becomes "NAME DESC, CODE". Key statements select other columns, so a
    // position there would point at another column. A position out of range stays a number.
    for (QString& item : items) {
        const std::vector<Token> t = tokenize(item);
        if (t.empty() || t[0].kind != Token::Kind::Number) continue;
        const QString name = itemColumn(item, fields);
        if (name.isEmpty()) continue;
        item = name + item.mid(t[0].end);
    }
    return items.join(QStringLiteral(", "));
}

QString SelectParts::ascendingOrderColumn() const {
    // Returns the only ORDER BY item when it is a column, qualified or not, in ascending order, as
    // written and without ASC: "o.Name ASC" gives "o.Name". Two items, DESC or an expression give
    // empty.
    if (orderBy.isEmpty()) return {};
    const QStringList items = orderItems(orderBy);
    if (items.size() != 1) return {};
    const std::vector<Token> t = tokenize(items.first());
    if (t.empty() || t[0].kind != Token::Kind::Word) return {};
    size_t end = 1;
    if (t.size() >= 3 && t[1].upper == QLatin1String(".") && t[2].kind == Token::Kind::Word)
        end = 3;
    if (t.size() > end + 1) return {};
    if (t.size() == end + 1 && !isWord(t[end], "ASC") && !isWord(t[end], "ASCENDING")) return {};
    return items.first().left(t[end - 1].end).trimmed();
}
