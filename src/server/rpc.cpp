/*
 * Converts the remote-call wire format in both directions. The field readers check each typed
 * field of an object's "fields" part and throw a 400 RpcError on the wrong type. oturumFromFields
 * and writeOturum read and write a session record under the same F-prefixed keys. A Call holds one
 * call's arguments, takes a database connection for its thread on first use and releases it when
 * destroyed, and builds {"result":[...]}. The expected order is: construct, give at most one
 * answer, then call resultJson.
 */
#include "rpc.h"

#include <QDateTime>
#include <cmath>

namespace orvel::server {

namespace {

// A missing field gives def. A field that is present but is not a string throws, even when it is
// null.
QString fieldText(const QJsonObject &f, const char *name, const QString &def = {}) {
    const QJsonValue v = f.value(QLatin1String(name));
    if (v.isUndefined()) return def;
    if (!v.isString()) throw RpcError(400, QStringLiteral("%1 alanı metin olmalı").arg(QLatin1String(name)));
    return v.toString();
}

int fieldInt(const QJsonObject &f, const char *name, int def) {
    const QJsonValue v = f.value(QLatin1String(name));
    if (v.isUndefined()) return def;
    // A missing field gives def. A field must be a JSON number with no fraction that fits in int:
    // 2.5 and 2147483648 throw, while -2147483648 is accepted.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        throw RpcError(400, QStringLiteral("%1 alanı tamsayı olmalı").arg(QLatin1String(name)));
    return int(d);
}

bool fieldBool(const QJsonObject &f, const char *name, bool def) {
    const QJsonValue v = f.value(QLatin1String(name));
    if (v.isUndefined()) return def;
    if (!v.isBool()) throw RpcError(400, QStringLiteral("%1 alanı true/false olmalı").arg(QLatin1String(name)));
    return v.toBool();
}

}  // namespace

// Missing fields take their defaults: 0 or empty, but 1 for MusteriTipi and Version, and false for
// FVarmi.
Oturum oturumFromFields(const QJsonObject &f) {
    Oturum o;
    o.BILGISAYARID = fieldText(f, "FBILGISAYARID");
    o.SaticiMail = fieldText(f, "FSaticiMail");
    o.Sirano = fieldInt(f, "FSirano", 0);
    o.CariAdi = fieldText(f, "FCariAdi");
    o.SIFRE = fieldText(f, "FSIFRE");
    o.SaticiNo = fieldInt(f, "FSaticiNo", 0);
    o.CARINO = fieldInt(f, "FCARINO", 0);
    o.AKTIF = fieldInt(f, "FAKTIF", 0);
    o.Kullanicimail = fieldText(f, "FKullanicimail");
    o.ADI = fieldText(f, "FADI");
    o.SaticiTelefon = fieldText(f, "FSaticiTelefon");
    o.carikod = fieldText(f, "Fcarikod");
    o.Varmi = fieldBool(f, "FVarmi", false);
    o.SaticiAdi = fieldText(f, "FSaticiAdi");
    o.BilgiSayarAdi = fieldText(f, "FBilgiSayarAdi");
    o.Disip = fieldText(f, "FDisip");
    o.Icip = fieldText(f, "FIcip");
    o.BilgisayarKullanici = fieldText(f, "FBilgisayarKullanici");
    o.MusteriTipi = fieldInt(f, "FMusteriTipi", 1);
    o.Version = fieldInt(f, "FVersion", 1);
    return o;
}

// Opens {"type":…,"id":…,"fields":{ and leaves both objects open, to be closed by endObjectForm.
void beginObjectForm(JsonOut &out, const char *type, int id) {
    out.beginObject().key("type").str(type).key("id").num(std::int64_t(id)).key("fields").beginObject();
}

void endObjectForm(JsonOut &out) { out.endObject().endObject(); }

// Writes the same keys that oturumFromFields reads, so a session read here and written back keeps
// every field.
void writeOturum(JsonOut &out, const Oturum &o, int id) {
    beginObjectForm(out, "baglantiu.TSonucBilgisi", id);
    out.key("FBILGISAYARID").str(o.BILGISAYARID).key("FSaticiMail").str(o.SaticiMail)
        .key("FSirano").num(std::int64_t(o.Sirano)).key("FCariAdi").str(o.CariAdi)
        .key("FSIFRE").str(o.SIFRE).key("FSaticiNo").num(std::int64_t(o.SaticiNo))
        .key("FCARINO").num(std::int64_t(o.CARINO)).key("FAKTIF").num(std::int64_t(o.AKTIF))
        .key("FKullanicimail").str(o.Kullanicimail).key("FADI").str(o.ADI)
        .key("FSaticiTelefon").str(o.SaticiTelefon).key("Fcarikod").str(o.carikod)
        .key("FVarmi").boolean(o.Varmi).key("FSaticiAdi").str(o.SaticiAdi)
        .key("FBilgiSayarAdi").str(o.BilgiSayarAdi).key("FDisip").str(o.Disip)
        .key("FIcip").str(o.Icip).key("FBilgisayarKullanici").str(o.BilgisayarKullanici)
        .key("FMusteriTipi").num(std::int64_t(o.MusteriTipi)).key("FVersion").num(std::int64_t(o.Version));
    endObjectForm(out);
}

Call::Call(const MethodSignature &s, std::vector<QJsonValue> args, const ServerSettings &st, QString p)
    : spec(s), settings(st), peer(std::move(p)), args_(std::move(args)) {
    // The result array is opened here, answers are appended to it, and resultJson closes it.
    out_.beginObject().key("result").beginArray();
}

// The connection is released only if db() was ever called.
Call::~Call() {
    if (db_) db_->release();
}

// The connection is fetched on first use, so calls that never touch the database never take one.
Db &Call::db() {
    if (!db_) db_ = &Db::forThread(settings.database);
    return *db_;
}

// Inputs were checked by the dispatcher, so the accessors only convert.
QString Call::text(int i) const { return args_.at(std::size_t(i)).toString(); }
// The cast to int truncates toward zero, so 2.9 becomes 2.
int Call::int32(int i) const { return int(args_.at(std::size_t(i)).toDouble()); }
double Call::dbl(int i) const { return args_.at(std::size_t(i)).toDouble(); }

QDate Call::date(int i) const {
    const QJsonValue &v = args_.at(std::size_t(i));
    // A number counts days from 1899-12-30 and drops the fraction: 1.5 gives one day after that
    // base, and -0.5 floors to -1, one day before it.
    if (v.isDouble()) return QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDouble())));
    const QString s = v.toString();
    // Only the first 10 characters are parsed, so any time part is ignored. Text that does not
    // parse gives an invalid QDate.
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

std::optional<Oturum> Call::oturum(int i) const {
    const QJsonValue &v = args_.at(std::size_t(i));
    // A null argument means no session. Otherwise the session is read from the object form's
    // "fields" member.
    if (v.isNull()) return std::nullopt;
    return oturumFromFields(v.toObject().value(QLatin1String("fields")).toObject());
}

// Every answer method goes through this check, so a second answer throws instead of adding another
// element.
void Call::mark() {
    if (answered_) throw std::logic_error("answered twice");
    answered_ = true;
}

void Call::answerInt(int v) { mark(); out_.num(std::int64_t(v)); }
void Call::answerText(const QString &v) { mark(); out_.str(v); }
void Call::answerBool(bool v) { mark(); out_.boolean(v); }
void Call::answerTable(const wire::Table &t) { mark(); out_.table(t); }
void Call::answerNull() { mark(); out_.null(); }

void Call::answerStream(const QByteArray &bytes) {
    mark();
    // Writes the byte count followed by the bytes, as two entries in the result array.
    out_.num(std::int64_t(bytes.size())).bytes(bytes);
}

// The callback must write the answer value itself, for example through writeOturum.
void Call::answerObject(const std::function<void(JsonOut &)> &write) {
    mark();
    write(out_);
}

std::string Call::resultJson() {
    // Only a method with no result kind may finish without an answer, and it then returns
    // "result":[].
    if (!answered_ && spec.result != Kind::None) throw std::logic_error("no answer");
    out_.endArray().endObject();
    return out_.take();
}

}  // namespace orvel::server
