#pragma once
// One keep-alive libcurl connection to orvel-server's remote methods, plain or
// over TLS (`ca` names the certificate to trust), as the benchmarks' clients use it.
#include <curl/curl.h>
#include <string>

class RpcClient {
public:
    RpcClient(int port, long timeoutMs, const std::string &ca = std::string()) : curl_(curl_easy_init())
    {
        headers_ = curl_slist_append(headers_, "Content-Type: text/plain;charset=UTF-8");
        headers_ = curl_slist_append(headers_, "Accept: application/json");
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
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
        return status;
    }
    // The last answer's body.
    const std::string &body() const { return body_; }
    const char *error() const { return curl_easy_strerror(code_); }

private:
    static std::size_t append(char *data, std::size_t size, std::size_t n, void *out)
    {
        static_cast<std::string *>(out)->append(data, size * n);
        return size * n;
    }

    CURL *curl_;
    curl_slist *headers_ = nullptr;
    std::string base_, body_;
    CURLcode code_ = CURLE_OK;
};
