#pragma once

// What the schema requires of a staged document beyond its types: each check refuses the export
// with a message naming the document and what to correct (`Refusal`).
#include <QString>

#include "exchange/audit_document.h"

namespace audit {

// The header of one staged document (NAVFEJ); `optionalBlock` when the optional elements are
// written too.
void checkHeader(const Row& header, bool optionalBlock);
// One of its lines (FJSOR), before it is written.
void checkLine(const Row& line, const QString& number);
// A document without lines.
void checkHasLines(int lines, const QString& number);

}  // namespace audit
