/*
 * Packs one result row from the Firebird message buffer into a compact byte string and reads
 * single values back out of it. Each column becomes a tag byte followed by its payload: a
 * variable-length count plus bytes for text, a host-order 64-bit integer, a scale byte plus
 * integer, a double, a Julian day, or milliseconds since the epoch. packColumn is called once per
 * column in column order. unpack walks the tags from the start up to the column asked for. pack
 * writes a Value in the same layout, so rows built from values read back the same way as rows from
 * a cursor.
 */
#include "data/row_codec.h"

#include <QByteArray>
#include <QDateTime>
#include <cstring>

#include "data/win1250.h"

using row_codec::fromIscDate;
using row_codec::storedInteger;

namespace {
// Row packing: per column a kind byte, then its payload.
enum Tag : unsigned char { TagNull, TagText, TagInt, TagDecimal, TagDouble, TagDate, TagTimestamp };

void putRaw(QByteArray& row, const void* data, int size) {
    row.append(static_cast<const char*>(data), size);
}
// Writes n seven bits at a time, low bits first, with the high bit set on every byte but the last:
// 300 (0x12C) becomes 0xAC 0x02, and any n below 128 takes one byte.
void putLength(QByteArray& row, quint32 n) {
    while (n >= 0x80) {
        row.append(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    row.append(static_cast<char>(n));
}
// Reverses putLength and advances p past the bytes read: 0xAC 0x02 gives 0x2C | (2 << 7) = 300.
quint32 getLength(const char*& p) {
    quint32 n = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        n |= static_cast<quint32>(b & 0x7F) << shift;
        if (!(b & 0x80)) return n;
        shift += 7;
    }
}
// Copies with memcpy because payloads sit at arbitrary, unaligned offsets inside a packed row.
template <class T>
T getRaw(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}
}  // namespace

void Cursor::packColumn(QByteArray& row, const unsigned char* buf, const Column& c) const {
    // The null indicator is a short at nullOffset; any non-zero value marks NULL, and only the tag
    // is written.
    if (*reinterpret_cast<const short*>(buf + c.nullOffset)) {
        row.append(static_cast<char>(TagNull));
        return;
    }
    const unsigned char* p = buf + c.offset;
    switch (c.type) {
        case SQL_VARYING: {
            // A VARCHAR holds a 2-byte length before its bytes; only that many bytes are copied,
            // still in the column's stored encoding.
            const auto len = *reinterpret_cast<const unsigned short*>(p);
            row.append(static_cast<char>(TagText));
            putLength(row, len);
            putRaw(row, p + 2, len);
            break;
        }
        // A CHAR column is copied at its full declared length, padding included.
        case SQL_TEXT:
            row.append(static_cast<char>(TagText));
            putLength(row, c.length);
            putRaw(row, p, static_cast<int>(c.length));
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 v = storedInteger(c.type, p);
            // A negative scale keeps the stored integer with its digit count: a NUMERIC with scale
            // -2 stored as 12345 packs as scale 2 and value 12345, meaning 123.45. A positive
            // scale is multiplied out: 12 at scale 2 packs as the integer 1200.
            if (c.scale < 0) {
                row.append(static_cast<char>(TagDecimal));
                row.append(static_cast<char>(-c.scale));
            } else {
                for (int i = 0; i < c.scale; ++i) v *= 10;
                row.append(static_cast<char>(TagInt));
            }
            putRaw(row, &v, sizeof v);
            break;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            // FLOAT is widened to double; DOUBLE and D_FLOAT are read as double.
            const double v = c.type == SQL_FLOAT ? *reinterpret_cast<const float*>(p)
                                                 : *reinterpret_cast<const double*>(p);
            row.append(static_cast<char>(TagDouble));
            putRaw(row, &v, sizeof v);
            break;
        }
        case SQL_TYPE_DATE: {
            // A date is kept as its Julian day number, so unpack rebuilds it with
            // QDate::fromJulianDay.
            const qint64 jd = fromIscDate(*reinterpret_cast<const ISC_DATE*>(p)).toJulianDay();
            row.append(static_cast<char>(TagDate));
            putRaw(row, &jd, sizeof jd);
            break;
        }
        case SQL_TIMESTAMP: {
            const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
            const QDate d = fromIscDate(ts->timestamp_date);
            // The stored time counts tenths of milliseconds since midnight, so dividing by 10
            // gives ms. For 13:30, 486,000,000 becomes 48,600,000 ms, added to the date's local
            // midnight.
            const qint64 ms = QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch() +
                              static_cast<qint64>(ts->timestamp_time) / 10;
            row.append(static_cast<char>(TagTimestamp));
            putRaw(row, &ms, sizeof ms);
            break;
        }
        case SQL_TYPE_TIME: {
            // TIME becomes "hh:mm:ss" text without fractions; those characters encode the same in
            // Latin-1, and unpack reads them like any other text.
            const QString t =
                QTime(0, 0)
                    .addMSecs(static_cast<int>(*reinterpret_cast<const ISC_TIME*>(p) / 10))
                    .toString(QStringLiteral("hh:mm:ss"));
            row.append(static_cast<char>(TagText));
            putLength(row, static_cast<quint32>(t.size()));
            row.append(t.toLatin1());
            break;
        }
        case SQL_BOOLEAN: {
            // Booleans pack as the integers 0 and 1, so they read back as Integer values.
            const qint64 v = *p ? 1 : 0;
            row.append(static_cast<char>(TagInt));
            putRaw(row, &v, sizeof v);
            break;
        }
        default:
            // Blobs and other kinds the program never reads in lists.
            row.append(static_cast<char>(TagNull));
            break;
    }
}

// Skips each earlier column's payload by its tag until it reaches the wanted one, so reading
// column 3 decodes the tags and lengths of columns 0 to 2 first. The column index must be below
// the row's column count.
Value Cursor::unpack(const QByteArray& row, int column) {
    const char* p = row.constData();
    for (int i = 0;; ++i) {
        const auto tag = static_cast<Tag>(*p++);
        const bool wanted = i == column;
        switch (tag) {
            case TagNull:
                if (wanted) return {};
                break;
            case TagText: {
                const quint32 len = getLength(p);
                // Text goes through win1250::decode here and win1250::encode in pack, so texts
                // written by pack read back unchanged.
                if (wanted) return Value::text(win1250::decode(p, len));
                p += len;
                break;
            }
            case TagInt: {
                const auto v = getRaw<qint64>(p);
                if (wanted) return Value::integer(v);
                break;
            }
            case TagDecimal: {
                // The scale byte holds the digit count as a positive number, as packColumn and
                // pack write it.
                const int scale = *p++;
                const auto v = getRaw<qint64>(p);
                if (wanted) return Value::decimal(v, scale);
                break;
            }
            case TagDouble: {
                const auto v = getRaw<double>(p);
                if (wanted) return Value::real(v);
                break;
            }
            case TagDate: {
                const auto jd = getRaw<qint64>(p);
                if (wanted) return Value::date(QDate::fromJulianDay(jd));
                break;
            }
            case TagTimestamp: {
                const auto ms = getRaw<qint64>(p);
                if (wanted) return Value::timestamp(QDateTime::fromMSecsSinceEpoch(ms));
                break;
            }
        }
    }
}

// Writes one Value in the layout packColumn uses; calling it once per column, in column order,
// builds a row that unpack reads.
void Cursor::pack(QByteArray& row, const Value& value) {
    switch (value.kind()) {
        case Value::Kind::Null:
            row.append(static_cast<char>(TagNull));
            break;
        case Value::Kind::Text: {
            const QByteArray bytes = win1250::encode(value.asText());
            row.append(static_cast<char>(TagText));
            putLength(row, static_cast<quint32>(bytes.size()));
            row.append(bytes);
            break;
        }
        case Value::Kind::Integer: {
            const qint64 v = value.asInteger();
            row.append(static_cast<char>(TagInt));
            putRaw(row, &v, sizeof v);
            break;
        }
        case Value::Kind::Decimal: {
            // scaled() and scale() supply the integer and the digit count, the same pair
            // packColumn writes for a scaled column.
            const qint64 v = value.scaled();
            row.append(static_cast<char>(TagDecimal));
            row.append(static_cast<char>(value.scale()));
            putRaw(row, &v, sizeof v);
            break;
        }
        case Value::Kind::Double: {
            const double v = value.asDouble();
            row.append(static_cast<char>(TagDouble));
            putRaw(row, &v, sizeof v);
            break;
        }
        case Value::Kind::Date: {
            const qint64 jd = value.asDate().toJulianDay();
            row.append(static_cast<char>(TagDate));
            putRaw(row, &jd, sizeof jd);
            break;
        }
        case Value::Kind::Timestamp: {
            // Stored as milliseconds since the epoch, as packColumn writes timestamps.
            const qint64 ms = value.toVariant().toDateTime().toMSecsSinceEpoch();
            row.append(static_cast<char>(TagTimestamp));
            putRaw(row, &ms, sizeof ms);
            break;
        }
    }
}
