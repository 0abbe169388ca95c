// The method catalogue and the call codecs that both sides use.
#include "wire/customer_objects.h"
#include "wire/method_catalogue.h"
#include "wire/session_objects.h"
#include "wire/table_form.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvel;
using namespace orvel::wire;

namespace {

// A valid value of each kind, distinct enough to show a mix-up.
Value ornekDeger(const Param &p, int n)
{
    // Each case builds a value of the variant alternative that matches the kind, and shifts it by
    // the parameter's position n. For example, an Int32 at index 3 becomes 1003, and a Boolean at
    // index 3 becomes false.
    switch (p.kind) {
    case Kind::Text: return QString::fromUtf8("değer %1").arg(n);
    case Kind::Int32: return std::int32_t(1000 + n);
    // 5000000000 is above the 32-bit range, so a codec that narrowed Int64 to 32 bits would change
    // the value and fail the round trip.
    case Kind::Int64: return std::int64_t(5000000000LL + n);
    case Kind::Double: return 0.25 + n;
    // The value has a fractional part, so a codec that kept only whole numbers would not reproduce
    // it.
    case Kind::Date: return Date{46027.5 + n};
    case Kind::Boolean: return n % 2 == 0;
    case Kind::Object: {
        // The class name picks the sample by comparing it with each type's tipAdi, so every object
        // class used in the catalogue needs a branch here.
        const std::string cls = p.className;
        if (cls == TSonucBilgisi::tipAdi) {
            TSonucBilgisi k;
            k.setCARINO(n);
            return objectValue(k);
        }
        // This is a list object holding two screens that carry the position, so nested objects
        // inside a list must survive encoding too.
        if (cls == TAcilisEkranlariki::tipAdi) {
            TAcilisEkran e;
            e.setSiraNo(n);
            TAcilisEkranlariki l;
            l.setEkranlar({e, e});
            return objectValue(l);
        }
        if (cls == TAcilisEkran::tipAdi)
            return objectValue(TAcilisEkran());
        if (cls == TMobilCariBilgisi::tipAdi)
            return objectValue(TMobilCariBilgisi());
        if (cls == TSiparisDipAyrinti::tipAdi)
            return objectValue(TSiparisDipAyrinti());
        if (cls == TTusSonuclari::tipAdi)
            return objectValue(TTusSonuclari());
        // An unknown class is recorded as a non-fatal failure, and the loop goes on with
        // monostate, which travels as null.
        ADD_FAILURE() << "no sample for " << cls;
        return std::monostate{};
    }
    case Kind::Reader:
    case Kind::DataPacket:
        // Reader and DataPacket share one single-column table with two rows, the value 1 and a
        // null.
        return tableFromJson(R"({"table":[["CARINO",6,0,0,0,4,10,0,true,false,0,false,false]],"CARINO":[1,null]})");
    // The zero byte and the 0xff byte would be lost or changed by a codec that treated the stream
    // as text.
    case Kind::Stream: return QByteArray("\x00\x01\xff", 3);
    // A None kind falls out of the switch to the monostate return below.
    case Kind::None: break;
    }
    return std::monostate{};
}

// This re-encodes each value with its parameter's codec and joins the pieces, so two value lists
// are compared as wire text rather than through Value equality. The values list must be at least
// as long as the params list.
std::string yeniden(const std::vector<Param> &params, const std::vector<Value> &values)
{
    std::string out;
    for (std::size_t i = 0; i < params.size(); ++i)
        appendValue(out, params[i], values[i]);
    return out;
}

}  // namespace

TEST(Katalog, HoldsTheFortyNineMethodsOnce)
{
    EXPECT_EQ(catalogue().size(), 49u);
    std::set<std::string> names;
    for (const Method &m : catalogue()) {
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        // findMethod returns a pointer into the catalogue itself, so the address must be the
        // element's own.
        EXPECT_EQ(findMethod(m.name), &m);
        // Out parameters are all Int64 and appear only on methods whose result is a Stream, like
        // the size before ResimVer5's bytes.
        for (const Param &p : m.outs)
            EXPECT_EQ(p.kind, Kind::Int64) << m.name;
        EXPECT_EQ(!m.outs.empty(), m.result == Kind::Stream) << m.name;
    }
    // The lookup is case-sensitive: "sepetver2" misses SepetVer2.
    EXPECT_EQ(findMethod("sepetver2"), nullptr);
    // method() throws WireError for an unknown name, where findMethod gives nullptr.
    EXPECT_THROW(method("EchoString"), WireError);

    // Spot checks of signatures whose exact form matters.
    const Method &sepetEkle = method("SepetEkle2");
    // Positions matter because parameters travel as a bare array with no names.
    ASSERT_EQ(sepetEkle.inputs.size(), 14u);
    EXPECT_EQ(sepetEkle.inputs[0].kind, Kind::Object);
    EXPECT_STREQ(sepetEkle.inputs[10].name, "k");
    EXPECT_EQ(sepetEkle.inputs[10].kind, Kind::Int32);
    EXPECT_EQ(sepetEkle.inputs[13].kind, Kind::Double);
    EXPECT_STREQ(method("SepetGuncelle2").inputs[10].name, "_sepetsirano");
    EXPECT_EQ(method("MailGonserCari").inputs.size(), 16u);
    EXPECT_STREQ(method("MailGonserCariNormal").inputs[16].name, "konu");
    EXPECT_EQ(method("BakiyeFiyatDegistir").inputs.size(), 9u);
    EXPECT_STREQ(method("ResimVer5").outs[0].name, "boy");
    EXPECT_STREQ(method("RaporGetir").outs[0].name, "size");
    EXPECT_EQ(method("RaporGetir").inputs[5].kind, Kind::Date);
    EXPECT_EQ(method("StokAraGetirOrvelOto").inputs[1].kind, Kind::Object);
    EXPECT_EQ(method("StokAraGetirOrvelOto").result, Kind::DataPacket);
    EXPECT_EQ(method("SiparisKaydet").result, Kind::Boolean);
    EXPECT_EQ(method("SepetSecimGuncelle").result, Kind::None);
    EXPECT_STREQ(method("AcilisREklamVer").resultClass, "mobilstokunit.TAcilisEkran");
    EXPECT_STREQ(method("SiparisAytintisiDip").resultClass, "baglantiu.TSiparisDipAyrinti");
}

TEST(Katalog, EveryMethodRoundTripsItsParametersAndResult)
{
    // For every method, the inputs go through encodeParameters and decodeParameters, then the out
    // values plus the result go through encodeResult and decodeResult.
    for (const Method &m : catalogue()) {
        std::vector<Value> inputs;
        for (std::size_t i = 0; i < m.inputs.size(); ++i)
            inputs.push_back(ornekDeger(m.inputs[i], static_cast<int>(i)));
        const std::string request = encodeParameters(m, inputs);
        const std::vector<Value> decoded = decodeParameters(m, request);
        EXPECT_EQ(yeniden(m.inputs, decoded), yeniden(m.inputs, inputs)) << m.name;

        // The result comes after the outs, in the same order as on the wire, e.g. [4,[bytes]] for
        // ResimVer5.
        std::vector<Param> resultParams = m.outs;
        if (m.result != Kind::None)
            resultParams.push_back(m.resultParam());
        std::vector<Value> results;
        for (std::size_t i = 0; i < resultParams.size(); ++i)
            results.push_back(ornekDeger(resultParams[i], static_cast<int>(i)));
        // The answer is not const because decodeResult may write into the body it decodes, as the
        // last test shows.
        std::string answer = encodeResult(m, results);
        const std::vector<Value> back = decodeResult(m, answer);
        EXPECT_EQ(yeniden(resultParams, back), yeniden(resultParams, results)) << m.name;
    }
}

TEST(Katalog, ProtocolExamples)
{
    const Method &secim = method("SepetSecimGuncelle");
    // Inputs go inside "_parameters" as an array in declaration order, with no names.
    EXPECT_EQ(encodeParameters(secim, {std::int32_t(1042), std::int32_t(1)}), R"({"_parameters":[1042,1]})");
    std::string bos = R"({"result":[]})";
    EXPECT_TRUE(decodeResult(secim, bos).empty());
    EXPECT_EQ(encodeResult(secim, {}), R"({"result":[]})");

    const Method &resim = method("ResimVer5");
    EXPECT_EQ(encodeParameters(resim, {std::int32_t(1042)}), R"({"_parameters":[1042]})");
    // A Stream travels as an array of byte values, preceded here by the Int64 out value 4.
    std::string cevap = R"({"result":[4,[255,216,255,217]]})";
    const auto r = decodeResult(resim, cevap);
    EXPECT_EQ(std::get<std::int64_t>(r[0]), 4);
    EXPECT_EQ(std::get<QByteArray>(r[1]), QByteArray("\xff\xd8\xff\xd9", 4));
    EXPECT_EQ(encodeResult(resim, r), R"({"result":[4,[255,216,255,217]]})");

    TSonucBilgisi k;
    k.setBILGISAYARID("WDWX12345");
    k.setVarmi(true);
    k.setVersion(3);
    // Object JSON carries type, id and an F-prefixed field map. Only the prefix and two fields are
    // checked, because other members lie between them.
    const std::string obj = toObjectJson(k);
    EXPECT_EQ(
        obj.rfind(R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FBILGISAYARID":"WDWX12345","FSaticiMail":"",)",
                  0),
        0u);
    EXPECT_NE(obj.find(R"("FVarmi":true,)"), std::string::npos);
    EXPECT_NE(obj.find(R"("FVersion":3}})"), std::string::npos);
    const Method &kaydet = method("SiparisKaydet");
    const std::string istek = encodeParameters(kaydet, {objectValue(k), std::int32_t(12), std::int32_t(2),
                                                        std::int32_t(1), QString(), std::int32_t(7), std::int32_t(3)});
    // The object's JSON is embedded inline as the first element of the parameter array.
    EXPECT_EQ(istek, R"({"_parameters":[)" + obj + R"(,12,2,1,"",7,3]})");
    const auto girdiler = decodeParameters(kaydet, istek);
    EXPECT_EQ(objectFrom<TSonucBilgisi>(girdiler[0]), k);
    EXPECT_EQ(encodeResult(kaydet, {true}), R"({"result":[true]})");

    EXPECT_EQ(encodeParameters(method("KayanYaziGetir"), {}), R"({"_parameters":[]})");
    // errorText accepts only an object whose "error" member is a string, and it decodes escapes.
    // Empty text, HTML, a numeric error, a result or an array all give no value.
    EXPECT_EQ(encodeError("veritabanı kilitli"), R"({"error":"veritabanı kilitli"})");
    EXPECT_EQ(errorText(R"({"error":"veritabanı kilitli"})"), "veritabanı kilitli");
    EXPECT_EQ(errorText(R"({"other":1,"error":"x\"y"})"), "x\"y");
    for (const char *notError : {"", "<html>", R"({"error":12})", R"({"result":[]})", R"(["error"])"})
        EXPECT_FALSE(errorText(notError).has_value()) << notError;
}

TEST(Katalog, AbsentObjectTravelsAsNull)
{
    const Method &m = method("StokAraGetirOrvelOto");
    // A monostate object parameter is written as null, and decoding it back yields an empty
    // optional.
    const std::string istek = encodeParameters(m, {QString("fren"), std::monostate{}});
    EXPECT_EQ(istek, R"({"_parameters":["fren",null]})");
    const auto girdiler = decodeParameters(m, istek);
    EXPECT_FALSE(objectFrom<TSonucBilgisi>(girdiler[1]).has_value());

    std::string cevap = R"({"result":[null]})";
    EXPECT_FALSE(objectFrom<TSonucBilgisi>(decodeResult(method("BuyukGetir"), cevap)[0]).has_value());
}

TEST(Katalog, BadRequestsNameWhatIsWrong)
{
    const Method &m = method("FaturaGetir");  // carino Int32, idnosu Int32
    struct Case {
        const char *body;
        const char *mentions;
    };
    // Each body pairs with a fragment that the WireError message must contain: a count, a
    // parameter name with its expected kind, a missing "_parameters", or invalid JSON.
    const Case cases[] = {
        {R"({"_parameters":[1]})", "1 parameters received, expected 2"},
        {R"({"_parameters":[1,2,3]})", "more values"},
        {R"({"_parameters":[1,"2"]})", "idnosu: expected Int32"},
        {R"({"_parameters":[1,2.5]})", "idnosu: expected Int32"},
        {R"({"_parameters":[null,2]})", "carino: expected Int32, got null"},
        {R"({"_parameters":{}})", "_parameters"},
        {R"({"params":[1,2]})", "_parameters"},
        {R"({"_parameters":[1,2)", "not valid JSON"},
        {"", "not valid JSON"},
        {"12", "_parameters"},
    };
    // A body that decodes without throwing is recorded as a failure, and the loop goes on to the
    // next case.
    for (const Case &c : cases) {
        try {
            decodeParameters(m, c.body);
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const WireError &e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.body << " -> " << e.what();
        }
    }
    // A bare array of the inputs is accepted as well.
    EXPECT_EQ(std::get<std::int32_t>(decodeParameters(m, "[3,4]")[1]), 4);
    // An object parameter is checked against its class, member kinds included.
    EXPECT_THROW(decodeParameters(method("SepetSayisi"),
                                  R"({"_parameters":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})"),
                 WireError);
    // The class name is right here, but the FCARINO member holds text, so the member check rejects
    // it.
    EXPECT_THROW(
        decodeParameters(method("SepetSayisi"),
                         R"({"_parameters":[{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{"FCARINO":"x"}}]})"),
        WireError);
}

TEST(Katalog, AnswersThatDoNotFitTheMethodAreErrors)
{
    struct Case {
        const char *method;
        const char *body;
    };
    // Each answer is well-formed JSON that does not fit the method: the wrong count, the wrong
    // kind, an outsized number, a result that is not an array, a value from a None method, a wrong
    // object class, a table with a mistyped cell, or an empty body.
    const Case cases[] = {
        {"AcilisReklamAdet", R"({"result":[]})"},
        {"AcilisReklamAdet", R"({"result":[1,2]})"},
        {"AcilisReklamAdet", R"({"result":["7"]})"},
        {"AcilisReklamAdet", R"({"result":[4294967296]})"},
        {"AcilisReklamAdet", R"({"result":7})"},
        {"AcilisReklamAdet", R"([7])"},
        {"SepetSecimGuncelle", R"({"result":[0]})"},
        {"ResimVer5", R"({"result":[[1,2]]})"},
        {"ResimVer5", R"({"result":[[1,2],2]})"},
        {"BuyukGetir", R"({"result":[{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})"},
        {"BuyukGetir", R"({"result":["null"]})"},
        {"SepetVer2", R"({"result":[{"table":[["A",6,0,0,0,4,0,0,true,false,0,false,false]],"A":["x"]}]})"},
        {"SiparisKaydet", R"({"result":[1]})"},
        {"KayanYaziGetir", R"({"result":[null]})"},
        {"KayanYaziGetir", ""},
    };
    for (const Case &c : cases) {
        // The body is copied into a mutable string, since decodeResult takes it by reference and
        // may overwrite it.
        std::string body = c.body;
        EXPECT_THROW(decodeResult(method(c.method), body), WireError) << c.method << " " << c.body;
    }
}

TEST(Katalog, ALargeTableAnswerDecodesWholeWhileItsBodyIsGivenBack)
{
    // Columns of many pages each, texts with escapes, a number column after them
    // and an out value after the table: every value must survive the body's
    // decoded pages being given back.
    Table t;
    t.columns.reserve(4);  // the references below must stay valid
    Column &ad = t.addColumn({"ADI", FieldType::WideString});
    Column &kod = t.addColumn({"KOD", FieldType::WideString});
    Column &no = t.addColumn({"STOKNO", FieldType::Int32});
    Column &fiyat = t.addColumn({"FIYAT", FieldType::Double});
    // 20000 rows, each with texts of more than twenty characters, push the answer past the 1 MiB
    // asserted below.
    const int rows = 20000;
    for (int r = 0; r < rows; ++r) {
        // A quote, a backslash and a non-ASCII letter make the decoder unescape every value.
        ad.appendText("Fren balatası \"" + std::to_string(r) + "\"\\ön");
        // Every seventh KOD is null (rows 0, 7, 14 and so on), so nulls mix with texts across
        // pages.
        if (r % 7 == 0)
            kod.appendNull();
        else
            kod.appendText("FB-" + std::to_string(r));
        no.appendInt(r);
        fiyat.appendReal(r + 0.25);
    }
    const Method &m = method("StokAraGetirOrvelOto");
    ASSERT_TRUE(m.outs.empty());
    std::string answer = encodeResult(m, {t});
    ASSERT_GT(answer.size(), std::size_t(1) << 20);
    const std::string column = R"("ADI":[)";
    // The offset lies an eighth of the answer past the start of the ADI column, inside its text,
    // where the decoder is expected to have written into the body.
    const std::size_t middle = answer.find(column) + answer.size() / 8;
    const std::vector<Value> back = decodeResult(m, answer);
    ASSERT_EQ(back.size(), 1u);
    // The tables are compared through their JSON form, covering every column, null and value.
    EXPECT_EQ(tableToJson(std::get<Table>(back[0])), tableToJson(t));
    EXPECT_EQ(answer[middle], '\0') << "the decoded column's text is still held";
}
