/*
 * Holds one call's inputs, a database connection taken only when first asked for, and the writer
 * of its answer. The constructor opens {"result":[. Each answer method appends one value and
 * throws if the call was already answered. resultJson closes the array and object and hands over
 * the text, so it must come last.
 */
#include "server/methods/call.h"

#include <QDateTime>
#include <cmath>

namespace orvel::server {

Call::Call(const wire::Method &s, std::vector<QJsonValue> args, const ServerSettings &st, QString p)
    : spec(s), settings(st), peer(std::move(p)), args_(std::move(args))
{
    out_.beginObject().key("result").beginArray();
}

Call::~Call()
{
    // Only a connection that db() actually took is released, once per call.
    if (db_)
        db_->release();
}

Db &Call::db()
{
    if (!db_)
        db_ = &Db::forThread(settings.database);
    return *db_;
}

// Inputs were checked by the dispatcher, so the accessors only convert.
QString Call::text(int i) const
{
    return args_.at(std::size_t(i)).toString();
}
int Call::int32(int i) const
{
    return int(args_.at(std::size_t(i)).toDouble());
}
double Call::dbl(int i) const
{
    return args_.at(std::size_t(i)).toDouble();
}

QDate Call::date(int i) const
{
    const QJsonValue &v = args_.at(std::size_t(i));
    // A number counts days from 1899-12-30 with its fraction dropped, so 2.75 gives 1900-01-01.
    // Text keeps only its first ten characters.
    if (v.isDouble())
        return QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDouble())));
    const QString s = v.toString();
    return QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
}

std::optional<Oturum> Call::oturum(int i) const
{
    return objectInput<Oturum>(args_.at(std::size_t(i)), i);
}

void Call::mark()
{
    if (answered_)
        throw std::logic_error("answered twice");
    answered_ = true;
}

void Call::answerInt(int v)
{
    mark();
    out_.num(std::int64_t(v));
}
void Call::answerText(const QString &v)
{
    mark();
    out_.str(v);
}
void Call::answerBool(bool v)
{
    mark();
    out_.boolean(v);
}
void Call::answerTable(const wire::Table &t)
{
    mark();
    out_.table(t);
}
void Call::answerNull()
{
    mark();
    out_.null();
}

void Call::answerStream(const QByteArray &bytes)
{
    mark();
    out_.num(std::int64_t(bytes.size())).bytes(bytes);
}

std::string Call::resultJson()
{
    // Only a method whose result kind is None may close with nothing answered.
    if (!answered_ && spec.result != wire::Kind::None)
        throw std::logic_error("no answer");
    out_.endArray().endObject();
    return out_.take();
}

}  // namespace orvel::server
