#pragma once

// What the audit export's checks and its writer share: a refusal that names the staged document,
// and a staged row read by column name.
#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/database.h"
#include "data/errors.h"
#include "data/value.h"

namespace audit {

// A staged document that the schema would refuse; the message names it.
struct Refusal {
    QString message;
};

[[noreturn]] inline void refuse(const QString& message) {
    throw Refusal{message};
}

inline QString inDocument(const QString& before, const QString& number, const QString& after) {
    return QStringLiteral("Javitandó! ") + before + QStringLiteral(" a(z) ") + number + after;
}

// The current row of a cursor read by column name, straight from the fetch buffer: the export
// reads each column once or twice, so packing whole rows would be wasted work.
class Row {
public:
    explicit Row(const Cursor& cursor) : m_cursor(cursor) {
        const QStringList& names = cursor.fieldNames();
        m_names.reserve(static_cast<size_t>(names.size()));  // the keys view into these
        for (int i = 0; i < names.size(); ++i) {
            m_names.push_back(names.at(i).toUpper().toStdString());
            m_index.emplace(m_names.back(), i);
        }
    }
    Value value(const char* column) const { return m_cursor.current(indexOf(column)); }
    // The text without blanks at either end.
    QString text(const char* column) const { return value(column).asText().trimmed(); }

private:
    // Columns are named by literals: each literal's address is looked up by name once.
    int indexOf(const char* column) const {
        const auto known = m_byAddress.find(column);
        if (known != m_byAddress.end()) return known->second;
        const auto it = m_index.find(std::string_view(column));
        if (it == m_index.end())
            throw AppError(QStringLiteral("Hiányzó oszlop: %1").arg(QLatin1String(column)));
        m_byAddress.emplace(column, it->second);
        return it->second;
    }

    const Cursor& m_cursor;
    std::vector<std::string> m_names;
    std::map<std::string_view, int, std::less<>> m_index;
    mutable std::unordered_map<const char*, int> m_byAddress;
};

inline bool isBooleanWord(const QString& s) {
    return s == QLatin1String("true") || s == QLatin1String("false");
}

}  // namespace audit
