#pragma once

#include <QString>
#include <cstdint>

class TData;

// One of the two registers the buyer keeps, producers and products: its table's own names
// (never user input) and the pool query its row statements run in.
struct Register {
    const char* table;
    const char* idColumn;
    const char* codeColumn;
    const char* query;
};
inline constexpr Register producerRegister{"ostermelo", "ID_ostermelo", "o_kod", "ZQ31"};
inline constexpr Register productRegister{"termek", "ID_termek", "t_kod", "ZQ41"};

// How many rows the register holds (its last row is never deleted).
std::int64_t registerRowCount(TData& data, const Register& reg);

// Deletes the row with `id`. No commit of its own: the deletion becomes permanent with the
// run's next commit, as the lists have always done.
void deleteRegisterRow(TData& data, const Register& reg, std::int64_t id);

// Whether a row of the register already has `code`: two producers (or products) under one code
// would be mixed on every ticket. A code longer than any stored one is nobody's (its insert is
// then refused with the write's own message).
bool registerCodeTaken(TData& data, const Register& reg, const QString& code);

// Locks the row of the producer `code` in the open transaction (started when none is), so no
// desk can delete it before this transaction ends: a ticket saved or printed naming it takes this
// first. False when no producer has that code (deleted meanwhile). A deletion in progress on
// another desk fails it with DbError.
bool lockProducer(TData& data, const QString& code);
