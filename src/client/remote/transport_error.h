#pragma once
// The text shown for a failed libcurl transfer: a Turkish sentence naming the
// server and what went wrong, with libcurl's own description kept in parentheses.
#include <curl/curl.h>

#include <string>

namespace orvel {

// kod and curlMetni (the transfer's error buffer; empty or null for none) come
// from the failed transfer; sunucu is "host:port". UTF-8.
std::string TasimaHataMetni(CURLcode kod, const char *curlMetni, const std::string &sunucu);

}  // namespace orvel
