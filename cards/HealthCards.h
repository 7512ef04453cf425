// Fills the health-card workbook: one block per student with personal data, photo and measurements.
#pragma once

#include "cards/CardWorkbook.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

// Fills the health-card workbook: a copy of the template with one block of 27 rows (columns A to L) per student,
// holding his personal data, photo and the measurements of school years 1 to 3.
namespace health_cards {

constexpr int kBlockRows = 27;
constexpr int kLastColumn = 11; // L

using card_workbook::Student;

// The top unit (titleText) stands in B3 of every block.
struct Job : card_workbook::Job {
    QString classCaption; // K3 of every block
};

using card_workbook::Progress;
using card_workbook::Result;

// Writes job.target only when every step succeeded; a failure leaves whatever was there as it was.
Result generate(const QSqlDatabase& data, const Job& job, const Progress& progress);

} // namespace health_cards
