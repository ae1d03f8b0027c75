#pragma once

#include <QString>
#include <cstdint>

class DbError;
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

// Deletes the row with `id` and commits at once, so the deletion neither waits for a later write
// nor holds the row; a failure is rolled back and thrown.
void deleteRegisterRow(TData& data, const Register& reg, std::int64_t id);

// What became of a producer's deletion.
enum class ProducerDeletion { Deleted, Gone, OnPrintedTicket, OnTicket };

// Deletes the producer `code` (its row `id`) only when no ticket names it, committed at once;
// anything else is rolled back. Its row is locked first: a ticket saved or printed on another
// desk locks it too (lockProducer), so no ticket naming it can be written between the check and
// the deletion. Gone when no row has both `id` and `code` any more. A row another desk holds
// longer than a save does fails with DbError (heldByAnotherDesk tells it apart).
ProducerDeletion deleteProducer(TData& data, std::int64_t id, const QString& code);

// Whether a failed statement met a row another desk holds (the engine's update conflict or lock
// conflict), as against a lost connection or a broken statement.
bool heldByAnotherDesk(const DbError& error);

// Whether a row of the register already has `code`: two producers (or products) under one code
// would be mixed on every ticket. A code longer than any stored one is nobody's (its insert is
// then refused with the write's own message).
bool registerCodeTaken(TData& data, const Register& reg, const QString& code);

// Locks the row of the producer `code` in the open transaction (started when none is), so no
// desk can delete it before this transaction ends: a ticket saved or printed naming it takes this
// first. False when no producer has that code (deleted meanwhile). A deletion in progress on
// another desk fails it with DbError.
bool lockProducer(TData& data, const QString& code);
