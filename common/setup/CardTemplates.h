// The card templates in SysExcel, Chinese school forms the card windows fill; setup writes the missing ones.
#pragma once

#include <QString>
#include <QStringList>

// The card templates in SysExcel: Chinese school forms that the card windows copy and fill. Setup writes each one
// that is missing; an existing one is never replaced, so a school may edit its copies. A template is read by its own
// name (own_files), so a link or another name of a file in its place counts as missing and is replaced.
namespace card_templates {

QString primaryCardFileName();
QString secondaryCardFileName();
QString photoSheetFileName();
QString healthCardFileName();
// The names of all the templates.
QStringList fileNames();

// Writes the templates missing from folder; returns the names of those that could not be written.
QStringList writeMissing(const QString& folder);

} // namespace card_templates
