#pragma once
// Files the ERP reads are written whole or not at all.
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace orvel::server {

class WholeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes `data` beside `file` under a temporary ".part" name, flushed to disk,
// with the mode the umask gives a new file (0644 with 022),
// then gives it the name `file`. Never replaces a file: an existing `file`
// is an error and leaves it as it was.
void writeFileWhole(const QString &file, const QByteArray &data);

}  // namespace orvel::server
