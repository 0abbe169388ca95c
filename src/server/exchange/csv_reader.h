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

struct CsvDosyasi;
CsvDosyasi csvOku(const QByteArray &veri);

// Where a field's value lies in its file's buffer of values.
struct CsvAralik {
    quint32 bas, uzunluk;
};

// The fields of one record: each a copy out of the file's one buffer of values,
// so that a large file costs little more than its text.
class CsvAlanlar {
public:
    qsizetype size() const { return adet_; }
    QString operator[](qsizetype i) const { return QString(havuz_ + aralik_[i].bas, aralik_[i].uzunluk); }

private:
    friend struct CsvDosyasi;
    friend CsvDosyasi csvOku(const QByteArray &veri);
    const QChar *havuz_ = nullptr;
    const CsvAralik *aralik_ = nullptr;
    qsizetype adet_ = 0;
};

struct CsvKayit {
    int satir;  // the line the record starts on
    CsvAlanlar alanlar;
};

// A decoded file (UTF-8 or Windows-1254; ';' or ',' between fields, taken from
// the header row): the header's names trimmed and in lower case, and the
// records, each with as many fields as the header. Empty lines are skipped.
// Its records point into its own buffers: it moves, it is not copied.
struct CsvDosyasi {
    QStringList baslik;
    std::vector<CsvKayit> kayitlar;
    QChar ayirici;

    CsvDosyasi() = default;
    CsvDosyasi(CsvDosyasi &&) = default;
    CsvDosyasi &operator=(CsvDosyasi &&) = default;
    CsvDosyasi(const CsvDosyasi &) = delete;
    CsvDosyasi &operator=(const CsvDosyasi &) = delete;

private:
    friend CsvDosyasi csvOku(const QByteArray &veri);
    void kayitEkle(int satir, std::size_t ilk, qsizetype adet);
    QString havuz_;                    // every field's value, one after the other
    std::vector<CsvAralik> araliklar_;  // the fields of the records, in order
    std::vector<std::size_t> ilkler_;   // each record's first field, until the pointers are set
};
CsvDosyasi csvOku(const QByteArray &veri);

// The numbers of one file, all in one convention: the decimal mark is ',' or
// '.', the other one groups thousands. The first number that shows its
// decimal mark decides (both marks: the last one; a mark twice: it groups; one
// mark not followed by exactly three digits: it is the decimal one); a file
// where none does takes ',' when ';' separates its fields, else '.'. A number
// that shows the other convention is an error, so "1.500" is 1500 or an error,
// never 1.5.
class CsvSayilar {
public:
    // `sutunlar`: the indexes of the file's number columns.
    CsvSayilar(const CsvDosyasi &d, const std::vector<int> &sutunlar);
    // The cell `s` of column `alan` on line `satir`; empty is 0. A negative
    // value is an error unless `eksiOlur`.
    double oku(int satir, const QString &alan, const QString &s, bool eksiOlur = false) const;
    QChar ondalik() const { return ondalik_; }

private:
    QChar ondalik_;
};
// 1/0, E/H, EVET/HAYIR, X/empty, TRUE/FALSE.
std::optional<int> csvBayrak(const QString &s);
std::optional<int> csvTam(const QString &s);
// "2026-12-01" or "01.12.2026" as "2026-12-01".
std::optional<QString> csvTarih(const QString &s);

}  // namespace orvel::server
