#pragma once
// Text fields of the CSV files this server writes for people and the ERP.
#include <QString>

namespace orvel::server {

// A text field, always quoted; a text a spreadsheet would take for a formula
// (a dealer's note "=cmd|...", "@SUM(...)") is defused with a leading apostrophe.
QString csvMetinAlani(QString metin);

}  // namespace orvel::server
