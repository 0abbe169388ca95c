#pragma once
// Result tables declared as column lists: each column with its name, wire type,
// size and how one row gives its value; rows come from a QSqlQuery or Rows.
#include <span>
#include <type_traits>

#include "server/store/db.h"
#include "wire/table.h"

namespace orvel::server {

// Column types of result tables.
constexpr auto Int = wire::FieldType::Int32;
constexpr auto Dbl = wire::FieldType::Double;
constexpr auto Str = wire::FieldType::WideString;
constexpr auto Day = wire::FieldType::Date;
constexpr auto Stamp = wire::FieldType::DateTime;

// Column info of a declared column; a text column of unknown size gets 100.
wire::ColumnInfo columnInfo(const char *name, wire::FieldType type, int size);
// Appends one value to a column, converting from what the store returned.
void appendValue(wire::Column &c, const QVariant &v);

// A result table declared in one list: each column with its name, type, size and
// how one row R gives its value (R holds the query and whatever the handler worked
// out for that row). The table's column i is entry i of the list, so a column is
// named once and its value sits next to its name.
template <class R>
struct Kolon {
    const char *name;
    wire::FieldType type;
    int size;
    void (*deger)(wire::Column &, const R &);
};

template <class R>
wire::Table makeTable(std::span<const Kolon<R>> kolonlar)
{
    wire::Table t;
    for (const Kolon<R> &k : kolonlar)
        t.addColumn(columnInfo(k.name, k.type, k.size));
    return t;
}

template <class R>
void satirEkle(wire::Table &t, std::span<const Kolon<R>> kolonlar, const R &r)
{
    wire::Column *c = t.columns.data();
    for (const Kolon<R> &k : kolonlar)
        k.deger(*c++, r);
}

// Appends a text; a null one is empty.
inline void metin(wire::Column &c, const QString &s)
{
    const QByteArray u = s.toUtf8();
    c.appendText(std::string_view(u.constData(), std::size_t(u.size())));
}

// The column's zero whatever the row: 0, 0.0, false or an empty text.
template <class R>
void sifir(wire::Column &c, const R &)
{
    switch (c.storage()) {
    case wire::Storage::Integer: c.appendInt(0); break;
    case wire::Storage::Real: c.appendReal(0.0); break;
    case wire::Storage::Boolean: c.appendBool(false); break;
    case wire::Storage::Text:
    case wire::Storage::Bytes: c.appendText(std::string_view()); break;
    }
}

// Values straight from the row's query `r.q` (a QSqlQuery or Rows) at a select position.
template <class R>
constexpr bool readsRows = std::is_same_v<std::remove_cvref_t<decltype(R::q)>, Rows>;

template <int I, class R>
void sqlDeger(wire::Column &c, const R &r)
{
    appendValue(c, r.q.value(I));
}  // null stays null
template <int I, class R>
void sqlMetin(wire::Column &c, const R &r)
{  // null is an empty text
    if constexpr (readsRows<R>) {
        c.appendText(r.q.text(I));
    } else {
        const QByteArray u = r.q.value(I).toString().toUtf8();
        c.appendText(std::string_view(u.constData(), std::size_t(u.size())));
    }
}
template <int I, class R>
void sqlInt(wire::Column &c, const R &r)
{
    if constexpr (readsRows<R>)
        c.appendInt(r.q.int64(I));
    else
        c.appendInt(r.q.value(I).toInt());
}
template <int I, class R>
void sqlReal(wire::Column &c, const R &r)
{
    if constexpr (readsRows<R>)
        c.appendReal(r.q.real(I));
    else
        c.appendReal(r.q.value(I).toDouble());
}

// A row that is nothing but the query's current record.
struct SqlSatiri {
    const QSqlQuery &q;
};
using SqlKolon = Kolon<SqlSatiri>;

// The table of `kolonlar` with one row per record of `q`.
inline wire::Table sqlTablosu(std::span<const SqlKolon> kolonlar, QSqlQuery &q)
{
    wire::Table t = makeTable(kolonlar);
    while (q.next())
        satirEkle(t, kolonlar, SqlSatiri{q});
    return t;
}

}  // namespace orvel::server
