#pragma once

#include <firebird/Interface.h>

#include <QDate>
#include <QtGlobal>

#include "data/database.h"

// What the cursors (database.cpp) and the packed rows (row_codec.cpp) both read: where a result
// column lies in the statement's message buffer and how its stored numbers and days read.

struct Cursor::Column {
    unsigned type;
    int scale;
    unsigned offset;
    unsigned nullOffset;
    unsigned length;
    int subType;
};

namespace row_codec {
// A SMALLINT, INTEGER or BIGINT column's stored value, before its scale.
inline qint64 storedInteger(unsigned type, const unsigned char* p) {
    return type == SQL_SHORT  ? *reinterpret_cast<const qint16*>(p)
           : type == SQL_LONG ? *reinterpret_cast<const qint32*>(p)
                              : *reinterpret_cast<const qint64*>(p);
}

// A DATE column's stored day.
QDate fromIscDate(ISC_DATE d);
}  // namespace row_codec
