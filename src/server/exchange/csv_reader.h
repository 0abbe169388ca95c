#pragma once
// Reading an ERP's CSV files, shared by every import kind: decoding, records,
// the header row and the cell values.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvel::server {

// A line of the file that cannot be applied: nothing of the file was.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A line that names a record the store does not hold yet (a customer, an item,
// a movement): the file may apply once the ERP's file of those has been.
class MissingRecord : public ImportError {
public:
    using ImportError::ImportError;
};

// Throws ImportError "line N, field COLUMN: reason" ("line N: reason" without a field).
[[noreturn]] void satirHatasi(int satir, const QString &alan, const QString &neden);
// The same as MissingRecord.
[[noreturn]] void eksikKayit(int satir, const QString &alan, const QString &neden);

struct CsvKayit {
    int satir;  // the line the record starts on
    QStringList alanlar;
};

// A decoded file (UTF-8 or Windows-1254; ';' or ',' between fields, taken from
// the header row): the header's names trimmed and in lower case, and the
// records, each with as many fields as the header. Empty lines are skipped.
struct CsvDosyasi {
    QStringList baslik;
    std::vector<CsvKayit> kayitlar;
};
CsvDosyasi csvOku(const QByteArray &veri);

// "1.234,56", "1234,56", "1,234.56" and "1234.56" are all 1234.56.
std::optional<double> csvSayi(QString s);
// 1/0, E/H, EVET/HAYIR, X/empty, TRUE/FALSE.
std::optional<int> csvBayrak(const QString &s);
std::optional<int> csvTam(const QString &s);
// "2026-12-01" or "01.12.2026" as "2026-12-01".
std::optional<QString> csvTarih(const QString &s);

}  // namespace orvel::server
