// The files the installer lays down, as built into the programs: the schema and seed SQL of both databases.
#pragma once

#include <QString>

namespace install_setup {

// The text of an installed file ("Quilldata.sql", "QKSystem.sql", …). Throws DbError when it is missing.
QString installedText(const QString& name);

} // namespace install_setup
