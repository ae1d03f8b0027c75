#pragma once

#include <QString>

class TData;
struct RunValues;

// Makes the buyer `code` the one the run works for: its row becomes the current row of ZQ60
// (which holds the buyer table, as the buyer selection lists it), and the run takes from it
// the document types of new tickets and voidings, the buyer code, the default statement of new
// tickets and the print variant (the first character of V_VERZIO; a blank one is no variant).
// False, with nothing changed in the run, when no buyer has that code.
bool chooseBuyer(TData& data, RunValues& run, const QString& code);

// The print variant V_VERZIO gives: its first character, none when it is empty or blank (a blank
// one would name a ticket template that does not exist).
QString printVariantOf(const QString& version);
