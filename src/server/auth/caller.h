#pragma once
// The user a remote call acts as: the owner of its session, or of the
// credentials it carries.
#include <QString>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvel::server {

// A call refused at the door: 401 (who?), 403 (not his), 429 (locked), with
// the headers that go with it; the message is for the user, in Turkish.
class Refusal : public std::runtime_error {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    Refusal(int status, const QString &message, Headers headers = {})
        : std::runtime_error(message.toStdString()), status_(status), headers_(std::move(headers))
    {
    }
    int status() const { return status_; }
    const Headers &headers() const { return headers_; }

private:
    int status_;
    Headers headers_;
};

struct Kullanici {
    int sirano = 0;
    QString adi;
    int tip = 0;
    int carino = 0;    // a dealer's own account
    int saticino = 0;  // a salesperson's number (kind 1 serves only its customers)
    bool aktif = false;
    // The distributor's staff (kinds 1 and 2) act for customers.
    bool personel() const { return tip == 1 || tip == 2; }
};

}  // namespace orvel::server
