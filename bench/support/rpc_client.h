#pragma once
// One keep-alive libcurl connection to orvel-server's remote methods, plain or
// over TLS (`ca` names the certificate to trust), as the benchmarks' clients use
// it: logged in with a user's credentials, then in the session they opened.
#include <curl/curl.h>
#include <string>

class RpcClient {
public:
    RpcClient(int port, long timeoutMs, const std::string &ca = std::string(), const std::string &user = "DEMO",
              const std::string &password = "1234")
        : curl_(curl_easy_init())
    {
        const std::string pair = user + ":" + password;
        setHeaders("Authorization: Basic " + base64(pair));
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, header);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
        if (!ca.empty())
            curl_easy_setopt(curl_, CURLOPT_CAINFO, ca.c_str());
        base_ = std::string(ca.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port)
                + "/datasnap/rest/TServerMethods1/%22";
    }
    ~RpcClient()
    {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    RpcClient(const RpcClient &) = delete;
    RpcClient &operator=(const RpcClient &) = delete;

    // Posts `request` (the JSON of the call's parameters) to `method`; the
    // HTTP status, 0 when the transport failed (`error()` says why).
    long post(const std::string &method, const std::string &request)
    {
        body_.clear();
        const std::string url = base_ + method + "%22/";
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, request.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, long(request.size()));
        code_ = curl_easy_perform(curl_);
        long status = 0;
        if (code_ == CURLE_OK)
            curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        if (!session_.empty()) {
            setHeaders("Pragma: dssession=" + session_);
            session_.clear();
        }
        return status;
    }
    // The header this client authenticates with now (the session once one is open).
    const std::string &authHeader() const { return auth_; }
    // The last answer's body.
    const std::string &body() const { return body_; }
    const char *error() const { return curl_easy_strerror(code_); }

private:
    void setHeaders(const std::string &auth)
    {
        auth_ = auth;
        curl_slist_free_all(headers_);
        headers_ = curl_slist_append(nullptr, "Content-Type: text/plain;charset=UTF-8");
        headers_ = curl_slist_append(headers_, "Accept: application/json");
        headers_ = curl_slist_append(headers_, auth.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    }
    static std::string base64(const std::string &in)
    {
        static const char *abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (std::size_t i = 0; i < in.size(); i += 3) {
            unsigned v = unsigned(static_cast<unsigned char>(in[i])) << 16;
            if (i + 1 < in.size())
                v |= unsigned(static_cast<unsigned char>(in[i + 1])) << 8;
            if (i + 2 < in.size())
                v |= static_cast<unsigned char>(in[i + 2]);
            out += abc[(v >> 18) & 63];
            out += abc[(v >> 12) & 63];
            out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
            out += i + 2 < in.size() ? abc[v & 63] : '=';
        }
        return out;
    }
    // A session the answer opened ("Pragma: dssession=ID,…") replaces the credentials.
    static std::size_t header(char *data, std::size_t size, std::size_t n, void *self)
    {
        const std::string line(data, size * n);
        const std::string key = "Pragma: dssession=";
        if (line.compare(0, key.size(), key) == 0)
            static_cast<RpcClient *>(self)->session_ = line.substr(key.size(), line.find_first_of(",\r\n") - key.size());
        return size * n;
    }
    static std::size_t append(char *data, std::size_t size, std::size_t n, void *out)
    {
        static_cast<std::string *>(out)->append(data, size * n);
        return size * n;
    }

    CURL *curl_;
    curl_slist *headers_ = nullptr;
    std::string base_, body_, session_, auth_;
    CURLcode code_ = CURLE_OK;
};
