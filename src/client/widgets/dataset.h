#pragma once
// In-memory dataset: the client's copy of a table answer, with a current record,
// walking, locate, one-field edits and per-field display formats. Storage is the
// columnar wire::Table taken over by move; a QString is made only for the cells
// that are asked for.
//
//   stok.load(std::move(table));        // replaces columns and rows
//   SayiFormatiAyarla(stok);            // "#,###,##0.00" on Double fields
//   for (stok.first(); !stok.eof(); stok.next())
//       toplam += stok.field("TUTAR").asDouble();
//   if (stok.locate("SIRANO", 42)) stok.field("SEC").setValue(1);
#include "wire/table.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QVariant>
#include <vector>

namespace orvel {

// The display format the client gives to its money and quantity fields.
inline constexpr const char *kSayiFormati = "#,###,##0.00";

// Formats a number with a pattern of '#', '0', ',' and '.': a ',' in the integer
// part groups thousands, the '0's before the point are the minimum integer
// digits, the '0's after it the fixed decimals and the '#'s further optional
// ones. Rounds as a decimal text would (15 significant digits, then half away
// from zero); the separators are the locale's. "#,###,##0.00" under Turkish
// gives 1234.5 -> "1.234,50".
QString formatNumber(double value, QStringView pattern, const QLocale &locale = QLocale());

// The same pattern as a spreadsheet number format ("#,##0.00").
QString spreadsheetFormat(QStringView pattern);

class Dataset;

// One field of the dataset, read and written at the current record.
class Field {
public:
    Field(Dataset *dataset, int index) : dataset_(dataset), index_(index) {}
    int index() const { return index_; }
    QString name() const;
    wire::FieldType type() const;
    bool isNull() const;
    qint64 asInteger() const;
    double asDouble() const;
    QString asText() const;
    QString displayText() const;
    void setValue(const QVariant &value);  // edit and post in one step

private:
    Dataset *dataset_;
    int index_;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    explicit Dataset(QObject *parent = nullptr);

    // Replaces columns and rows; the current record becomes the first.
    void load(wire::Table &&table);
    // Drops every row, keeps the columns.
    void empty();
    const wire::Table &table() const { return table_; }

    int fieldCount() const { return static_cast<int>(table_.columnCount()); }
    int recordCount() const { return static_cast<int>(table_.rowCount()); }
    bool isEmpty() const { return recordCount() == 0; }
    int fieldIndex(QStringView name) const;  // -1 when absent
    QString fieldName(int field) const;
    wire::FieldType fieldType(int field) const;
    int fieldSize(int field) const;
    bool isNumeric(int field) const;  // integer or real storage

    // Display format of a numeric field; empty for none. Kept until the next load.
    QString displayFormat(int field) const;
    void setDisplayFormat(int field, const QString &pattern);
    const QLocale &locale() const { return locale_; }
    void setLocale(const QLocale &locale) { locale_ = locale; }

    // Cell access by record index.
    bool isNull(int row, int field) const;
    qint64 asInteger(int row, int field) const;  // texts are parsed; null is 0
    double asDouble(int row, int field) const;   // texts are parsed; null is 0
    QString asText(int row, int field) const;    // numbers in the locale's plain form
    QString displayText(int row, int field) const;
    QVariant value(int row, int field) const;  // typed; invalid for null
    void setValue(int row, int field, const QVariant &value);

    // Current record and walking.
    int recNo() const { return current_; }  // -1 when empty
    void first();
    void next();
    bool eof() const { return eof_; }
    bool moveTo(int row);
    // Makes the first record whose field equals value current; false (and the
    // current record unchanged) when none does. Texts compare exactly, numbers
    // numerically.
    bool locate(QStringView fieldName, const QVariant &value);
    // The field at the current record; throws std::out_of_range when absent.
    Field field(QStringView name);

    // While disabled, changes send no notifications (a worker fills the dataset).
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

signals:
    void reloaded();              // columns and rows replaced or emptied
    void recordChanged(int row);  // one record edited

private:
    void notifyReloaded();

    wire::Table table_;
    std::vector<QString> formats_;
    QLocale locale_;
    int current_ = -1;
    bool eof_ = true;
    int disabled_ = 0;
    bool pendingReload_ = false;
};

// Gives every Double field the display format "#,###,##0.00"; Currency, BCD and
// every other type keep theirs.
void SayiFormatiAyarla(Dataset &dataset);

}  // namespace orvel
