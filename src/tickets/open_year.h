#pragma once

#include <QDate>

class Ui;
struct RunValues;

// A document dated outside the year the open database holds would land in the wrong year's
// file: it asks first, with No as the default button. True when the document may be written:
// the date lies in the open year, the open year is not known, or the user answered Yes.
bool documentDateFitsOpenYear(Ui& ui, const RunValues& run, const QDate& date);
